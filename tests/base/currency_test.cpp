/*
 * Exercises a fixed-point currency type whose Raw value counts ten-thousandths in a signed 64-bit
 * integer, with its text conversions and the typed-number reader. Each case is traced by hand.
 * Arithmetic and parsing both round to the nearest ten-thousandth, but arithmetic sends halves
 * away from zero while StrToCurr sends them to the even neighbour. Overflow, NaN, division by zero
 * and bad text each raise their own exception type, and the messages are pinned as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/Currency.h"
#include "base/NumberText.h"
#include "base/Exceptions.h"

namespace {

// Builds a value straight from its count of ten-thousandths, so raw(12345) is 1.2345.
Currency raw(int64_t r) { return Currency::FromRaw(r); }

TEST(Currency, ArithmeticIsExactAndRoundsHalvesAwayFromZero) {
    struct Case {
        Currency result;
        int64_t expectedRaw;
        const char* what;
    } cases[] = {
        {raw(12345) + raw(1), 12346, "sum"},
        {raw(1) - raw(12345), -12344, "difference"},
        {-raw(5), -5, "negation"},
        {Currency(3) * Currency(2.5), 75000, "product"},
        {raw(1) * Currency(0.5), 1, "0.0001 x 0.5 rounds up"},
        {raw(-1) * Currency(0.5), -1, "-0.0001 x 0.5 rounds away from zero"},
        {raw(3) * Currency(0.5), 2, "0.0003 x 0.5"},
        {raw(1) * Currency(0.4999), 0, "below the half"},
        {Currency(1) / Currency(3), 3333, "one third"},
        {Currency(2) / Currency(3), 6667, "two thirds"},
        {Currency(-2) / Currency(3), -6667, "minus two thirds"},
        {Currency(2) / Currency(-3), -6667, "divided by a negative"},
        {raw(1) / Currency(2), 1, "0.0001 / 2"},
        {Currency(10) * 3, 300000, "times an integer"},
        {Currency(10) / 4, 25000, "by an integer"},
    };
    // Products and quotients are rounded once from the exact result: 3 x 2.5 is 30000 x 25000 /
    // 10000 = 75000, and 2 / 3 is 6666.67 ten-thousandths, which becomes 6667.
    for (const Case& c : cases) EXPECT_EQ(c.result.Raw(), c.expectedRaw) << c.what;

    Currency sum;
    for (int i = 0; i < 10; ++i) sum += Currency(0.1);
    EXPECT_EQ(sum, Currency(1));  // no binary drift
}

TEST(Currency, ConversionFromDoubleRoundsToTenThousandths) {
    EXPECT_EQ(Currency(19.99).Raw(), 199900);
    EXPECT_EQ(Currency(0.1 + 0.2).Raw(), 3000);
    EXPECT_EQ(Currency(-2.675).Raw(), -26750);
    EXPECT_EQ(Currency(10.00 * 0.0825).Raw(), 8250);
    EXPECT_EQ(Currency(1.23456).Raw(), 12346);
    EXPECT_DOUBLE_EQ(raw(12345).ToDouble(), 1.2345);
    // A floating-point factor gives a floating-point result, as in the class
    // library; storing it rounds.
    double tax = Currency(10) * 0.0825;
    EXPECT_DOUBLE_EQ(tax, 0.825);
}

TEST(Currency, OutOfRangeAndDivisionByZeroRaise) {
    // The largest value is INT64_MAX ten-thousandths, about 9.22e14, so 1e15 overflows. The
    // integer 1e15 overflows too, because scaling it by 10000 gives 1e19, beyond INT64_MAX.
    EXPECT_THROW(Currency(1e15), EOverflow);
    EXPECT_THROW(Currency(std::numeric_limits<double>::infinity()), EOverflow);
    EXPECT_THROW(Currency(std::nan("")), EInvalidOp);
    EXPECT_THROW(Currency(int64_t{1000000000000000}), EOverflow);
    EXPECT_THROW(raw(INT64_MAX) + raw(1), EOverflow);
    EXPECT_THROW(raw(INT64_MIN) - raw(1), EOverflow);
    EXPECT_THROW(-raw(INT64_MIN), EOverflow);
    EXPECT_THROW(Currency(1000000000) * Currency(1000000), EOverflow);
    try {
        Currency(1) / Currency(0);
        ADD_FAILURE() << "no exception";
    } catch (const EZeroDivide& e) {
        EXPECT_EQ(e.Message(), "Floating point division by zero");
    }
}

TEST(Currency, Comparisons) {
    EXPECT_LT(Currency(1), Currency(1.5));
    EXPECT_GT(raw(-1), Currency(-1));
    EXPECT_EQ(Currency(2.5), raw(25000));
    EXPECT_NE(raw(1), raw(2));
    EXPECT_TRUE(raw(1) > 0);
    EXPECT_TRUE(raw(-1) < 0);
}

TEST(Currency, TextInAndOut) {
    struct Out {
        Currency value;
        const char* text;
    } outs[] = {{Currency(1234.5), "1234.5"}, {raw(-1), "-0.0001"}, {Currency(0), "0"}, {Currency(100), "100"},
                {raw(INT64_MAX), "922337203685477.5807"}};
    // CurrToStr drops trailing zeros and prints no thousands separators, and INT64_MAX comes out
    // digit for digit.
    for (const Out& o : outs) EXPECT_EQ(CurrToStr(o.value), o.text);

    struct In {
        const char* text;
        int64_t raw;
    } ins[] = {
        {"12", 120000},       {" -1.5 ", -15000}, {"0.05", 500},  {"1e2", 1000000},
        {"1.23455", 12346},   // a half goes to the even neighbour
        {"1.23445", 12344},   {"1.234451", 12345}, {"0.00015", 2}, {"-0.00005", 0},
        {"922337203685477.5807", INT64_MAX},
    };
    // StrToCurr trims spaces and accepts an exponent; half-to-even sends 0.00015 up to 2 and
    // -0.00005 to 0, where the arithmetic above would give -1 for a negative half.
    for (const In& i : ins) EXPECT_EQ(StrToCurr(i.text).Raw(), i.raw) << i.text;

    // Each text fails both ways, TryStrToCurr returning false and StrToCurr raising EConvertError
    // that quotes it; the fifth is one ten-thousandth past the maximum.
    const char* bad[] = {"", "abc", "1.2.3", "1,5", "922337203685477.5808", "1e"};
    for (const char* text : bad) {
        Currency c;
        EXPECT_FALSE(TryStrToCurr(text, c)) << text;
        try {
            StrToCurr(text);
            ADD_FAILURE() << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid floating point value");
        }
    }
}

TEST(Currency, FormatCurrUsesTheExactDigits) {
    // 12345650 is 1234.5650, so the half rounds up to .57, and the negative mirror rounds away
    // from zero to -1,234.57.
    EXPECT_EQ(FormatCurr("#,##0.00", raw(12345650)), "1,234.57");
    EXPECT_EQ(FormatCurr("#,##0.00", raw(-12345650)), "-1,234.57");
    EXPECT_EQ(FormatCurr("0.00;(0.00)", raw(-50)), "(0.01)");
    // -0.0049 rounds to 0.00, so the third, zero section is chosen over the negative one; the
    // section is picked after rounding, as the row above (-0.0050 shown as 0.01) also relies on.
    EXPECT_EQ(FormatCurr("0.00;(0.00);nil", raw(-49)), "nil");
    EXPECT_EQ(FormatCurr("$#,##0.0000", raw(INT64_MAX)), "$922,337,203,685,477.5807");
}

}  // namespace

namespace {

TEST(Currency, NumbersTypedAsTextTakeWholeThousandsGroupsOneDecimalPointAndNoFinerThanAsked) {
    struct Case {
        const char* text;
        const char* plain;  // nullptr: not a number
        int width;          // with two decimals
    } cases[] = {
        {"1,234.56", "1234.56", 7},  {"-1,234,567.5", "-1234567.5", 11}, {" 5 ", "5", 4},
        {"$12.30", "12.3", 5},       {"-$0.05", "-0.05", 5},             {"+7", "7", 4},
        {".5", "0.5", 4},            {"12.500", "12.5", 5},  // trailing zeros are no finer
        {"007", "7", 4},             {"-0", "0", 4},                     {"-0.00", "0", 4},
        {"12,34", nullptr, 0},       {"1,2,3", nullptr, 0},              {"1234,567", nullptr, 0},
        {",123", nullptr, 0},        {"1,234,56", nullptr, 0},           {"1.234,56", nullptr, 0},
        {"1e9", nullptr, 0},         {"1E3", nullptr, 0},                {"-0.005", nullptr, 0},
        {"12.345", nullptr, 0},      {"", nullptr, 0},                   {"abc", nullptr, 0},
        {"1.2.3", nullptr, 0},       {"-", nullptr, 0},                  {"5-", nullptr, 0},
        {".", nullptr, 0},
    };
    // Thousands separators must split whole groups of three after a first group of one to three
    // digits, so 12,34 and 1234,567 fail; exponents and nonzero digits past the second decimal, as
    // in -0.005, are refused too.
    for (const Case& c : cases) {
        TTypedNumber number;
        number.Whole = "untouched";
        // On refusal Whole must still read "untouched", so a failed read writes nothing into
        // number.
        ASSERT_EQ(readTypedNumber(c.text, 2, number), c.plain != nullptr) << c.text;
        if (!c.plain) {
            EXPECT_EQ(number.Whole, "untouched") << c.text;
            continue;
        }
        EXPECT_EQ(number.Plain(), c.plain) << c.text;
        // WrittenWidth(2) is the length of Plain padded to two decimals, sign included: -1234567.5
        // becomes -1234567.50, 11 characters, and 5 becomes 5.00, 4.
        EXPECT_EQ(number.WrittenWidth(2), c.width) << c.text;
    }
}

}  // namespace
