// Field values between the record buffer's xBase text and native values.
#include <cmath>

#include "GlueFixture.h"
#include "base/DateTime.h"
#include "base/SysUtils.h"

namespace {

// Fixture with six fields, numbered from 1: NAME (character, 6), SMALL (numeric, 4, no decimals),
// AMOUNT (numeric, 8, 2 decimals), BORN (date), PAID (logical) and TAIL (character, 3).
class FieldTest : public GlueTest {
protected:
    void SetUp() override {
        GlueTest::SetUp();
        MakeTable("VALUES.DBF", {{"NAME", "C", 6, 0},
                                 {"SMALL", "N", 4, 0},
                                 {"AMOUNT", "N", 8, 2},
                                 {"BORN", "D", 8, 0},
                                 {"PAID", "L", 1, 0},
                                 {"TAIL", "C", 3, 0}});
        cursor = Open("VALUES.DBF");
        // InitRecord blanks the buffer. "end" in the last field is a sentinel: tests read it back
        // to show that a write to an earlier field did not run past its width.
        rec = Buffer(cursor);
        ASSERT_EQ(glue.InitRecord(cursor, rec.data()), DBIERR_NONE);
        PutText(6, "end");
    }
    void TearDown() override {
        DecimalSeparator = '.';
        GlueTest::TearDown();
    }
    // PutText passes the text pointer itself. Put passes the address of a local copy, so the T
    // chosen at the call must be the native type the field takes here: int16_t for SMALL and PAID,
    // double for AMOUNT and int32_t for BORN.
    DBIResult PutText(uint16_t field, const char* text) { return glue.PutField(cursor, field, rec.data(), text); }
    template <typename T>
    DBIResult Put(uint16_t field, T value) {
        return glue.PutField(cursor, field, rec.data(), &value);
    }
    template <typename T>
    T Get(uint16_t field, bool& blank) {
        T value{};
        EXPECT_EQ(glue.GetField(cursor, field, rec.data(), &value, blank), DBIERR_NONE);
        return value;
    }
    // Writes raw stored text at the field's offset without going through PutField. Exactly Width
    // bytes are copied, so text must be at least that long.
    void SetStored(uint16_t field, const std::string& text) {
        const TGlueField* f = glue.OpenWorkArea(cursor)->Field(field);
        std::memcpy(rec.data() + f->Offset, text.data(), static_cast<size_t>(f->Width));
    }
    // Turns a calendar date into the day number that the date field takes and gives back, by
    // shifting EncodeDate's result by DateDelta.
    static int32_t Days(int y, int m, int d) { return static_cast<int32_t>(EncodeDate(y, m, d)) + DateDelta; }

    hDBICur cursor = 0;
    std::vector<uint8_t> rec;
};

// One byte, a blank here, comes before the first field, so NAME starts at offset 1. Its five
// letters are padded with a blank to the width of 6.
TEST_F(FieldTest, RecordBufferIsTheXbaseRecord) {
    PutText(1, "Smith");
    EXPECT_EQ(rec[0], ' ');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec.data()) + 1, 6), "Smith ");
    EXPECT_EQ(Stored(cursor, rec, 6), "end");
}

// Each pass first restores known text in fields 1 to 3, so a refused write can be checked against
// the whole buffer, byte for byte.
TEST_F(FieldTest, NumbersThatDoNotFitAreRefusedAndTouchNothing) {
    struct Case {
        uint16_t field;
        double value;  // written as int16 for field 2, as double for field 3
        DBIResult status;
        const char* stored;
    } cases[] = {
        {2, 9999, DBIERR_NONE, "9999"},
        {2, -999, DBIERR_NONE, "-999"},
        {2, 12345, DBIERR_FLDTOOWIDE, nullptr},
        {2, -1000, DBIERR_FLDTOOWIDE, nullptr},
        {3, 12.5, DBIERR_NONE, "   12.50"},
        {3, -0.5, DBIERR_NONE, "   -0.50"},
        {3, 0.07, DBIERR_NONE, "    0.07"},
        {3, 99999.99, DBIERR_NONE, "99999.99"},
        {3, -9999.99, DBIERR_NONE, "-9999.99"},
        {3, 654321.79, DBIERR_NONE, "654321.8"},
        {3, 1.005, DBIERR_NONE, "    1.01"},  // a half cent goes up, though the double is below it
        {3, 0, DBIERR_NONE, "    0.00"},
        {3, 654321.789, DBIERR_NONE, "654321.8"},   // a decimal given up to fit
        {3, 12345678.4, DBIERR_NONE, "12345678"},   // all decimals given up
        {3, -12345678.0, DBIERR_FLDTOOWIDE, nullptr},
        {3, 1234567890.0, DBIERR_FLDTOOWIDE, nullptr},
        {3, NAN, DBIERR_FLDTOOWIDE, nullptr},
    };
    // AMOUNT holds 8 characters. 654321.79 would need 9 as "654321.79", so it drops to one
    // decimal, "654321.8". 12345678.4 fits only with no decimals. -12345678 needs 9 characters
    // even without decimals, so it is refused.
    for (const Case& c : cases) {
        PutText(1, "Smith");
        SetStored(2, "  77");
        SetStored(3, "    1.00");
        std::vector<uint8_t> before = rec;
        // SMALL takes an int16_t. 12345 fits that type but needs 5 characters in a 4-wide field.
        // -1000 also needs 5 because of its sign.
        DBIResult status = c.field == 2 ? Put<int16_t>(2, static_cast<int16_t>(c.value)) : Put<double>(3, c.value);
        EXPECT_EQ(status, c.status) << c.value;
        if (c.stored)
            EXPECT_EQ(Stored(cursor, rec, c.field), c.stored) << c.value;
        else
            EXPECT_EQ(rec, before) << c.value;
    }
}

// Whole cents are written from integers: the text must be the float
// formatting's, for every cent of the field's range and for values a little
// off a cent.
TEST_F(FieldTest, WholeCentsAreWrittenAsTheFloatFormattingWritesThem) {
    // A step of 37 samples every size from -9999.99 to 99999.99, the smallest and largest values
    // that 8 characters with 2 decimals can hold.
    for (int64_t cents = -999999; cents <= 9999999; cents += 37) {
        // Each nudge is under half a cent, so every value must still format to its own cent.
        for (double nudge : {0.0, 1e-9, -1e-9, 0.004}) {
            const double value = static_cast<double>(cents) / 100 + nudge;
            ASSERT_EQ(Put<double>(3, value), DBIERR_NONE) << value;
            std::string expected = FloatToStrF(value, ffFixed, 8, 2);
            // FloatToStrF gives unpadded text, while stored numbers are right-aligned, so blanks
            // are added in front up to the width of 8.
            expected.insert(0, 8 - expected.size(), ' ');
            ASSERT_EQ(Stored(cursor, rec, 3), expected) << value;
        }
    }
}

// The same for other counts of decimals, with leading zeros in the fraction
// and values below one unit of the integer part.
TEST_F(FieldTest, WholeUnitsOfAnyDecimalsAreWrittenAsTheFloatFormattingWritesThem) {
    // The widths and decimals here are 12 and 0, 6 and 1, and 12 and 4, matching the Scale rows
    // below.
    MakeTable("SCALES.DBF", {{"WHOLE", "N", 12, 0}, {"TENTHS", "N", 6, 1}, {"RATE", "N", 12, 4}});
    const hDBICur scales = Open("SCALES.DBF");
    std::vector<uint8_t> record = Buffer(scales);
    ASSERT_EQ(glue.InitRecord(scales, record.data()), DBIERR_NONE);
    struct Scale {
        uint16_t field;
        int width, decimals;
    };
    for (const Scale& scale : {Scale{1, 12, 0}, Scale{2, 6, 1}, Scale{3, 12, 4}}) {
        for (double value : {0.0001, -0.0105, 0.5, -7.0, 20.03, 1234.5678, -99999.9, 123456789.0}) {
            std::string expected = FloatToStrF(value, ffFixed, scale.width, scale.decimals);
            // For example, 123456789.0 with one decimal is "123456789.0", 11 characters. That is
            // more than TENTHS' 6, so it is not checked there.
            if (static_cast<int>(expected.size()) > scale.width)
                continue;  // written with fewer decimals to fit: not the case here
            expected.insert(0, static_cast<size_t>(scale.width) - expected.size(), ' ');
            ASSERT_EQ(glue.PutField(scales, scale.field, record.data(), &value), DBIERR_NONE) << value;
            EXPECT_EQ(Stored(scales, record, scale.field), expected) << value << " in field " << scale.field;
        }
    }
}

// Text past the width is dropped, and the TAIL sentinel shows the next field is untouched. Reading
// back drops trailing blanks, so "Al " reads as "Al".
TEST_F(FieldTest, TextIsCutAtTheFieldWidth) {
    PutText(1, "Montgomery");
    EXPECT_EQ(Stored(cursor, rec, 1), "Montgo");
    EXPECT_EQ(Stored(cursor, rec, 6), "end");
    EXPECT_EQ(StringField(cursor, rec, 1), "Montgo");
    PutText(1, "Al ");
    EXPECT_EQ(StringField(cursor, rec, 1), "Al");
}

TEST_F(FieldTest, StoredTextReadsAsNativeValues) {
    struct Case {
        uint16_t field;
        const char* stored;
        bool blank;
        double value;
    } cases[] = {
        {2, "  42", false, 42},     {2, "    ", true, 0},      {2, "4x2 ", true, 0},
        {3, "   12.50", false, 12.5}, {3, "        ", true, 0}, {3, "  1.2.3", true, 0},
        {5, "T", false, 1},         {5, "Y", false, 0},        {5, "t", false, 0}, {5, " ", true, 0},
    };
    for (const Case& c : cases) {
        // The stored text is padded with blanks and cut to the field's width: 4 for SMALL, 8 for
        // AMOUNT, 1 for PAID.
        SetStored(c.field, std::string(c.stored).append(8, ' ').substr(0, c.field == 2 ? 4 : c.field == 3 ? 8 : 1));
        bool blank = false;
        // PAID is read as an int16_t. Only an upper-case "T" reads as 1. "Y" and "t" read as 0
        // without being blank, and text that does not parse as a number reads as blank.
        double value = c.field == 3 ? Get<double>(3, blank) : Get<int16_t>(c.field, blank);
        EXPECT_EQ(blank, c.blank) << c.stored;
        if (!c.blank) {
            EXPECT_EQ(value, c.value) << c.stored;
        }
    }
}

// Stored numbers keep '.' whatever DecimalSeparator says, both when read and when written.
// TearDown puts the separator back to '.' for the next test.
TEST_F(FieldTest, DecimalSeparatorOfTheUserIsNeverStored) {
    DecimalSeparator = ',';
    SetStored(3, "   12.50");
    bool blank = true;
    EXPECT_EQ(Get<double>(3, blank), 12.5);
    EXPECT_FALSE(blank);
    ASSERT_EQ(Put<double>(3, 7.25), DBIERR_NONE);
    EXPECT_EQ(Stored(cursor, rec, 3), "    7.25");
}

TEST_F(FieldTest, DatesAndBlanks) {
    ASSERT_EQ(Put<int32_t>(4, Days(2003, 2, 1)), DBIERR_NONE);
    EXPECT_EQ(Stored(cursor, rec, 4), "20030201");
    bool blank = true;
    EXPECT_EQ(Get<int32_t>(4, blank), Days(2003, 2, 1));
    EXPECT_FALSE(blank);

    // A null value blanks a date field. Reading a blank date sets blank and leaves the destination
    // as it was.
    ASSERT_EQ(glue.PutField(cursor, 4, rec.data(), nullptr), DBIERR_NONE);
    EXPECT_EQ(Stored(cursor, rec, 4), "        ");
    int32_t untouched = 12345;
    ASSERT_EQ(glue.GetField(cursor, 4, rec.data(), &untouched, blank), DBIERR_NONE);
    EXPECT_TRUE(blank);
    EXPECT_EQ(untouched, 12345);

    SetStored(4, "20031345");  // no such day: no value
    Get<int32_t>(4, blank);
    EXPECT_TRUE(blank);

    // Blank values of the other kinds.
    glue.PutField(cursor, 5, rec.data(), nullptr);
    // A blank write differs by field type: a logical field becomes "F", a numeric field without
    // decimals becomes blanks, and one with decimals becomes a formatted zero.
    EXPECT_EQ(Stored(cursor, rec, 5), "F");
    glue.PutField(cursor, 2, rec.data(), nullptr);
    EXPECT_EQ(Stored(cursor, rec, 2), "    ");
    glue.PutField(cursor, 3, rec.data(), nullptr);
    EXPECT_EQ(Stored(cursor, rec, 3), "    0.00");
}

// With century 1 the year is stored as given. With century 0 only the last two digits count,
// placed in the hundred years starting at the epoch. For epoch 1950, 1949 gives 49, which becomes
// 2049, and 2051 gives 51, which becomes 1951.
TEST_F(FieldTest, TwoDigitYearsMoveIntoTheEpochWindow) {
    struct Case {
        int century, epoch, year;
        const char* stored;
    } cases[] = {
        {1, 1950, 1949, "19490501"}, {0, 1900, 1949, "19490501"}, {0, 1950, 1949, "20490501"},
        {0, 1950, 2050, "20500501"}, {0, 1950, 2051, "19510501"},
    };
    for (const Case& c : cases) {
        xb_SetCentury(c.century);
        xb_SetEpoch(c.epoch);
        ASSERT_EQ(Put<int32_t>(4, Days(c.year, 5, 1)), DBIERR_NONE);
        EXPECT_EQ(Stored(cursor, rec, 4), c.stored) << c.century << " " << c.epoch << " " << c.year;
        EXPECT_EQ(xb_SetEpoch(c.epoch), c.epoch);  // the probe put the epoch back
        EXPECT_EQ(xb_SetCentury(c.century), c.century);  // and the century
    }
}

// Any nonzero value, including -1, writes "T". Zero writes "F".
TEST_F(FieldTest, BooleansWriteTrueAndFalse) {
    for (int16_t value : {1, 0, -1}) {
        ASSERT_EQ(Put<int16_t>(5, value), DBIERR_NONE);
        EXPECT_EQ(Stored(cursor, rec, 5), value ? "T" : "F") << value;
    }
}

}  // namespace
