/*
 * Converts dates between their stored form (eight digits, year, month, day), julian day numbers
 * and the text shown and typed under the settings. layoutOf chooses the order of the parts and
 * their separator from settings.dateFormat; DatePattern, DateToText and TextToDate all follow that
 * layout. A stored date that is not valid is shown as blanks, and text that does not parse gives
 * BlankDate.
 */
#include "xbengine/DateText.h"

#include <cctype>

#include "os/Locale.h"

namespace xb {

namespace {

// Order of the day, month and year parts and the separator of a date format.
struct DateLayout {
    // Letters 'd', 'm' and 'y'. systemLayout keeps each of them exactly once, and so does every
    // fixed layout.
    char order[3];
    char separator;
};

// Reads the system's short date format. A run of one letter, as in "yyyy", counts as one part. Any
// other character except a blank or a quote becomes the separator, and the last such character
// wins. For example, "dd.MM.yyyy" gives d, m, y with '.'.
DateLayout systemLayout() {
    DateLayout layout{{'m', 'd', 'y'}, '/'};
    std::string pattern = os::ShortDateFormat();
    int parts = 0;
    char last = 0;
    for (char c : pattern) {
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == 'd' || lower == 'm' || lower == 'y') {
            // The parts < 3 test keeps the array in bounds. A letter that comes back after a
            // separator, as in "d/d/y", gives a repeated part, and the complete check below
            // rejects it.
            if (lower != last && parts < 3)
                layout.order[parts++] = lower;
            last = lower;
        } else if (c != ' ' && c != '\'' && c != '"') {
            layout.separator = c;
            last = 0;
        }
    }
    bool complete = parts == 3 && layout.order[0] != layout.order[1] &&
                    layout.order[1] != layout.order[2] && layout.order[0] != layout.order[2];
    if (!complete)
        layout = {{'m', 'd', 'y'}, '/'};
    return layout;
}

// Any dateFormat value not listed here, 0 included, gives month/day/year with '/'.
DateLayout layoutOf(const Settings& settings) {
    switch (settings.dateFormat) {
    case 1: return {{'y', 'm', 'd'}, '.'};
    case 2:
    case 3: return {{'d', 'm', 'y'}, '/'};
    case 4: return {{'d', 'm', 'y'}, '.'};
    case 5:
    case 6: return {{'d', 'm', 'y'}, '-'};
    case 99: return systemLayout();
    default: return {{'m', 'd', 'y'}, '/'};
    }
}

// Writes exactly the given number of digits, padded with leading zeros. Only the lowest digits are
// kept, so 12345 written with 4 digits gives "2345".
void appendDigits(std::string& out, int value, int digits) {
    std::string text(digits, '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out += text;
}

// Accepts only decimal digits, and an empty text is refused. Every caller passes at most 4
// characters, so the value cannot overflow.
bool readDigits(std::string_view text, int& value) {
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
    static const int daysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // Gregorian rule: 1900 is not a leap year, while 2000 and 2004 are.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = daysIn[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= last;
}

// Gives 0 for an invalid date. JulianToDate treats 0 as out of range.
long DateToJulian(int year, int month, int day) {
    if (!IsValidDate(year, month, day))
        return 0;
    // Gregorian calendar to julian day number.
    long a = (14 - month) / 12;
    long y = year + 4800 - a;
    long m = month + 12 * a - 3;
    // Example for 2000-01-01: a=1, y=6799, m=10. The sum is 1+306+2481635+1699-67+16-32045, which
    // is 2451545.
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

long DateToJulian(std::string_view yyyymmdd) {
    int year, month, day;
    if (yyyymmdd.size() != 8 || !readDigits(yyyymmdd.substr(0, 4), year) ||
        !readDigits(yyyymmdd.substr(4, 2), month) || !readDigits(yyyymmdd.substr(6, 2), day))
        return 0;
    return DateToJulian(year, month, day);
}

std::string JulianToDate(long julian) {
    // These bounds are worked out once. They reject 0 and any number outside the years 1 to 9999.
    static const long first = DateToJulian(1, 1, 1);
    static const long last = DateToJulian(9999, 12, 31);
    if (julian < first || julian > last)
        return std::string(BlankDate);
    // This reverses DateToJulian, so 2451545 gives back "20000101".
    long a = julian + 32044;
    long b = (4 * a + 3) / 146097;
    long c = a - 146097 * b / 4;
    long d = (4 * c + 3) / 1461;
    long e = c - 1461 * d / 4;
    long m = (5 * e + 2) / 153;
    int day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    int month = static_cast<int>(m + 3 - 12 * (m / 10));
    int year = static_cast<int>(100 * b + d - 4800 + m / 10);
    std::string out;
    appendDigits(out, year, 4);
    appendDigits(out, month, 2);
    appendDigits(out, day, 2);
    return out;
}

// Puts the year in the epoch's century, then moves it one century on if it falls before the epoch.
// With epoch 1950, 50 gives 1950 and 49 gives 2049.
int ExpandYear(int twoDigitYear, int epoch) {
    int year = epoch / 100 * 100 + twoDigitYear;
    if (year < epoch)
        year += 100;
    return year;
}

std::string DatePattern(const Settings& settings) {
    DateLayout layout = layoutOf(settings);
    std::string out;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            out += layout.separator;
        char part = layout.order[i];
        out += part == 'y' ? (settings.century ? "yyyy" : "yy") : std::string(2, part);
    }
    return out;
}

// Two separators plus 8 digits with the century, or 6 digits without it.
int DateTextWidth(const Settings& settings) { return settings.century ? 10 : 8; }

std::string DateToText(std::string_view yyyymmdd, const Settings& settings) {
    DateLayout layout = layoutOf(settings);
    int yearDigits = settings.century ? 4 : 2;
    int year = 0, month = 0, day = 0;
    bool valid = yyyymmdd.size() == 8 && readDigits(yyyymmdd.substr(0, 4), year) &&
                 readDigits(yyyymmdd.substr(4, 2), month) &&
                 readDigits(yyyymmdd.substr(6, 2), day) && IsValidDate(year, month, day);
    std::string out;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            out += layout.separator;
        char part = layout.order[i];
        int digits = part == 'y' ? yearDigits : 2;
        // An invalid stored date keeps the separators but blanks the digits, so the text keeps the
        // same width.
        if (!valid)
            out.append(digits, ' ');
        else if (part == 'y')
            appendDigits(out, settings.century ? year : year % 100, digits);
        else
            appendDigits(out, part == 'm' ? month : day, 2);
    }
    return out;
}

std::string TextToDate(std::string_view text, const Settings& settings) {
    DateLayout layout = layoutOf(settings);
    // Three groups of digits, each pair separated by one character that is
    // not a digit; blanks around the whole text are ignored.
    size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    std::string_view body = text.substr(begin, end - begin);
    std::string_view groups[3];
    size_t pos = 0;
    // A separator is any single character that is not a digit. Two separators in a row leave an
    // empty group, and the text is then rejected.
    for (int i = 0; i < 3; ++i) {
        size_t start = pos;
        while (pos < body.size() && body[pos] >= '0' && body[pos] <= '9')
            ++pos;
        groups[i] = body.substr(start, pos - start);
        if (groups[i].empty())
            return std::string(BlankDate);
        if (i < 2) {
            if (pos >= body.size())
                return std::string(BlankDate);
            ++pos;  // the separator
        }
    }
    // Anything left after the third group rejects the text.
    if (pos != body.size())
        return std::string(BlankDate);

    int year = 0, month = 0, day = 0;
    bool yearWritten = false;
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        char part = layout.order[i];
        size_t limit = part == 'y' ? 4 : 2;
        if (groups[i].size() > limit || !readDigits(groups[i], value))
            return std::string(BlankDate);
        if (part == 'y') {
            year = value;
            // A year typed with 3 or 4 digits is taken as written, so "099" means year 99. A year
            // with one or two digits goes through ExpandYear.
            yearWritten = groups[i].size() > 2;
        } else if (part == 'm') {
            month = value;
        } else {
            day = value;
        }
    }
    if (!yearWritten)
        year = ExpandYear(year, settings.epoch);
    if (!IsValidDate(year, month, day))
        return std::string(BlankDate);
    std::string out;
    appendDigits(out, year, 4);
    appendDigits(out, month, 2);
    appendDigits(out, day, 2);
    return out;
}

}  // namespace xb
