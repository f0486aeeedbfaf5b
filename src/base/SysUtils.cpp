/*
 * Implements the number and text conversions on the locale globals defined below. A float or
 * Currency first becomes a TFloatRec (sign, digit string, decimal exponent). It is then rounded
 * and laid out by FloatRecToStrF, by FormatFloatRec's picture sections, or by Format's %
 * directives. Parsing runs the other way through TryStrToInt, TryStrToFloat and
 * TryStoredDecimalToFloat, and the throwing forms raise EConvertError. The separators,
 * CurrencyString and currency formats are read at each call, so changing them changes all later
 * text. Case folding, trimming, comparison, search and quoting helpers follow.
 */
#include "base/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Exceptions.h"
#include "os/Locale.h"

// Only the short date format and the date separator come from the system locale, read once at
// static initialization; the other globals are fixed.
std::string ShortDateFormat = os::ShortDateFormat();
std::string LongDateFormat = "dddd, mmmm d, yyyy";
std::string ShortTimeFormat = "h:mm AMPM";
std::string LongTimeFormat = "h:mm:ss AMPM";
char DateSeparator = os::DateSeparator();
char TimeSeparator = ':';
std::string TimeAMString = "AM";
std::string TimePMString = "PM";
char DecimalSeparator = '.';
char ThousandSeparator = ',';
std::string CurrencyString = "$";
int CurrencyFormat = 0;
int NegCurrFormat = 0;
int CurrencyDecimals = 2;
int TwoDigitYearCenturyWindow = 80;
std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
std::array<std::string, 12> LongMonthNames = {"January", "February", "March",     "April",
                                              "May",     "June",     "July",      "August",
                                              "September", "October", "November", "December"};
std::array<std::string, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
std::array<std::string, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};

namespace {

// ---------------------------------------------------------------- decimals

void stripTrailingZeros(TFloatRec& r) {
    while (!r.Digits.empty() && r.Digits.back() == '0') r.Digits.pop_back();
    // Zero keeps Exponent 0, so an empty Digits always means zero. A TFloatRec is 0.Digits times
    // 10^Exponent: "12345" with Exponent 1 is 1.2345.
    if (r.Digits.empty()) r.Exponent = 0;
}

// Keeps the first `keep` digits, rounding half away from zero on the next.
void roundAtDigit(TFloatRec& r, int keep) {
    // keep counts significant digits from the first one, and nothing needs rounding when no digit
    // lies beyond it.
    if (keep >= static_cast<int>(r.Digits.size())) return;
    // A negative keep puts the rounding place above the first digit, so the value rounds to zero.
    // Example: 0.0006 rounded to two decimals has Exponent -3 and keep -1.
    if (keep < 0) {
        r.Digits.clear();
        r.Exponent = 0;
        return;
    }
    // Digits hold the magnitude only, so rounding up on '5' is half away from zero for negatives
    // too.
    bool up = r.Digits[keep] >= '5';
    r.Digits.resize(keep);
    if (up) {
        while (!r.Digits.empty() && r.Digits.back() == '9') r.Digits.pop_back();
        // All nines carry into a new leading digit. Example: 9.96 kept to two digits is "996" with
        // Exponent 1; the "99" is popped, leaving "1" with Exponent 2, which is 10.
        if (r.Digits.empty()) {
            r.Digits = "1";
            r.Exponent += 1;
            return;
        }
        r.Digits.back() += 1;
    }
    // The kept digits may end in zeros, as when "105" is cut to "10".
    stripTrailingZeros(r);
}

// Whether Magnitude is the double nearest a decimal of at most four places
// below 10^11, that decimal being TenThousandths / 10^4. Such a decimal has
// at most 15 digits, and no two decimals of 15 digits or fewer share their
// nearest double: it is the shortest text that reads back as the value.
bool fromFourPlaceDecimal(double Magnitude, uint64_t& TenThousandths) {
    const double whole = std::nearbyint(Magnitude * 1e4);
    // The value must be below 10^11 so the ten-thousandths stay under 10^15, and it must read back
    // exactly. NaN fails the first test. Example: 0.1 gives 1000, and 1000 / 1e4 == 0.1.
    if (!(whole < 1e15) || whole / 1e4 != Magnitude) return false;
    TenThousandths = static_cast<uint64_t>(whole);
    return true;
}

// General text of a decimal of at most four places, given in ten-thousandths:
// its whole part, then its places without trailing zeros.
std::string fourPlaceText(bool Negative, uint64_t TenThousandths) {
    char text[32];
    char* end = text;
    // Zero never gets a minus sign.
    if (Negative && TenThousandths != 0) *end++ = '-';
    end = std::to_chars(end, text + sizeof text, TenThousandths / 10000).ptr;
    unsigned places = static_cast<unsigned>(TenThousandths % 10000);
    if (places != 0) {
        *end++ = DecimalSeparator;
        // Writes the tenths, hundredths and later places in turn, stopping once the rest is zero.
        // Example: 10500 gives "1" and then "05", making "1.05".
        for (unsigned unit = 1000; places != 0; unit /= 10) {
            *end++ = static_cast<char>('0' + places / unit);
            places %= unit;
        }
    }
    return std::string(text, end);
}

// The digits kept are the integer digits plus the decimals. Example: 1.2345 has Exponent 1, so two
// decimals keep 3 digits, giving 1.23.
void roundToDecimals(TFloatRec& r, int decimals) { roundAtDigit(r, r.Exponent + decimals); }

char digitAt(const TFloatRec& r, int i) {
    // Positions past the stored digits read as '0', and so do negative positions, which stand for
    // the zeros right after the point below one.
    return i >= 0 && i < static_cast<int>(r.Digits.size()) ? r.Digits[i] : '0';
}

// The integer part's digits, without leading zeros ("" below one).
std::string integerDigits(const TFloatRec& r) {
    std::string s;
    for (int i = 0; i < r.Exponent; ++i) s += digitAt(r, i);
    return s;
}

std::string groupThousands(const std::string& digits) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        int left = n - 1 - i;
        // A separator follows a digit when a positive multiple of three digits remain: "1234567"
        // becomes "1,234,567".
        if (left > 0 && left % 3 == 0) out += ThousandSeparator;
    }
    return out;
}

// Fixed-point text of |r|, which must already be rounded to `decimals`.
std::string fixedText(const TFloatRec& r, int decimals, bool thousands) {
    std::string whole = integerDigits(r);
    if (whole.empty()) whole = "0";
    std::string s = thousands ? groupThousands(whole) : whole;
    if (decimals > 0) {
        s += DecimalSeparator;
        // Reading from Exponent writes the zeros after the point for values below one, since
        // digitAt gives '0' for negative positions.
        for (int i = 0; i < decimals; ++i) s += digitAt(r, r.Exponent + i);
    }
    return s;
}

std::string exponentText(int exponent, bool alwaysSign, int minDigits) {
    std::string digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), '0');
    if (exponent < 0) return "-" + digits;
    return alwaysSign ? "+" + digits : digits;
}

// General format of |r|: fixed unless the number is too large or too small.
std::string generalText(TFloatRec r, int precision, int expDigits) {
    roundAtDigit(r, precision);
    if (r.Digits.empty()) return "0";
    // Switches to E notation when the integer part has more digits than the precision, or when the
    // value is below 0.0001 (Exponent below -3). Example: 0.00001 is "1" with Exponent -4, written
    // "1E-5".
    if (r.Exponent > precision || r.Exponent < -3) {
        std::string s(1, r.Digits[0]);
        if (r.Digits.size() > 1) s += DecimalSeparator + r.Digits.substr(1);
        return s + "E" + exponentText(r.Exponent - 1, false, expDigits);
    }
    std::string s = integerDigits(r);
    if (s.empty()) s = "0";
    // The decimals are only the stored digits past the point, so general text has no trailing
    // zeros.
    int decimals = static_cast<int>(r.Digits.size()) - r.Exponent;
    if (decimals > 0) {
        s += DecimalSeparator;
        for (int i = 0; i < decimals; ++i) s += digitAt(r, r.Exponent + i);
    }
    return s;
}

std::string currencyText(const std::string& number, bool negative) {
    const std::string& c = CurrencyString;
    // number arrives unsigned. Each format value places CurrencyString and, for negatives, the
    // sign or brackets; a value outside the cases falls to the default, as 0 does.
    if (!negative) {
        switch (CurrencyFormat) {
            case 1: return number + c;
            case 2: return c + " " + number;
            case 3: return number + " " + c;
            default: return c + number;
        }
    }
    switch (NegCurrFormat) {
        case 1: return "-" + c + number;
        case 2: return c + "-" + number;
        case 3: return c + number + "-";
        case 4: return "(" + number + c + ")";
        case 5: return "-" + number + c;
        case 6: return number + "-" + c;
        case 7: return number + c + "-";
        case 8: return "-" + number + " " + c;
        case 9: return "-" + c + " " + number;
        case 10: return number + " " + c + "-";
        case 11: return c + " " + number + "-";
        case 12: return c + " -" + number;
        case 13: return number + "- " + c;
        case 14: return "(" + c + " " + number + ")";
        case 15: return "(" + number + " " + c + ")";
        default: return "(" + c + number + ")";
    }
}

// ---------------------------------------------------------- FormatFloat

std::vector<std::string> splitSections(const std::string& format) {
    std::vector<std::string> sections(1);
    char quote = 0;
    // Quotes are tracked only so a quoted ';' does not split. The quotes stay in the section text
    // for readPicture.
    for (char ch : format) {
        if (quote) {
            if (ch == quote) quote = 0;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (ch == ';') {
            // A third unquoted ';' ends the split: a fourth section and all after it are dropped.
            if (sections.size() == 3) break;
            sections.emplace_back();
            continue;
        }
        sections.back() += ch;
    }
    return sections;
}

// One section of a FormatFloat pattern, read into its parts.
struct Picture {
    enum Kind { Literal, IntDigit, Point, FracDigit, Exponent };
    struct Item {
        Kind kind;
        std::string text = {};  // Literal text; for Exponent the "E" as written
        int index = 0;     // IntDigit / FracDigit: which placeholder
        bool plus = false; // Exponent: "E+" rather than "E-"
        int width = 0;     // Exponent: minimum digits
    };
    std::vector<Item> items;
    int intCount = 0;     // placeholders before the point
    int intRequired = 0;  // from the first '0' before the point
    int fracCount = 0;
    int fracRequired = 0;  // up to the last '0' after the point
    bool thousands = false;
    bool scientific = false;
};

Picture readPicture(const std::string& section) {
    Picture p;
    bool afterPoint = false;
    bool seenIntZero = false;
    size_t n = section.size();
    // Neighbouring literal text merges into one item, so rendering appends it in one piece.
    auto literal = [&](const std::string& text) {
        if (!p.items.empty() && p.items.back().kind == Picture::Literal)
            p.items.back().text += text;
        else
            p.items.push_back({Picture::Literal, text});
    };
    for (size_t i = 0; i < n; ++i) {
        char ch = section[i];
        if (ch == '"' || ch == '\'') {
            size_t end = section.find(ch, i + 1);
            // An unclosed quote runs to the end of the section.
            if (end == std::string::npos) end = n;
            literal(section.substr(i + 1, end - i - 1));
            i = end;
        } else if ((ch == '0' || ch == '#') && !p.scientific) {
            if (!afterPoint) {
                if (ch == '0') seenIntZero = true;
                // Every placeholder from the first '0' onward is required. "##0" needs 1 digit and
                // "0##" needs 3.
                if (seenIntZero) ++p.intRequired;
                p.items.push_back({Picture::IntDigit, "", p.intCount++});
            } else {
                // Required fraction digits run up to the last '0', so ".0#0#" requires 3.
                if (ch == '0') p.fracRequired = p.fracCount + 1;
                p.items.push_back({Picture::FracDigit, "", p.fracCount++});
            }
        } else if (ch == '.' && !afterPoint && !p.scientific) {
            afterPoint = true;
            p.items.push_back({Picture::Point});
        } else if (ch == ',' && !p.scientific) {
            // A comma anywhere outside the exponent turns on grouping, wherever it stands.
            p.thousands = true;
        } else if ((ch == 'E' || ch == 'e') && i + 1 < n && (section[i + 1] == '+' || section[i + 1] == '-') &&
                   !p.scientific) {
            Picture::Item item{Picture::Exponent, std::string(1, ch)};
            item.plus = section[i + 1] == '+';
            i += 2;
            while (i < n && section[i] == '0' && item.width < 4) {
                ++item.width;
                ++i;
            }
            --i;
            p.scientific = true;
            p.items.push_back(item);
        } else {
            literal(std::string(1, ch));
        }
    }
    // E notation never groups thousands.
    if (p.scientific) p.thousands = false;
    return p;
}

std::string renderPicture(const Picture& p, TFloatRec value) {
    std::string intText;   // digits for the integer placeholders
    std::string fracText;  // digits for the fraction placeholders
    int exponent = 0;
    if (p.scientific) {
        // At least one digit goes before the point, and the exponent moves the rest after it.
        // Example: 12345 in "0.00E+00" rounds to "123" with Exponent 5, giving "1", "23" and
        // exponent 4, so "1.23E+04".
        int intPlaces = std::max(p.intCount, 1);
        roundAtDigit(value, intPlaces + p.fracCount);
        for (int i = 0; i < intPlaces; ++i) intText += digitAt(value, i);
        for (int i = 0; i < p.fracCount; ++i) fracText += digitAt(value, intPlaces + i);
        exponent = value.Digits.empty() ? 0 : value.Exponent - intPlaces;
    } else {
        roundToDecimals(value, p.fracCount);
        intText = integerDigits(value);
        // '0' placeholders pad the integer part with leading zeros.
        if (static_cast<int>(intText.size()) < p.intRequired)
            intText.insert(0, p.intRequired - intText.size(), '0');
        for (int i = 0; i < p.fracCount; ++i) fracText += digitAt(value, value.Exponent + i);
    }
    while (static_cast<int>(fracText.size()) > p.fracRequired && fracText.back() == '0') fracText.pop_back();

    const int len = static_cast<int>(intText.size());
    std::string out;
    // fromRight counts from the units digit. A separator follows each digit whose distance from
    // the units is a positive multiple of three.
    auto emitIntDigit = [&](int fromRight) {
        out += intText[len - 1 - fromRight];
        if (p.thousands && fromRight > 0 && fromRight % 3 == 0) out += ThousandSeparator;
    };
    bool intWritten = false;
    for (const Picture::Item& item : p.items) {
        switch (item.kind) {
            case Picture::Literal:
                out += item.text;
                break;
            case Picture::IntDigit: {
                // Placeholders take digits from the right. Example: "#,##0" with 1234567 gives the
                // first placeholder fromRight 3, so it writes "1,234," and then "4,"; the rest add
                // "567", making "1,234,567".
                int fromRight = p.intCount - 1 - item.index;
                if (item.index == 0)  // digits beyond the placeholders go first
                    for (int k = len - 1; k > fromRight; --k) emitIntDigit(k);
                // A placeholder with no digit left writes nothing, so "#" shows zero as empty
                // text.
                if (fromRight < len) emitIntDigit(fromRight);
                intWritten = true;
                break;
            }
            case Picture::Point:
                // A pattern with no integer placeholder before the point writes all integer digits
                // there: ".00" shows 12.5 as "12.50".
                if (!intWritten) {
                    for (int k = len - 1; k >= 0; --k) emitIntDigit(k);
                    intWritten = true;
                }
                // The point only appears when a fraction digit follows: "#.##" shows 3 as "3".
                if (!fracText.empty()) out += DecimalSeparator;
                break;
            case Picture::FracDigit:
                if (item.index < static_cast<int>(fracText.size())) out += fracText[item.index];
                break;
            case Picture::Exponent:
                out += item.text + exponentText(exponent, item.plus, item.width);
                break;
        }
    }
    return out;
}

bool isZeroAt(TFloatRec r, const Picture& p) {
    // Rounds as renderPicture would, so a value such as 0.004 in "0.00" takes the zero section.
    if (p.scientific) roundAtDigit(r, std::max(p.intCount, 1) + p.fracCount);
    else roundToDecimals(r, p.fracCount);
    return r.Digits.empty();
}

// ---------------------------------------------------------------- Format

[[noreturn]] void invalidFormat(const std::string& fmt) {
    throw EConvertError("Format '" + fmt + "' invalid or incompatible with argument");
}

bool isIntegerArg(const TVarRec& a) { return a.VType == TVarRec::vtInteger || a.VType == TVarRec::vtInt64; }

// The unsigned bits of an integer argument, at the argument's own width.
uint64_t unsignedBits(const TVarRec& a) {
    // An integer argument keeps only its low 32 bits, so -1 prints as 4294967295 with %u and
    // FFFFFFFF with %x.
    if (a.VType == TVarRec::vtInteger) return static_cast<uint32_t>(a.VInt64);
    return static_cast<uint64_t>(a.VInt64);
}

std::string formatArgs(const std::string& fmt, const TVarRec* args, size_t count) {
    std::string out;
    size_t next = 0;
    const size_t n = fmt.size();
    auto argAt = [&](size_t index) -> const TVarRec& {
        if (index >= count) throw EConvertError("No argument for format '" + fmt + "'");
        return args[index];
    };
    // A run of digits, or "*" taking an integer argument; -1 when neither.
    // Kept to a sane size so a stray argument cannot ask for gigabytes.
    auto readNumber = [&](size_t& i) -> int64_t {
        if (i < n && fmt[i] == '*') {
            ++i;
            const TVarRec& a = argAt(next++);
            if (!isIntegerArg(a)) invalidFormat(fmt);
            // "*" takes the next argument; a negative one becomes -1, which reads as no number
            // given.
            return std::clamp<int64_t>(a.VInt64, -1, 1000000);
        }
        if (i >= n || fmt[i] < '0' || fmt[i] > '9') return -1;
        int64_t v = 0;
        while (i < n && fmt[i] >= '0' && fmt[i] <= '9') {
            // A digit run stops growing at 1000000, so a long run cannot overflow v.
            v = std::min<int64_t>(v * 10 + (fmt[i] - '0'), 1000000);
            ++i;
        }
        return v;
    };

    for (size_t i = 0; i < n; ++i) {
        if (fmt[i] != '%') {
            out += fmt[i];
            continue;
        }
        ++i;
        if (i < n && fmt[i] == '%') {
            out += '%';
            continue;
        }
        int64_t number = readNumber(i);
        // "%1:s" sets the argument index, and later directives continue from it. A missing number
        // before ':' gives index 0.
        if (i < n && fmt[i] == ':') {
            next = static_cast<size_t>(std::max<int64_t>(number, 0));
            ++i;
            number = -1;
        }
        bool left = false;
        // '-' for left alignment is only seen when no width was read before it.
        if (number < 0 && i < n && fmt[i] == '-') {
            left = true;
            ++i;
        }
        // A number read without ':' after it was the width.
        int64_t width = number >= 0 ? number : readNumber(i);
        int64_t precision = -1;
        if (i < n && fmt[i] == '.') {
            ++i;
            precision = readNumber(i);
            // A '.' with no digits after it gives precision 0.
            if (precision < 0) precision = 0;
        }
        // A directive cut off before its type letter is invalid.
        if (i >= n) invalidFormat(fmt);
        char type = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
        const TVarRec& a = argAt(next++);

        auto decimalOf = [&]() -> TFloatRec {
            // Floats go through 15 significant digits; Currency keeps all its digits.
            if (a.VType == TVarRec::vtExtended) return FloatToDecimal(a.VExtended, 15);
            if (a.VType == TVarRec::vtCurrency) return CurrToDecimal(a.VCurrency);
            // Any other argument type raises, and invalidFormat never returns.
            invalidFormat(fmt);
        };
        auto special = [&](std::string& text) {
            if (a.VType != TVarRec::vtExtended || std::isfinite(a.VExtended)) return false;
            text = std::isnan(a.VExtended) ? "NAN" : a.VExtended < 0 ? "-INF" : "INF";
            return true;
        };
        auto withMinDigits = [&](std::string digits, bool negative) {
            // Precision is the minimum digit count, padded after the sign: "%.5d" with -42 gives
            // "-00042".
            if (precision > static_cast<int64_t>(digits.size())) digits.insert(0, precision - digits.size(), '0');
            return negative ? "-" + digits : digits;
        };
        // At most 18 digits of precision reach the float formats.
        int prec = static_cast<int>(std::min<int64_t>(precision, 18));

        std::string text;
        switch (type) {
            case 'd': {
                if (!isIntegerArg(a)) invalidFormat(fmt);
                // Negating through uint64_t lets the most negative value become its magnitude
                // without overflow.
                uint64_t magnitude = a.VInt64 < 0 ? 0 - static_cast<uint64_t>(a.VInt64) : a.VInt64;
                text = withMinDigits(std::to_string(magnitude), a.VInt64 < 0);
                break;
            }
            case 'u':
                if (!isIntegerArg(a)) invalidFormat(fmt);
                text = withMinDigits(std::to_string(unsignedBits(a)), false);
                break;
            case 'x':
                if (!isIntegerArg(a)) invalidFormat(fmt);
                // Precision is the minimum hex digit count, at most 16.
                text = IntToHexBits(unsignedBits(a), precision < 0 ? 0 : static_cast<int>(std::min<int64_t>(precision, 16)));
                break;
            case 'p':
                if (a.VType != TVarRec::vtPointer) invalidFormat(fmt);
                // A pointer always shows every hex digit its size has.
                text = IntToHexBits(reinterpret_cast<uintptr_t>(a.VPointer), sizeof(void*) * 2);
                break;
            case 's':
                if (a.VType == TVarRec::vtString) text = a.VString;
                else if (a.VType == TVarRec::vtChar) text = std::string(1, a.VChar);
                else invalidFormat(fmt);
                // For strings, precision is the most characters shown.
                if (precision >= 0 && static_cast<size_t>(precision) < text.size()) text.resize(precision);
                break;
            // A missing precision gives 15 digits, and the exponent has at least three digits.
            // Example: "%.3e" with 1234.5 gives "1.23E+003".
            case 'e':
            case 'g':
                // The precision counts significant digits.
                if (!special(text))
                    text = FloatRecToStrF(decimalOf(), type == 'e' ? ffExponent : ffGeneral, prec < 0 ? 15 : prec, 3);
                break;
            // A missing precision gives 2 decimals, or CurrencyDecimals for %m. The significant
            // digits are capped at 18.
            case 'f':
            case 'n':
            case 'm':
                // The precision counts decimals.
                if (!special(text))
                    text = FloatRecToStrF(decimalOf(), type == 'f' ? ffFixed : type == 'n' ? ffNumber : ffCurrency, 18,
                                          prec >= 0 ? prec : type == 'm' ? CurrencyDecimals : 2);
                break;
            default:
                invalidFormat(fmt);
        }
        // Width pads with spaces but never cuts the text.
        if (width > static_cast<int64_t>(text.size())) {
            std::string pad(width - text.size(), ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

[[noreturn]] void invalidInteger(const std::string& s) {
    throw EConvertError("'" + s + "' is not a valid integer value");
}

[[noreturn]] void invalidFloat(const std::string& s) {
    throw EConvertError("'" + s + "' is not a valid floating point value");
}

unsigned char upperAnsi(unsigned char c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // Bytes 0xE0 to 0xFE move down 32 like ASCII letters, except 0xF7; the switch below maps the
    // other four lower-case bytes its comments name.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    switch (c) {
        case 0x9A: return 0x8A;  // s with caron
        case 0x9C: return 0x8C;  // oe
        case 0x9E: return 0x8E;  // z with caron
        case 0xFF: return 0x9F;  // y with diaeresis
        default: return c;
    }
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

// ------------------------------------------------------------ public API

TFloatRec FloatToDecimal(double Value, int Precision) {
    TFloatRec r;
    // Zero, NaN and infinity all give the empty record, which reads as zero; FloatToStrF and
    // FormatFloat handle NaN and infinity before calling.
    if (Value == 0 || !std::isfinite(Value)) return r;
    r.Negative = Value < 0;
    // What a table's number fields hold, read straight from integers.
    uint64_t tenThousandths = 0;
    if (Precision <= 15 && fromFourPlaceDecimal(std::fabs(Value), tenThousandths)) {
        r.Digits = std::to_string(tenThousandths);
        // Example: 1.2345 gives "12345" and Exponent 5 - 4 = 1.
        r.Exponent = static_cast<int>(r.Digits.size()) - 4;
        stripTrailingZeros(r);
        // A four-place value with more significant digits than Precision falls through to the
        // general paths.
        if (static_cast<int>(r.Digits.size()) <= Precision) return r;
        r.Digits.clear();
    }
    // The shortest digits that read back as the value: when they are no more
    // than Precision (at most 15), the exact value rounds to them, since a
    // double lies closer to them than half a step of 15 digits.
    if (Precision <= 15) {
        char shortest[32];
        // One byte is kept free for the terminator that strchr needs.
        const auto end = std::to_chars(shortest, shortest + sizeof shortest - 1, std::fabs(Value),
                                       std::chars_format::scientific).ptr;
        *end = '\0';
        const char* e = std::strchr(shortest, 'e');
        std::string digits;
        for (const char* p = shortest; p < e; ++p)
            if (*p != '.') digits += *p;
        if (static_cast<int>(digits.size()) <= Precision) {
            r.Digits = std::move(digits);
            // "d.ddde+X" is 0.dddd times 10^(X+1), hence the added one.
            r.Exponent = std::atoi(e + 1) + 1;
            stripTrailingZeros(r);
            return r;
        }
    }
    // std::to_chars gives the same correctly rounded digits as printf's
    // "%.39e" without its multi-precision arithmetic, which grids and lists
    // pay for on every number they show. 40 significant digits are plenty to
    // round a double correctly to 15.
    char buf[64];
    // 39 places after the point give 40 significant digits.
    const auto written = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(Value), std::chars_format::scientific, 39);
    *written.ptr = '\0';
    const char* e = std::strchr(buf, 'e');
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') r.Digits += *p;
    r.Exponent = std::atoi(e + 1) + 1;
    stripTrailingZeros(r);
    // The 40 digits are rounded to the Precision asked for, half away from zero.
    roundAtDigit(r, Precision);
    return r;
}

TFloatRec CurrToDecimal(Currency Value) {
    TFloatRec r;
    int64_t raw = Value.Raw();
    if (raw == 0) return r;
    r.Negative = raw < 0;
    uint64_t magnitude = raw < 0 ? 0 - static_cast<uint64_t>(raw) : raw;
    r.Digits = std::to_string(magnitude);
    // The raw value counts ten-thousandths. Example: raw 123400 gives "123400" with Exponent 2,
    // stripped to "1234", which is 12.34.
    r.Exponent = static_cast<int>(r.Digits.size()) - 4;
    stripTrailingZeros(r);
    return r;
}

std::string FloatRecToStrF(const TFloatRec& Value, TFloatFormat Format, int Precision, int Digits) {
    // Precision is held to 1 through 19.
    Precision = std::clamp(Precision, 1, 19);
    TFloatRec r = Value;
    switch (Format) {
        case ffExponent: {
            roundAtDigit(r, Precision);
            // E notation always writes Precision digits, padded with zeros, and a signed exponent
            // of 0 to 4 digits. Example: 1234.5 at precision 3 with Digits 2 gives "1.23E+03".
            std::string s(1, digitAt(r, 0));
            if (Precision > 1) {
                s += DecimalSeparator;
                for (int i = 1; i < Precision; ++i) s += digitAt(r, i);
            }
            int exponent = r.Digits.empty() ? 0 : r.Exponent - 1;
            s += "E" + exponentText(exponent, true, std::clamp(Digits, 0, 4));
            return (r.Negative && !r.Digits.empty() ? "-" : "") + s;
        }
        case ffFixed:
        case ffNumber:
        case ffCurrency: {
            Digits = std::clamp(Digits, 0, 18);
            roundAtDigit(r, Precision);
            // When the integer part is longer than Precision, fixed and number formats fall back
            // to general text, which uses E notation; currency never does.
            if (r.Exponent > Precision && Format != ffCurrency) {
                std::string s = generalText(r, Precision, 0);
                return (r.Negative && !r.Digits.empty() ? "-" : "") + s;
            }
            roundToDecimals(r, Digits);
            // The sign only stays when something nonzero survives the rounding: -0.004 with 2
            // decimals gives "0.00".
            bool negative = r.Negative && !r.Digits.empty();
            // ffNumber and ffCurrency group thousands; ffFixed does not.
            std::string s = fixedText(r, Digits, Format != ffFixed);
            if (Format == ffCurrency) return currencyText(s, negative);
            return (negative ? "-" : "") + s;
        }
        case ffGeneral:
        default: {
            std::string s = generalText(r, Precision, std::clamp(Digits, 0, 4));
            // generalText rounded its own copy, so this rounding only decides whether a minus sign
            // is still due.
            roundAtDigit(r, Precision);
            return (r.Negative && !r.Digits.empty() ? "-" : "") + s;
        }
    }
}

std::string FormatFloatRec(const std::string& Format, const TFloatRec& Value) {
    // An empty format gives general text with 15 digits.
    if (Format.empty()) return FloatRecToStrF(Value, ffGeneral, 15, 0);
    std::vector<std::string> sections = splitSections(Format);
    auto present = [&](size_t i) { return i < sections.size() && !sections[i].empty(); };

    Picture positive = readPicture(sections[0]);
    Picture used = positive;
    // A negative value takes the second section only when it is present and not empty; that
    // section writes no minus sign of its own.
    bool ownNegative = Value.Negative && present(1);
    if (ownNegative) used = readPicture(sections[1]);

    // A value that is zero, or rounds to zero in the section it would use, takes the third
    // section, or else the first one with a zero value and no sign.
    if (Value.Digits.empty() || isZeroAt(Value, used)) {
        TFloatRec zero;
        if (present(2)) return renderPicture(readPicture(sections[2]), zero);
        return renderPicture(positive, zero);
    }
    if (ownNegative) return renderPicture(used, Value);
    std::string s = renderPicture(positive, Value);
    // Without a negative section, the first section is written for the magnitude with a leading
    // "-".
    return Value.Negative ? "-" + s : s;
}

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
    // A number field's value, as lists and grids show it.
    uint64_t tenThousandths = 0;
    // Four-place decimals in general format skip the digit record. Example: 0.1 gives "0.1".
    if (Format == ffGeneral && Precision >= 15 && fromFourPlaceDecimal(std::fabs(Value), tenThousandths))
        return fourPlaceText(Value < 0, tenThousandths);
    // The digit record never holds more than 15 digits, even when Precision asks for more.
    return FloatRecToStrF(FloatToDecimal(Value, std::min(Precision, 15)), Format, Precision, Digits);
}

std::string FloatToStr(double Value) { return FloatToStrF(Value, ffGeneral, 15, 0); }

std::string FormatFloat(const std::string& Format, double Value) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
    return FormatFloatRec(Format, FloatToDecimal(Value, 15));
}

std::string CurrToStrF(Currency Value, TFloatFormat Format, int Digits) {
    // Precision 19 keeps every digit a Currency can hold.
    return FloatRecToStrF(CurrToDecimal(Value), Format, 19, Digits);
}

std::string Format(const std::string& Fmt, std::initializer_list<TVarRec> Args) {
    return formatArgs(Fmt, Args.begin(), Args.size());
}

std::string Format(const std::string& Fmt, const std::vector<TVarRec>& Args) {
    return formatArgs(Fmt, Args.data(), Args.size());
}

std::string IntToStr(int64_t Value) { return std::to_string(Value); }

std::string IntToHexBits(uint64_t Value, int Digits) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    // The do-while writes "0" for zero.
    do {
        s.insert(s.begin(), hex[Value & 15]);
        Value >>= 4;
    } while (Value != 0);
    if (static_cast<int>(s.size()) < Digits) s.insert(0, Digits - s.size(), '0');
    return s;
}

bool TryStrToInt(const std::string& S, int& Value) {
    size_t i = 0, n = S.size();
    while (i < n && S[i] == ' ') ++i;
    bool negative = false;
    // The sign comes before a "$" or "0x" prefix. Only leading spaces are skipped, so a trailing
    // space fails.
    if (i < n && (S[i] == '-' || S[i] == '+')) negative = S[i++] == '-';
    int base = 10;
    if (i < n && S[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing left after the sign or prefix fails: "", "-", "$".
    if (i >= n) return false;
    int64_t v = 0;
    for (; i < n; ++i) {
        char c = S[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * base + d;
        // The loop stops once the value passes 2^32, before v can overflow.
        if (v > static_cast<int64_t>(UINT32_MAX) + 1) return false;
    }
    // Positive hex up to FFFFFFFF is taken as 32 bits, so "$80000000" is INT_MIN.
    if (base == 16 && !negative && v <= UINT32_MAX) {
        Value = static_cast<int>(static_cast<uint32_t>(v));  // "$FFFFFFFF" is -1
        return true;
    }
    // Everything else must fit an int: "-2147483648" passes, while "2147483648" and "-$FFFFFFFF"
    // fail.
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    Value = static_cast<int>(v);
    return true;
}

int StrToInt(const std::string& S) {
    int v;
    if (!TryStrToInt(S, v)) invalidInteger(S);
    return v;
}

int StrToIntDef(const std::string& S, int Default) {
    int v;
    return TryStrToInt(S, v) ? v : Default;
}

namespace {

// The digits of a decimal with at most one Point among them, as read by
// scanDecimalDigits.
struct TDecimalDigits {
    uint64_t mantissa = 0;  // the digits as one number; meaningless past 15 of them
    int digitCount = 0;
    int fractionDigits = 0;
    bool point = false;
};

// Reads digits and at most one Point from Text[i] up to n; returns where it
// stopped, at n or at the first other character.
size_t scanDecimalDigits(std::string_view Text, size_t i, size_t n, char Point, TDecimalDigits& Digits) {
    for (; i < n; ++i) {
        const char c = Text[i];
        if (c >= '0' && c <= '9') {
            Digits.mantissa = Digits.mantissa * 10 + static_cast<uint64_t>(c - '0');
            ++Digits.digitCount;
            // fractionDigits grows only after the point, since the bool adds 1 or 0.
            Digits.fractionDigits += Digits.point;
        } else if (c == Point && !Digits.point) {
            Digits.point = true;
        } else {
            // Any other character, a second point among them, ends the scan.
            break;
        }
    }
    return i;
}

// A plain decimal of up to 15 digits (every amount a table holds) is an
// exact integer over an exact power of ten, and the division rounds as
// strtod does.
double plainDecimalValue(const TDecimalDigits& Digits, bool Negative) {
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Callers allow at most 15 digits, which keeps fractionDigits within the table. Example:
    // "12.34" is 1234 / 1e2.
    const double v = static_cast<double>(Digits.mantissa) / powersOfTen[Digits.fractionDigits];
    return Negative ? -v : v;
}

}  // namespace

bool TryStoredDecimalToFloat(std::string_view Text, double& Value) {
    size_t i = 0, n = Text.size();
    while (i < n && Text[i] == ' ') ++i;
    while (n > i && Text[n - 1] == ' ') --n;
    // Only '-' is taken as a sign, and the point is always '.', whatever DecimalSeparator is.
    // "-.5" passes; "." and "+1" fail.
    const bool negative = i < n && Text[i] == '-';
    if (negative) ++i;
    TDecimalDigits digits;
    // The whole trimmed text must be digits and one point, with 1 to 15 digits.
    if (scanDecimalDigits(Text, i, n, '.', digits) != n || digits.digitCount == 0 || digits.digitCount > 15)
        return false;
    Value = plainDecimalValue(digits, negative);
    return true;
}

bool TryStrToFloat(const std::string& S, double& Value) {
    size_t i = 0, n = S.size();
    while (i < n && S[i] == ' ') ++i;
    while (n > i && S[n - 1] == ' ') --n;
    const size_t begin = i;
    const bool negative = i < n && S[i] == '-';
    if (i < n && (S[i] == '-' || S[i] == '+')) ++i;
    TDecimalDigits digits;
    i = scanDecimalDigits(S, i, n, DecimalSeparator, digits);
    // After the digits only the end or an exponent may follow.
    if (i < n && S[i] != 'e' && S[i] != 'E') return false;
    if (digits.digitCount == 0) return false;
    // Up to 15 digits without an exponent take the exact division path.
    if (i == n && digits.digitCount <= 15) {
        Value = plainDecimalValue(digits, negative);
        return true;
    }
    if (i < n) {
        ++i;
        if (i < n && (S[i] == '-' || S[i] == '+')) ++i;
        // An exponent needs at least one digit after its optional sign, and nothing else may
        // follow.
        if (i >= n) return false;
        for (; i < n; ++i)
            if (S[i] < '0' || S[i] > '9') return false;
    }
    // The rest goes to strtod in C notation.
    std::string text = S.substr(begin, n - begin);
    // More than 15 digits, or an exponent, goes to strtod on the trimmed text with the separator
    // turned into '.'.
    if (digits.point && DecimalSeparator != '.') std::replace(text.begin(), text.end(), DecimalSeparator, '.');
    errno = 0;
    double v = std::strtod(text.c_str(), nullptr);
    // Overflow to infinity is refused, while an underflowed result is taken as strtod gives it.
    if (errno == ERANGE && std::isinf(v)) return false;
    Value = v;
    return true;
}

double StrToFloat(const std::string& S) {
    double v;
    if (!TryStrToFloat(S, v)) invalidFloat(S);
    return v;
}

std::string TrimLeft(const std::string& S) {
    size_t i = 0;
    while (i < S.size() && static_cast<unsigned char>(S[i]) <= ' ') ++i;
    return S.substr(i);
}

std::string TrimRight(const std::string& S) {
    size_t n = S.size();
    while (n > 0 && static_cast<unsigned char>(S[n - 1]) <= ' ') --n;
    return S.substr(0, n);
}

std::string Trim(const std::string& S) { return TrimLeft(TrimRight(S)); }

std::string TrimBlanks(const std::string& S) {
    // Unlike Trim, only spaces are removed.
    const size_t first = S.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return S.substr(first, S.find_last_not_of(' ') - first + 1);
}

std::string UpperCase(std::string S) {
    // Only ASCII letters change; AnsiUpperCase also folds the upper byte range.
    for (char& c : S) c = upperAscii(c);
    return S;
}

std::string LowerCase(const std::string& S) {
    std::string r = S;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

std::string AnsiUpperCase(const std::string& S) {
    std::string r = S;
    for (char& c : r) c = static_cast<char>(upperAnsi(static_cast<unsigned char>(c)));
    return r;
}

int CompareText(const std::string& S1, const std::string& S2) {
    size_t n = std::min(S1.size(), S2.size());
    for (size_t i = 0; i < n; ++i) {
        // Folds ASCII only and returns the difference of the first unequal bytes: "abc" against
        // "ABD" gives 'C' - 'D' = -1. Otherwise the difference in length decides.
        int a = static_cast<unsigned char>(upperAscii(S1[i]));
        int b = static_cast<unsigned char>(upperAscii(S2[i]));
        if (a != b) return a - b;
    }
    return static_cast<int>(S1.size()) - static_cast<int>(S2.size());
}

bool SameText(const std::string& S1, const std::string& S2) {
    // Names are mostly spelled alike: the byte-wise comparison settles those.
    return S1.size() == S2.size() && (S1 == S2 || CompareText(S1, S2) == 0);
}

int Pos(const std::string& SubStr, const std::string& S) {
    // Positions count from 1; 0 means not found, and also an empty SubStr.
    if (SubStr.empty()) return 0;
    size_t at = S.find(SubStr);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string StringReplace(const std::string& S, const std::string& OldPattern, const std::string& NewPattern,
                          TReplaceFlags Flags) {
    if (OldPattern.empty()) return S;
    bool ignoreCase = Flags & rfIgnoreCase;
    // AnsiUpperCase keeps every length, so match offsets in the upper-cased copy index S directly.
    const std::string haystack = ignoreCase ? AnsiUpperCase(S) : S;
    const std::string needle = ignoreCase ? AnsiUpperCase(OldPattern) : OldPattern;
    std::string out;
    size_t from = 0;
    while (true) {
        size_t at = haystack.find(needle, from);
        if (at == std::string::npos) break;
        out.append(S, from, at - from);
        out += NewPattern;
        // The search goes on after the match, so replaced text is never searched again.
        from = at + needle.size();
        if (!(Flags & rfReplaceAll)) break;
    }
    out.append(S, from, std::string::npos);
    return out;
}

std::string QuotedStr(const std::string& S) {
    std::string out = "'";
    for (char c : S) {
        out += c;
        // Embedded quotes are doubled: it's becomes 'it''s'.
        if (c == '\'') out += '\'';
    }
    return out + "'";
}
