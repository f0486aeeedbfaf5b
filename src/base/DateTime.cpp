/*
 * Converts between calendar dates, times of day and the day-count doubles in the header, and
 * formats and parses them as text. splitValue sits under nearly every decode: it turns a value
 * into a whole day number and milliseconds into that day, or reports it out of range.
 * appendFormatted walks a format pattern token by token and re-enters itself for specifiers that
 * stand for whole locale formats such as ShortDateFormat and LongTimeFormat. Parsing runs a
 * Scanner over the text through scanDate and scanTime. Now and everything built on it, including
 * two-digit year expansion and dates given without a year, read the shared fixed-clock state
 * before the system clock.
 */
#include "base/DateTime.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <ctime>

#include "base/Exceptions.h"
#include "base/SysUtils.h"

namespace {

// Days from 0001-01-01 to 1899-12-30.
constexpr int DateDelta = 693594;
// Day numbers (days since 1899-12-30) of 0001-01-01 and 9999-12-31.
constexpr int FirstDay = 1 - DateDelta;
constexpr int LastDay = 2958465;

// While clockFixed is true, Now returns fixedNow instead of reading the system clock; setFixedNow
// stores the value before raising the flag, so a reader that sees the flag also sees the value.
std::atomic<bool> clockFixed{false};
std::atomic<double> fixedNow{0.0};

// Days in the year before the first of Month, counting February 29 when it falls earlier; March in
// a leap year gives 59 + 1 = 60.
int dayOfYearStart(int year, int month) {
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return before[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0);
}

// Splits a value into its calendar day and the milliseconds into that day.
// A time that rounds up to midnight belongs to the next day.
bool splitValue(TDateTime value, int& day, int& msOfDay) {
    // The one-day slack on each side lets a value that rounds across the range edge reach the
    // check below, and keeps the int cast from overflowing on huge inputs.
    if (!std::isfinite(value) || value < FirstDay - 1 || value > LastDay + 1) return false;
    double whole = std::trunc(value);
    // The fraction counts forward from midnight even for negative values: -1.25 gives whole -1 and
    // 0.25 * 86400000 = 21600000 ms, which is 06:00.
    long long ms = std::llround(std::fabs(value - whole) * MSecsPerDay);
    day = static_cast<int>(whole);
    // A fraction within half a millisecond of 1 rounds to 86400000; that is midnight of the day
    // after, so -1.9999999999 becomes day 0 at 00:00.
    if (ms >= MSecsPerDay) {
        ms = 0;
        ++day;
    }
    msOfDay = static_cast<int>(ms);
    // Only days from 0001-01-01 to 9999-12-31 count as decoded; callers treat false as "all
    // zeros".
    return day >= FirstDay && day <= LastDay;
}

// A calendar day and a time of day as one value.
TDateTime combine(TDateTime day, TDateTime time) { return day >= 0 ? day + time : day - time; }

// The absolute fraction, so a negative value yields the same time of day that combine put into it.
TDateTime timeOf(TDateTime value) { return std::fabs(value - std::trunc(value)); }

// ---------------------------------------------------------- formatting

bool startsWithNoCase(const std::string& s, size_t at, const char* word) {
    // word must be lowercase, since only the text side is folded.
    for (size_t k = 0; word[k]; ++k)
        if (at + k >= s.size() || std::tolower(static_cast<unsigned char>(s[at + k])) != word[k]) return false;
    return true;
}

// Whether an am/pm specifier follows, which puts hours on the 12-hour clock.
bool twelveHourAhead(const std::string& fmt, size_t from) {
    // Quoted text is skipped, so an "am/pm" written inside quotes does not switch hours to the
    // 12-hour clock.
    char quote = 0;
    for (size_t i = from; i < fmt.size(); ++i) {
        char ch = fmt[i];
        if (quote) {
            if (ch == quote) quote = 0;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (startsWithNoCase(fmt, i, "am/pm") || startsWithNoCase(fmt, i, "a/p") ||
                   startsWithNoCase(fmt, i, "ampm")) {
            return true;
        }
    }
    return false;
}

std::string padded(int value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return s;
}

void appendFormatted(std::string& out, const std::string& fmt, TDateTime value, int depth) {
    if (depth > 2) return;  // a pattern that names itself must not loop
    // A value that does not split leaves every part at zero; name specifiers then print nothing,
    // because they test dow or month first.
    int day = 0, ms = 0;
    int year = 0, month = 0, dom = 0, dow = 0;
    if (splitValue(value, day, ms)) {
        DecodeDate(day, year, month, dom);
        dow = DayOfWeek(day);
    }
    const int hour = ms / 3600000, minute = ms / 60000 % 60, second = ms / 1000 % 60, milli = ms % 1000;

    bool afterHour = false;
    size_t i = 0;
    const size_t n = fmt.size();
    while (i < n) {
        const char ch = fmt[i];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // count is the length of the run of this letter in either case, so "dddd" and "DDDD" are
        // the same token.
        size_t count = 1;
        while (i + count < n && std::tolower(static_cast<unsigned char>(fmt[i + count])) == lower) ++count;
        bool hourToken = false;
        switch (lower) {
            case '"':
            case '\'': {
                // An unclosed quote takes the rest of the pattern as literal text.
                size_t end = fmt.find(ch, i + 1);
                if (end == std::string::npos) end = n;
                out.append(fmt, i + 1, end - i - 1);
                i = end + 1;
                continue;
            }
            case 'c':
                appendFormatted(out, ShortDateFormat, value, depth + 1);
                if (ms != 0) {
                    out += ' ';
                    appendFormatted(out, LongTimeFormat, value, depth + 1);
                }
                // Each 'c' is handled alone, so "cc" prints the date and time twice.
                count = 1;
                break;
            // One or two d's give the day of the month, three or four the day name, five
            // ShortDateFormat, six or more LongDateFormat.
            case 'd':
                if (count == 1) out += std::to_string(dom);
                else if (count == 2) out += padded(dom, 2);
                else if (count == 3) out += dow ? ShortDayNames[dow - 1] : "";
                else if (count == 4) out += dow ? LongDayNames[dow - 1] : "";
                else if (count == 5) appendFormatted(out, ShortDateFormat, value, depth + 1);
                else appendFormatted(out, LongDateFormat, value, depth + 1);
                break;
            case 'm':
                // afterHour holds only right after an h token, with separators and literal text in
                // between ignored, so "hh:mm" and "h mm" print minutes while "mm/dd" prints the
                // month.
                if (afterHour && count <= 2) out += count == 1 ? std::to_string(minute) : padded(minute, 2);
                else if (count == 1) out += std::to_string(month);
                else if (count == 2) out += padded(month, 2);
                else if (count == 3) out += month ? ShortMonthNames[month - 1] : "";
                else out += month ? LongMonthNames[month - 1] : "";
                break;
            case 'y':
                // One or two y's give the last two digits (year 7 prints "07"); three or more
                // print four digits.
                out += count <= 2 ? padded(year % 100, 2) : padded(year, 4);
                break;
            case 'h': {
                int h = hour;
                // Any am/pm specifier later in the pattern, however far away, puts this hour on
                // the 12-hour clock: 0 shows as 12 and 15 as 3.
                if (twelveHourAhead(fmt, i + count)) {
                    h %= 12;
                    if (h == 0) h = 12;
                }
                out += count == 1 ? std::to_string(h) : padded(h, 2);
                hourToken = true;
                break;
            }
            case 'n':
                out += count == 1 ? std::to_string(minute) : padded(minute, 2);
                break;
            case 's':
                out += count == 1 ? std::to_string(second) : padded(second, 2);
                break;
            case 'z':
                out += count == 1 ? std::to_string(milli) : padded(milli, 3);
                break;
            case 't':
                appendFormatted(out, count == 1 ? ShortTimeFormat : LongTimeFormat, value, depth + 1);
                break;
            case 'a':
                count = 1;
                if (startsWithNoCase(fmt, i, "am/pm")) {
                    // The output keeps the case written in the pattern: "am/pm" copies its own
                    // first two letters before noon and the two after the slash from noon on, so
                    // "AM/PM" prints "PM" at 13:00.
                    out.append(fmt, hour < 12 ? i : i + 3, 2);
                    count = 5;
                } else if (startsWithNoCase(fmt, i, "a/p")) {
                    out += fmt[hour < 12 ? i : i + 2];
                    count = 3;
                } else if (startsWithNoCase(fmt, i, "ampm")) {
                    out += hour < 12 ? TimeAMString : TimePMString;
                    count = 4;
                } else {
                    out += ch;
                }
                break;
            case '/':
                out += DateSeparator;
                count = 1;
                break;
            case ':':
                out += TimeSeparator;
                count = 1;
                break;
            default:
                out += ch;
                count = 1;
                i += count;
                continue;  // literal text leaves the hour context alone
        }
        // Every token except a separator sets the hour context afresh, so an h only reaches the m
        // token that follows it.
        if (lower != '/' && lower != ':') afterHour = hourToken;
        i += count;
    }
}

// ------------------------------------------------------------- parsing

class Scanner {
public:
    // Keeps a reference, so the string must outlive the Scanner.
    explicit Scanner(const std::string& s) : s_(s) {}

    // Only spaces count as blanks; tabs end a scan.
    void skipBlanks() {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    }
    bool atEnd() {
        skipBlanks();
        return i_ >= s_.size();
    }
    // Up to four digits; `digits` tells how many were read.
    bool number(int& value, int& digits) {
        skipBlanks();
        value = 0;
        digits = 0;
        // At most four digits are read per number, so "12345" reads as 1234 and leaves "5" for the
        // next step.
        while (i_ < s_.size() && digits < 4 && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            value = value * 10 + (s_[i_++] - '0');
            ++digits;
        }
        return digits > 0;
    }
    bool number(int& value) {
        int digits;
        return number(value, digits);
    }
    bool character(char c) {
        skipBlanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool word(const std::string& w) {
        skipBlanks();
        // An empty word never matches, so an empty TimeAMString or TimePMString is passed over.
        if (w.empty() || i_ + w.size() > s_.size()) return false;
        for (size_t k = 0; k < w.size(); ++k)
            if (std::toupper(static_cast<unsigned char>(s_[i_ + k])) != std::toupper(static_cast<unsigned char>(w[k])))
                return false;
        i_ += w.size();
        return true;
    }

private:
    const std::string& s_;
    size_t i_ = 0;
};

// Goes through Now, so a fixed clock also fixes which year dates without a year get.
int currentYear() {
    int y, m, d;
    DecodeDate(Now(), y, m, d);
    return y;
}

bool scanDate(Scanner& in, TDateTime& value) {
    // The order comes from whichever of d, m or y appears first in ShortDateFormat; with m first,
    // or none of them, month-day-year is used.
    enum { MDY, DMY, YMD } order = MDY;
    for (char c : ShortDateFormat) {
        char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (l == 'd') order = DMY;
        if (l == 'y') order = YMD;
        if (l == 'd' || l == 'm' || l == 'y') break;
    }
    int n1, n2, n3, firstDigits, lastDigits;
    if (!in.number(n1, firstDigits) || !in.character(DateSeparator) || !in.number(n2)) return false;
    int year, month, day;
    // Three parts: year first for year-month-day, year last otherwise.
    if (in.character(DateSeparator)) {
        if (!in.number(n3, lastDigits)) return false;
        int yearDigits;
        if (order == YMD) {
            year = n1, month = n2, day = n3, yearDigits = firstDigits;
        } else {
            year = n3, yearDigits = lastDigits;
            month = order == MDY ? n1 : n2;
            day = order == MDY ? n2 : n1;
        }
        // Only a year written with one or two digits is expanded; "0007" stays year 7.
        if (yearDigits <= 2) year = ExpandTwoDigitYear(year);
    } else {
        // Two parts take the current year; a year-month-day order reads them as month then day.
        year = currentYear();
        month = order == DMY ? n2 : n1;
        day = order == DMY ? n1 : n2;
    }
    return TryEncodeDate(year, month, day, value);
}

bool scanTime(Scanner& in, TDateTime& value) {
    int hour, minute, second = 0, milli = 0;
    // Hours and minutes are required; seconds are optional, and milliseconds may follow only after
    // seconds.
    if (!in.number(hour) || !in.character(TimeSeparator) || !in.number(minute)) return false;
    if (in.character(TimeSeparator)) {
        if (!in.number(second)) return false;
        if (in.character(DecimalSeparator) && !in.number(milli)) return false;
    }
    int half = -1;  // 0 before noon, 1 after
    // The locale word is tried before the literal text, and both compare without regard to case.
    if (in.word(TimeAMString) || in.word("AM")) half = 0;
    else if (in.word(TimePMString) || in.word("PM")) half = 1;
    if (half >= 0) {
        // With AM/PM the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12, 3 PM becomes 15.
        if (hour == 0 || hour > 12) return false;
        if (hour == 12) hour = 0;
        if (half == 1) hour += 12;
    }
    return TryEncodeTime(hour, minute, second, milli, value);
}

}  // namespace

int ExpandTwoDigitYear(int Year) {
    // A negative year or one above 99 is returned unchanged.
    if (Year < 0 || Year > 99) return Year;
    int current = currentYear();
    // Without a window the year joins the current century: with a current year of 2040, 26 gives
    // 2026.
    if (TwoDigitYearCenturyWindow <= 0) return Year + current / 100 * 100;
    // With a window the result falls in the hundred years starting at current - window: for 2040
    // and 50 that range is 1990 to 2089, so 95 gives 1995 and 26 gives 2026.
    int first = current - TwoDigitYearCenturyWindow;
    Year += first / 100 * 100;
    if (Year < first) Year += 100;
    return Year;
}

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

int DaysInAMonth(int Year, int Month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Month < 1 || Month > 12) return 0;
    return Month == 2 && IsLeapYear(Year) ? 29 : days[Month - 1];
}

int DaysInMonth(TDateTime Value) {
    int y, m, d;
    DecodeDate(Value, y, m, d);
    return DaysInAMonth(y, m);
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value) {
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month))
        return false;
    int y = Year - 1;
    // Days before the year, including its leap days, plus the days before the month and in it,
    // less DateDelta; 1899-12-30 gives 693230 + 334 + 30 - 693594 = 0.
    Value = y * 365 + y / 4 - y / 100 + y / 400 + dayOfYearStart(Year, Month) + Day - DateDelta;
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    TDateTime v;
    if (!TryEncodeDate(Year, Month, Day, v)) throw EConvertError("Invalid argument to date encode");
    return v;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value) {
    if (Hour < 0 || Hour >= 24 || Min < 0 || Min >= 60 || Sec < 0 || Sec >= 60 || MSec < 0 || MSec >= 1000)
        return false;
    // Computed in double, so the whole day fits without int overflow.
    Value = ((Hour * 60 + Min) * 60000.0 + Sec * 1000.0 + MSec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    TDateTime v;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, v)) throw EConvertError("Invalid argument to time encode");
    return v;
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
    int day, ms;
    Year = Month = Day = 0;
    if (!splitValue(Value, day, ms)) return;
    // The year is found by peeling off whole 400-, 100-, 4- and 1-year cycles.
    int d = day + DateDelta - 1;  // days since 0001-01-01
    int n400 = d / 146097;
    d %= 146097;
    // Capping at 3 keeps the last day of a 400- or 4-year cycle in its leap year: d = 146096 ends
    // at year 400 with d = 365, which is December 31.
    int n100 = std::min(d / 36524, 3);
    d -= n100 * 36524;
    int n4 = d / 1461;
    d %= 1461;
    int n1 = std::min(d / 365, 3);
    d -= n1 * 365;
    Year = n400 * 400 + n100 * 100 + n4 * 4 + n1 + 1;
    Month = 1;
    while (Month < 12 && d >= dayOfYearStart(Year, Month + 1)) ++Month;
    Day = d - dayOfYearStart(Year, Month) + 1;
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec) {
    int day, ms;
    // A value that does not split decodes to 00:00:00.000.
    if (!splitValue(Value, day, ms)) ms = 0;
    Hour = ms / 3600000;
    Min = ms / 60000 % 60;
    Sec = ms / 1000 % 60;
    MSec = ms % 1000;
}

int DayOfWeek(TDateTime Value) {
    int day, ms;
    if (!splitValue(Value, day, ms)) return 0;
    // day + DateDelta is at least 1 for any valid day; 0001-01-01 gives 1 % 7 + 1 = 2, Monday, and
    // day 0 gives 693594 % 7 + 1 = 7, Saturday.
    return (day + DateDelta) % 7 + 1;
}

TDateTime IncMonth(TDateTime Value, int NumberOfMonths) {
    int y, m, d;
    DecodeDate(Value, y, m, d);
    // A year of 0 means the value could not be decoded.
    if (y == 0) throw EConvertError("Invalid argument to date encode");
    // Months counted from year 0: January 31 of year Y plus one month gives Y * 12 + 1, which is
    // February of Y, and the day is then capped at 28 or 29.
    int months = y * 12 + (m - 1) + NumberOfMonths;
    int year = months / 12, month = months % 12 + 1;
    // A total of 0 to 11 yields year 0, which EncodeDate also refuses.
    if (months < 0) year = -1;  // before year 1: refused by EncodeDate
    d = std::min(d, DaysInAMonth(year, month));
    return combine(EncodeDate(year, month, d), timeOf(Value));
}

TDateTime Now() {
    if (clockFixed.load()) return fixedNow.load();
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    // tm_sec can be 60 during a leap second, which EncodeTime would refuse.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ts.tv_nsec / 1000000));
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() { return timeOf(Now()); }

// The value is stored before the flag is raised, so Now never sees the flag without the value.
void setFixedNow(TDateTime Value) {
    fixedNow.store(Value);
    clockFixed.store(true);
}

void clearFixedNow() { clockFixed.store(false); }

std::string FormatDateTime(const std::string& Format, TDateTime Value) {
    std::string out;
    appendFormatted(out, Format, Value, 0);
    return out;
}

std::string DateToStr(TDateTime Value) { return FormatDateTime("ddddd", Value); }

std::string TimeToStr(TDateTime Value) { return FormatDateTime("tt", Value); }

std::string DateTimeToStr(TDateTime Value) { return FormatDateTime("c", Value); }

namespace {

// Value is set only when the whole of S scans.
bool scanWhole(const std::string& S, TDateTime& Value, bool (*Scan)(Scanner&, TDateTime&)) {
    Scanner in(S);
    TDateTime v;
    // Fails when anything other than blanks is left after the scan.
    if (!Scan(in, v) || !in.atEnd()) return false;
    Value = v;
    return true;
}

// The value S gives, or EConvertError naming What it is not.
TDateTime converted(const std::string& S, bool (*TryConvert)(const std::string&, TDateTime&), const char* What) {
    TDateTime v;
    if (!TryConvert(S, v)) throw EConvertError("'" + S + "' is not a valid " + What);
    return v;
}

}  // namespace

bool TryStrToDate(const std::string& S, TDateTime& Value) { return scanWhole(S, Value, scanDate); }

TDateTime StrToDate(const std::string& S) {
    TDateTime v;
    if (!TryStrToDate(S, v))
        throw EConvertError("'" + S + "' is not a valid date. Type a date like " + DateToStr(Date()) + ".");
    return v;
}

TDateTime StrToDateDef(const std::string& S, TDateTime Default) {
    TDateTime v;
    return TryStrToDate(S, v) ? v : Default;
}

bool TryStrToTime(const std::string& S, TDateTime& Value) { return scanWhole(S, Value, scanTime); }

TDateTime StrToTime(const std::string& S) { return converted(S, TryStrToTime, "time"); }

bool TryStrToDateTime(const std::string& S, TDateTime& Value) {
    Scanner in(S);
    TDateTime date, time = 0;
    if (!scanDate(in, date)) return false;
    // Text after the date must be a complete time and nothing more.
    if (!in.atEnd() && (!scanTime(in, time) || !in.atEnd())) return false;
    Value = combine(date, time);
    return true;
}

TDateTime StrToDateTime(const std::string& S) { return converted(S, TryStrToDateTime, "date and time"); }
