/*
 * Tests the SysUtils conversions: Format and its specifiers, FormatFloat patterns, FloatToStr and
 * FloatToStrF, the digit record from FloatToDecimal, parsing of integers and floats with their
 * error texts, and string helpers. Formatting reads the global DecimalSeparator,
 * ThousandSeparator, CurrencyString, CurrencyFormat, NegCurrFormat and CurrencyDecimals settings.
 * Tests that change those settings use the NumberSettings fixture, which restores them afterwards.
 * Two randomized tests use fixed seeds and compare results with strtod, so every run checks the
 * same texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/SysUtils.h"

namespace {

// Puts the number and money settings back after a test that changes them.
class NumberSettings : public ::testing::Test {
protected:
    // gtest runs TearDown even after a failed expectation, so the next test always starts with the
    // values that were in force before this one.
    void TearDown() override {
        DecimalSeparator = decimal_;
        ThousandSeparator = thousand_;
        CurrencyString = currency_;
        CurrencyFormat = currencyFormat_;
        NegCurrFormat = negCurrFormat_;
        CurrencyDecimals = currencyDecimals_;
    }

private:
    // These copies are made when gtest constructs the fixture, before the test body changes
    // anything.
    char decimal_ = DecimalSeparator;
    char thousand_ = ThousandSeparator;
    std::string currency_ = CurrencyString;
    int currencyFormat_ = CurrencyFormat;
    int negCurrFormat_ = NegCurrFormat;
    int currencyDecimals_ = CurrencyDecimals;
};

std::string convertErrorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return "(no EConvertError)";
}

// args is built from brace lists of TVarRec, so one call can mix ints, int64s, doubles, strings,
// chars and Currency values.
struct FormatCase {
    const char* format;
    std::vector<TVarRec> args;
    const char* expected;
};

// %u and %x of the int -1 show the 32-bit pattern, while the int64 -1 shows all 64 bits. %.4d pads
// the digits after the sign. '*' takes the width or precision from the next argument. "%1:s"
// selects argument 1, and the next plain %s continues after the last index used, so "%1:s %0:s %s"
// gives "b a b".
TEST(Format, SpecifiersWidthPrecisionAndIndexes) {
    // Floats round half away from zero, so 1.005 gives 1.01 and -2.5 gives -3, and -0.001 at two
    // places prints "0.00" without a sign. %e shows 15 significant digits and a three-digit
    // exponent. %m puts $ in front and wraps negatives in parentheses. Currency::FromRaw(1250)
    // prints "$0.13", and the %.4f row shows that raw values carry four decimal places.
    const FormatCase cases[] = {
        {"%d", {42}, "42"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%.4d", {-12}, "-0012"},
        {"%d", {int64_t{9000000000}}, "9000000000"},
        {"%u", {-1}, "4294967295"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%x", {int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
        {"%s has %d items", {"Box", 3}, "Box has 3 items"},
        {"%s", {std::string("text")}, "text"},
        {"%s", {'x'}, "x"},
        {"%.3s|%-4s|%4s", {"abcdef", "ab", "ab"}, "abc|ab  |  ab"},
        {"%*d", {5, 42}, "   42"},
        {"%-*.*f|", {8, 1, 2.25}, "2.3     |"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"100%% of %d", {7}, "100% of 7"},
        {"%f", {2.0}, "2.00"},
        {"%.2f", {1.005}, "1.01"},
        {"%.2f", {-0.001}, "0.00"},
        {"%.0f", {-2.5}, "-3"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%.3e", {-0.000123}, "-1.23E-004"},
        {"%g", {0.5}, "0.5"},
        {"%0.6g", {8.25}, "8.25"},
        {"%.3g", {1234.0}, "1.23E003"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%.0n", {-1234.5}, "-1,235"},
        {"%8.2m", {5.0}, "   $5.00"},
        {"%8.2m", {1234.56}, "$1,234.56"},
        {"%8.2m", {-1234.56}, "($1,234.56)"},
        {"%m", {Currency::FromRaw(1250)}, "$0.13"},
        {"%m", {Currency::FromRaw(-50)}, "($0.01)"},
        {"%.4f", {Currency::FromRaw(-12345)}, "-1.2345"},
        {"%D %S", {1, "s"}, "1 s"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST(Format, BadSpecifiersAndMissingArgumentsRaiseConvertError) {
    const FormatCase bad[] = {
        {"%d", {"x"}, ""},   {"%s", {1}, ""},      {"%f", {1}, ""},      {"%d", {1.5}, ""},
        {"%m", {7}, ""},     {"%q", {1}, ""},      {"value %5", {1}, ""}, {"%*d", {"a", 1}, ""},
        {"%p", {1}, ""},     {"%x", {Currency(1)}, ""},
    };
    // Each of these fails with the same message quoting the format: a wrong argument type for the
    // letter, an unknown letter, a width with no letter, a non-integer for '*', and Currency given
    // to %x.
    for (const FormatCase& c : bad)
        EXPECT_EQ(convertErrorText([&] { Format(c.format, c.args); }),
                  std::string("Format '") + c.format + "' invalid or incompatible with argument")
            << c.format;
    // Running out of arguments, or an explicit index past the end, gives a different message.
    EXPECT_EQ(convertErrorText([] { Format("%d and %d", {1}); }), "No argument for format '%d and %d'");
    EXPECT_EQ(convertErrorText([] { Format("%2:d", {1, 2}); }), "No argument for format '%2:d'");
}

// With a comma decimal and dot thousands, CurrencyFormat 3 puts the currency text after the number
// with a blank, and NegCurrFormat 8 gives "-1,50 EUR". Parsing follows the separator too: "1,5"
// reads, while "1.5" raises.
TEST_F(NumberSettings, FormatFollowsTheSeparatorAndCurrencySettings) {
    DecimalSeparator = ',';
    ThousandSeparator = '.';
    CurrencyString = "EUR";
    CurrencyFormat = 3;
    NegCurrFormat = 8;
    EXPECT_EQ(Format("%n", {1234.5}), "1.234,50");
    EXPECT_EQ(Format("%m", {1234.5}), "1.234,50 EUR");
    EXPECT_EQ(Format("%m", {-1.5}), "-1,50 EUR");
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
    EXPECT_EQ(FloatToStr(0.25), "0,25");
    EXPECT_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_THROW(StrToFloat("1.5"), EConvertError);
}

// Each layout formats -1.5 and differs only in where the sign or parentheses, the $ and the blank
// go.
TEST_F(NumberSettings, NegativeCurrencyLayouts) {
    struct Case {
        int negFormat;
        const char* expected;
    } cases[] = {{0, "($1.50)"}, {1, "-$1.50"}, {3, "$1.50-"}, {5, "-1.50$"}, {12, "$ -1.50"}, {15, "(1.50 $)"}};
    for (const Case& c : cases) {
        NegCurrFormat = c.negFormat;
        EXPECT_EQ(FloatToStrF(-1.5, ffCurrency, 15, 2), c.expected) << c.negFormat;
    }
}

// '0' always shows a digit, while '#' shows one only when it is significant, so #.## prints
// nothing for 0 and ".5" for 0.5. Sections split by ';' handle positive, negative and zero values.
// A value that rounds to zero uses the zero section if there is one, and otherwise prints the
// first section with no sign. An empty negative section makes negatives use the first section with
// a minus. Quoted text is literal, even a ';'. "E+" always shows the exponent sign and "E-" only a
// minus. An empty format falls back to the general form.
TEST(FormatFloat, PatternsSectionsAndRounding) {
    struct Case {
        const char* format;
        double value;
        const char* expected;
    } cases[] = {
        {"0", 0.5, "1"},
        {"0", -0.5, "-1"},
        {"0", 2.5, "3"},
        {"0.00", 1234, "1234.00"},
        {"0.00", 1.005, "1.01"},
        {"0.00", 2.675, "2.68"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234, "-1,234.00"},
        {"#,##0.00", 0, "0.00"},
        {"#.##", 0, ""},
        {"#.##", 0.5, ".5"},
        {"#.##", 1234, "1234"},
        {"#,###.##", 1234.5, "1,234.5"},
        {"$##,##0.00", 1234567, "$1,234,567.00"},
        {"000-0000", 1234567, "123-4567"},
        {"0.00;(0.00)", -1.5, "(1.50)"},
        {"0.00;(0.00)", 1.5, "1.50"},
        {"#,##0.00;;Zero", 0, "Zero"},
        {"###,##0.00;;0", 0, "0"},
        {"###,###,##0.00;;0", 1234.5, "1,234.50"},
        {"$#,##0.00;; ", 0, " "},
        {"$#,##0.00;; ", -5, "-$5.00"},
        {"####0.00;; ", 0.004, " "},
        {"0.00;(0.00);zero", -0.001, "zero"},
        {"0.00;(0.00)", -0.001, "0.00"},
        {"0.000E+00", 1234, "1.234E+03"},
        {"0.000E+00", 0.5, "5.000E-01"},
        {"0.000E+00", 0, "0.000E+00"},
        {"#.###E-0", 1234, "1.234E3"},
        {"#.###E-0", 0.5, "5E-1"},
        {"\"Total: \"0.00", 2.5, "Total: 2.50"},
        {"'#'0", 7, "#7"},
        {"0.00 \"a;b\"", 1, "1.00 a;b"},
        {"", 1234.5, "1234.5"},
        {"0", 1e15, "1000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
}

// At most 15 significant digits are shown, so 0.1 + 0.2 prints 0.3. The output switches to
// scientific below 1E-4 (0.0001 stays but 0.00001 becomes 1E-5) and when the integer part needs
// more than 15 digits. The exponent has no plus sign and no padding.
TEST(FloatToStr, GeneralFormatSwitchesToScientificAtTheEnds) {
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {0, "0"},        {100, "100"},     {1234.5, "1234.5"},     {-0.1, "-0.1"},
        {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"}, {0.0001, "0.0001"}, {0.00001, "1E-5"},
        {1e20, "1E20"},  {123456789012345.0, "123456789012345"}, {1234567890123456.0, "1.23456789012346E15"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.expected;
}

// A decimal of up to 15 digits shows as itself, whatever its places (a table's
// fields hold up to four, read from integers; more go the exact way), and so
// do the doubles on either side of it, which lie within its 15th digit.
TEST(FloatToStr, ShortDecimalsAndTheirNeighboursShowAsWritten) {
    // wholeDigits is drawn from 0 to 15 - places, so the total never exceeds 15. For example, 3
    // places allows up to 12 whole digits.
    std::mt19937_64 random(71);
    for (int places = 0; places <= 8; ++places)
        for (int trial = 0; trial < 300; ++trial) {
            const int wholeDigits = static_cast<int>(random() % (16 - places));
            std::string whole, fraction;
            for (int d = 0; d < wholeDigits; ++d) whole += static_cast<char>('0' + random() % 10);
            for (int d = 0; d < places; ++d) fraction += static_cast<char>('0' + random() % 10);
            const bool negative = trial % 3 == 0;
            // The expected text strips leading zeros from the whole part and trailing zeros from
            // the fraction, writes "0" for an empty whole part, and keeps the minus unless the
            // result is 0. So "-007.250" expects "-7.25" and "-.000" expects "0".
            const std::string text = (negative ? "-" : "") + whole + "." + fraction;
            // When whole is all zeros, find_first_not_of returns npos, and the min with size
            // erases the whole string.
            whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
            // When fraction is empty or all zeros, npos + 1 wraps to 0 and the erase clears it.
            fraction.erase(fraction.find_last_not_of('0') + 1);
            std::string expected = (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
            if (negative && expected != "0") expected.insert(0, "-");

            const double value = std::strtod(text.c_str(), nullptr);
            EXPECT_EQ(FloatToStr(value), expected) << text;
            // Zero's neighbours are the smallest nonzero doubles, which do not print as 0, so zero
            // is skipped.
            if (value == 0) continue;
            EXPECT_EQ(FloatToStr(std::nextafter(value, HUGE_VAL)), expected) << text << " and above";
            EXPECT_EQ(FloatToStr(std::nextafter(value, -HUGE_VAL)), expected) << text << " and below";
        }
}

// Digits come from the exact binary value, rounded half away from zero:
// 2.675 is stored just below it and 0.125 exactly.
TEST(FloatToDecimal, RoundsTheExactValueToThePrecision) {
    // Digits holds the significant digits without trailing zeros. Exponent places the decimal
    // point before the first digit, so "1255" with 3 means 125.5, and "1" with -2 means 0.001.
    // Rounding 9.9999999999999999e22 to 15 digits carries all the way to "1" with exponent 24.
    // 1234567890123456 has 16 digits, and its last "56" rounds to "6".
    struct Case {
        double value;
        int precision;
        const char* digits;
        int exponent;
    } cases[] = {
        {125.5, 15, "1255", 3},  {-0.001, 15, "1", -2},     {0.1 + 0.2, 15, "3", 0},
        {2.675, 3, "267", 1},    {1.005, 3, "1", 1},        {0.125, 2, "13", 0},
        {1.0 / 3, 15, "333333333333333", 0},                {9.9999999999999999e22, 15, "1", 24},
        {123456789012345.0, 15, "123456789012345", 15},     {1234567890123456.0, 15, "123456789012346", 16},
    };
    for (const Case& c : cases) {
        const TFloatRec r = FloatToDecimal(c.value, c.precision);
        EXPECT_EQ(r.Digits, c.digits) << c.value;
        EXPECT_EQ(r.Exponent, c.exponent) << c.value;
        EXPECT_EQ(r.Negative, c.value < 0) << c.value;
    }
}

TEST(FloatToStrF, EachFloatFormat) {
    // ffFixed switches to scientific once the integer part exceeds the precision (1e20 at 15 gives
    // "1E20"), and infinity prints "INF". ffExponent with precision 5 and 2 digits gives
    // "1.2345E+03".
    EXPECT_EQ(FloatToStrF(1234.5, ffFixed, 15, 2), "1234.50");
    EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 1), "1,234.5");
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2), "($1,234.50)");
    EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 5, 2), "1.2345E+03");
    EXPECT_EQ(FloatToStrF(0.5, ffGeneral, 15, 0), "0.5");
    EXPECT_EQ(FloatToStrF(1e20, ffFixed, 15, 2), "1E20");
    EXPECT_EQ(FloatToStrF(1.0 / 0.0, ffFixed, 15, 2), "INF");
}

TEST(Conversions, IntegersAndTheirErrorText) {
    struct Good {
        const char* text;
        int value;
    } good[] = {{"42", 42},   {"  -7", -7},       {"+5", 5},          {"$FF", 255},
                {"0x1f", 31}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"$FFFFFFFF", -1}};
    // Leading blanks, a sign, $ and 0x hex, and the full 32-bit range are all accepted.
    // "$FFFFFFFF" wraps to -1.
    for (const Good& g : good) EXPECT_EQ(StrToInt(g.text), g.value) << g.text;

    // Trailing blanks, fractions, exponents, bare signs or prefixes, and values one past either
    // limit all fail. StrToIntDef returns the default for exactly the same inputs.
    const char* bad[] = {"", "-", "1.5", "12a", "42 ", "2147483648", "-2147483649", "$", "1e3"};
    for (const char* text : bad) {
        EXPECT_EQ(convertErrorText([&] { StrToInt(text); }), std::string("'") + text + "' is not a valid integer value");
        EXPECT_EQ(StrToIntDef(text, -99), -99) << text;
    }
    EXPECT_EQ(IntToStr(-1234567890123LL), "-1234567890123");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    // The requested width is only a minimum, so -1 still shows all eight digits of its 32-bit
    // pattern.
    EXPECT_EQ(IntToHex(-1, 4), "FFFFFFFF");
    EXPECT_EQ(IntToHex(uint16_t{0xABC}, 0), "ABC");
}

TEST(Conversions, FloatsAndTheirErrorText) {
    struct Good {
        const char* text;
        double value;
    } good[] = {{"1.5", 1.5}, {" -2.25 ", -2.25}, {"1e3", 1000}, {"1.5E-2", 0.015}, {".5", 0.5}, {"5.", 5}, {"+0", 0}};
    // Blanks on both sides are trimmed, and a leading or trailing dot or an exponent is accepted.
    for (const Good& g : good) EXPECT_DOUBLE_EQ(StrToFloat(g.text), g.value) << g.text;

    // A comma fails under the default dot separator, as do "inf", "nan" and "1e999", which
    // overflows.
    const char* bad[] = {"", "  ", "1.2.3", "abc", "1,5", "1e", "-", ".", "1 2", "inf", "nan", "1e999"};
    for (const char* text : bad)
        EXPECT_EQ(convertErrorText([&] { StrToFloat(text); }),
                  std::string("'") + text + "' is not a valid floating point value");
}

// Short decimals take a quicker road than strtod; both must give the same
// double to the last bit, on either side of the 15-digit boundary.
TEST(Conversions, DecimalsReadExactlyAsTheCLibraryReadsThem) {
    std::mt19937_64 random(58);
    // Each trial takes 1 to 17 random digits, inserts the dot anywhere (including at either end,
    // as in ".123" or "123."), and adds a minus every third trial. memcmp compares the bits, so -0
    // and 0 count as different.
    for (int digits = 1; digits <= 17; ++digits)
        for (int trial = 0; trial < 400; ++trial) {
            std::string text;
            for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
            text.insert(random() % (text.size() + 1), ".");
            if (trial % 3 == 0) text.insert(0, "-");
            double value = 0;
            ASSERT_TRUE(TryStrToFloat(text, value)) << text;
            const double expected = std::strtod(text.c_str(), nullptr);
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text;
            // As a table stores it, blanks around: the same double, or a
            // refusal past 15 digits (the caller then reads it the long way).
            double stored = 0;
            // TryStoredDecimalToFloat accepts blanks around the text and succeeds only up to 15
            // digits.
            EXPECT_EQ(TryStoredDecimalToFloat("   " + text + " ", stored), digits <= 15) << text;
            if (digits <= 15) {
                EXPECT_EQ(std::memcmp(&stored, &expected, sizeof stored), 0) << text;
            }
        }
    // The variable starts at 1, so a call that left it untouched would fail the sign check.
    double negativeZero = 1;
    ASSERT_TRUE(TryStrToFloat("-0.00", negativeZero));
    EXPECT_TRUE(std::signbit(negativeZero));
}

// UpperCase and LowerCase change only ASCII letters, while AnsiUpperCase also changes bytes above
// 127, as its expected text shows. Pos is 1-based and returns 0 when the pattern is absent or
// empty. QuotedStr doubles any inner quote.
TEST(Strings, TrimCaseAndSearch) {
    EXPECT_EQ(Trim(" \t ab c \r\n"), "ab c");
    EXPECT_EQ(TrimLeft("  ab  "), "ab  ");
    EXPECT_EQ(TrimRight("  ab  "), "  ab");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(UpperCase("abc \xe9"), "ABC \xe9");  // plain upper case leaves accented letters
    EXPECT_EQ(LowerCase("ABC \xc9"), "abc \xc9");
    EXPECT_EQ(AnsiUpperCase("caf\xe9 \x9c\xff"), "CAF\xc9 \x8c\x9f");
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_GT(CompareText("abcd", "ABC"), 0);
    EXPECT_EQ(CompareText("Smith", "SMITH"), 0);
    EXPECT_TRUE(SameText("Sales Tax", "sales tax"));
    EXPECT_FALSE(SameText("Sales", "Sale"));
    EXPECT_EQ(Pos("lo", "hello"), 4);
    EXPECT_EQ(Pos("h", "hello"), 1);
    EXPECT_EQ(Pos("x", "hello"), 0);
    EXPECT_EQ(Pos("", "hello"), 0);
    EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
    EXPECT_EQ(QuotedStr(""), "''");
}

// Without rfReplaceAll only the first match is replaced. Matches do not overlap, and scanning
// resumes after the inserted text. So "aaa" with aa to b gives "ba", and a to aa doubles each a
// without looping. An empty pattern leaves the text unchanged.
TEST(Strings, StringReplaceFlags) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        TReplaceFlags flags;
        const char* expected;
    } cases[] = {
        {"a-b-c", "-", "+", 0, "a+b-c"},
        {"a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
        {"Abc abc", "abc", "x", rfReplaceAll, "Abc x"},
        {"Abc abc", "ABC", "x", rfReplaceAll | rfIgnoreCase, "x x"},
        {"aaa", "aa", "b", rfReplaceAll, "ba"},
        {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"},
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"abc", "z", "x", rfReplaceAll, "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(StringReplace(c.text, c.from, c.to, c.flags), c.expected) << c.text;
}

}  // namespace
