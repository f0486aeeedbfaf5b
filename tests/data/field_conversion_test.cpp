// Fields of every type on a real table: the types made for the columns, the
// conversions between them, text for display and editing, and refusals.
#include "DataFixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "base/DateTime.h"
#include "base/SysUtils.h"
#include "data/DataSource.h"

// Fixture giving each test a one-record table with a column of each stored kind, already open; F
// looks fields up on that open table, so it is only meaningful between Open and Close.
class FieldConversion : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // Widths shape later expectations: NAME holds 8 characters, QTY at most 4 digits with no
        // decimals, PRICE 10 characters with 2 decimals.
        MakeTable("kinds.dbf", {{"NAME", "C", 8, 0},
                                {"QTY", "N", 4, 0},
                                {"PRICE", "N", 10, 2},
                                {"SOLD", "D", 8, 0},
                                {"TAXED", "L", 1, 0},
                                {"NOTES", "M", 10, 0}});
        // Only five values are given, so NOTES is left unset and the memo reads as null.
        Fill("kinds.dbf", {{"Frame", "12", "49.95", "20030704", "T"}});
        t = Table("kinds.dbf");
        t->Open();
    }
    TField* F(const char* name) { return t->FieldByName(name); }
    TTable* t = nullptr;
};

// The test expects the right field class for each column, and also checks the reported type.
TEST_F(FieldConversion, EachColumnGetsItsFieldClass) {
    // rightClass holds the dynamic_cast result taken when the array is built, so the loop only
    // reports it under the field's name.
    struct Case {
        const char* field;
        TFieldType type;
        bool rightClass;
    } cases[] = {
        {"NAME", ftString, dynamic_cast<TStringField*>(F("NAME")) != nullptr},
        {"QTY", ftSmallint, dynamic_cast<TSmallintField*>(F("QTY")) != nullptr},
        {"PRICE", ftFloat, dynamic_cast<TFloatField*>(F("PRICE")) != nullptr},
        {"SOLD", ftDate, dynamic_cast<TDateField*>(F("SOLD")) != nullptr},
        {"TAXED", ftBoolean, dynamic_cast<TBooleanField*>(F("TAXED")) != nullptr},
        {"NOTES", ftMemo, dynamic_cast<TMemoField*>(F("NOTES")) != nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(F(c.field)->DataType(), c.type) << c.field;
        EXPECT_TRUE(c.rightClass) << c.field;
    }
    EXPECT_EQ(F("NAME")->Size(), 8);
    EXPECT_EQ(F("NAME")->DisplayWidth(), 8);
    EXPECT_EQ(t->FieldCount(), 6);
    // Index counts from zero in column order, so PRICE, the third column, is 2.
    EXPECT_EQ(F("PRICE")->Index(), 2);
}

TEST_F(FieldConversion, StoredValuesReadAsEveryType) {
    EXPECT_EQ(F("NAME")->AsString(), "Frame");
    EXPECT_EQ(F("QTY")->AsInteger(), 12);
    EXPECT_EQ(F("QTY")->AsFloat(), 12.0);
    // The integer column reads back as "12", with no padding from its width of 4.
    EXPECT_EQ(F("QTY")->AsString(), "12");
    EXPECT_DOUBLE_EQ(F("PRICE")->AsFloat(), 49.95);
    EXPECT_EQ(F("PRICE")->AsCurrency(), Currency(49.95));
    // AsInteger rounds rather than truncates: 49.95 gives 50, not 49.
    EXPECT_EQ(F("PRICE")->AsInteger(), 50);
    // The stored text "20030704" is read as year, month, day.
    EXPECT_EQ(F("SOLD")->AsDateTime(), EncodeDate(2003, 7, 4));
    EXPECT_TRUE(F("TAXED")->AsBoolean());
    EXPECT_EQ(F("TAXED")->AsString(), "True");
    // The memo got no value from Fill, so it is null and reads as an empty string.
    EXPECT_TRUE(F("NOTES")->IsNull());
    EXPECT_EQ(F("NOTES")->AsString(), "");
}

// Closing and reopening makes every read come from the file rather than the edit buffer.
TEST_F(FieldConversion, ValuesWrittenReadBackAfterPost) {
    t->Edit();
    F("NAME")->SetAsString("Lens pair long");  // cut at the width
    // Blanks around the number are accepted and dropped.
    F("QTY")->SetAsString(" -7 ");
    F("PRICE")->SetAsFloat(1234.5);
    F("SOLD")->SetAsDateTime(EncodeDate(1999, 12, 31));
    // A lowercase "f" is taken as false.
    F("TAXED")->SetAsString("f");
    t->Post();
    t->Close();
    t->Open();
    EXPECT_EQ(F("NAME")->AsString(), "Lens pai");
    EXPECT_EQ(F("QTY")->AsInteger(), -7);
    EXPECT_DOUBLE_EQ(F("PRICE")->AsFloat(), 1234.5);
    EXPECT_EQ(F("SOLD")->AsDateTime(), EncodeDate(1999, 12, 31));
    EXPECT_FALSE(F("TAXED")->AsBoolean());
}

// DecimalSeparator is a global, so the guard puts the previous value back when it goes out of
// scope, even if a step throws.
TEST_F(FieldConversion, DecimalCommaOnScreenPointInTheFile) {
    struct CommaSeparator {
        // std::exchange sets the comma and keeps the old separator in one step.
        char saved = std::exchange(DecimalSeparator, ',');
        ~CommaSeparator() { DecimalSeparator = saved; }
    };
    {
        CommaSeparator comma;
        EXPECT_EQ(F("PRICE")->AsString(), "49,95");
        t->Edit();
        F("PRICE")->SetAsString("12,5");
        t->Post();
    }
    // Read here with the separator restored, the value stored under the comma is still 12.5.
    EXPECT_DOUBLE_EQ(F("PRICE")->AsFloat(), 12.5);
    // Makes the table's own work area current so the raw field text can be read; the previous area
    // is selected again afterwards.
    int area = xb_Select(static_cast<int>(t->Handle()));
    // The file keeps a point whatever the screen uses: 12.5 right-aligned in width 10 with 2
    // decimals is 5 blanks and "12.50".
    EXPECT_STREQ(xb_GetString("PRICE"), "     12.50");
    xb_Select(area);
}

// Clears every field but the memo, then posts and checks which ones read back as null.
TEST_F(FieldConversion, ClearMakesTheFieldsNull) {
    t->Edit();
    for (const char* name : {"NAME", "QTY", "PRICE", "SOLD", "TAXED"}) F(name)->Clear();
    // An empty text is a clear, not an error.
    F("QTY")->SetAsString("");
    F("SOLD")->SetAsString("");
    t->Post();
    // Text and date columns come back null and read as empty text.
    for (const char* name : {"NAME", "QTY", "SOLD"}) {
        EXPECT_TRUE(F(name)->IsNull()) << name;
        EXPECT_EQ(F(name)->AsString(), "") << name;
    }
    // A null integer still reads as 0.
    EXPECT_EQ(F("QTY")->AsInteger(), 0);
    // A blank number and a blank logical are stored as zero and false.
    EXPECT_EQ(F("PRICE")->AsFloat(), 0);
    EXPECT_FALSE(F("TAXED")->AsBoolean());
}

// The table stays in edit for the whole test, so the final checks show that each refused text left
// the buffer unchanged.
TEST_F(FieldConversion, BadTextIsRefusedAndTheValueKept) {
    t->Edit();
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    } cases[] = {
        {"QTY", "12a", "QTY takes a whole number like 12, at most 9,999."},
        {"QTY", "10000", "QTY takes a whole number like 12, at most 9,999."},
        {"QTY", "1.5", "QTY takes a whole number like 12, at most 9,999."},
        {"PRICE", "1.2.3", "PRICE takes a number like 1.5, at most 9,999,999.99."},
        {"TAXED", "maybe", "'maybe' is not a valid boolean value for field 'TAXED'"},
    };
    // ADD_FAILURE is reached only when a text was accepted; otherwise the message must match word
    // for word.
    for (const Case& c : cases) {
        try {
            F(c.field)->SetAsString(c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // An impossible date fails with a conversion error rather than a database error.
    EXPECT_THROW(F("SOLD")->SetAsString("13/45/2003"), EConvertError);
    // A logical field cannot be read as a date.
    EXPECT_THROW(F("TAXED")->AsDateTime(), EDatabaseError);
    // After every refusal the buffer still holds the values from the file.
    EXPECT_EQ(F("QTY")->AsInteger(), 12);
    EXPECT_DOUBLE_EQ(F("PRICE")->AsFloat(), 49.95);
    EXPECT_TRUE(F("TAXED")->AsBoolean());
}

// Text is the editing form and DisplayText the display form; each follows its own format once one
// is set.
TEST_F(FieldConversion, TextFollowsFormatsAndEvents) {
    auto* price = static_cast<TFloatField*>(F("PRICE"));
    EXPECT_EQ(price->Text(), "49.95");
    // With only a display format set, Text uses it as well, as the check after the edit shows.
    price->SetDisplayFormat("#,##0.00");
    t->Edit();
    price->SetAsFloat(1234.5);
    EXPECT_EQ(price->DisplayText(), "1,234.50");
    EXPECT_EQ(price->Text(), "1,234.50");
    // Once an edit format is set it governs Text only; DisplayText keeps "#,##0.00".
    price->SetEditFormat("0.0");
    EXPECT_EQ(price->Text(), "1234.5");

    auto* taxed = static_cast<TBooleanField*>(F("TAXED"));
    // The first value stands for true and the second for false; SetText then accepts "n" as false.
    taxed->SetDisplayValues("Yes;No");
    EXPECT_EQ(taxed->DisplayText(), "Yes");
    taxed->SetText("n");
    EXPECT_EQ(taxed->DisplayText(), "No");

    auto* sold = static_cast<TDateField*>(F("SOLD"));
    sold->SetDisplayFormat("yyyy-mm-dd");
    EXPECT_EQ(sold->DisplayText(), "2003-07-04");

    // The display flag is true for DisplayText and false for Text, so only the display form gets
    // the brackets.
    F("NAME")->OnGetText = [](TField* f, std::string& text, bool display) {
        text = display ? "<" + f->AsString() + ">" : f->AsString();
    };
    // The handler replaces the normal store, so "case" is kept as "CASE".
    F("NAME")->OnSetText = [](TField* f, const std::string& text) { f->SetAsString(UpperCase(text)); };
    F("NAME")->SetText("case");
    EXPECT_EQ(F("NAME")->DisplayText(), "<CASE>");
    EXPECT_EQ(F("NAME")->Text(), "CASE");
    // A memo shows the fixed text "(memo)", not its contents.
    EXPECT_EQ(F("NOTES")->DisplayText(), "(memo)");
    // Cancel drops every edit made in this test.
    t->Cancel();
}

// OnChange fires once per write, including Clear; the Cancel that follows adds no entry.
TEST_F(FieldConversion, OnChangeFollowsEveryWrite) {
    std::vector<std::string> changed;
    // A cleared field reads as empty text, so the second entry is "QTY=".
    F("QTY")->OnChange = [&](TField* f) { changed.push_back(f->FieldName() + "=" + f->AsString()); };
    t->Edit();
    F("QTY")->SetAsInteger(3);
    F("QTY")->Clear();
    t->Cancel();
    EXPECT_EQ(changed, (std::vector<std::string>{"QTY=3", "QTY="}));
}

// OnValidate runs after the new value is in place, and a throw from it puts the previous value
// back.
TEST_F(FieldConversion, OnValidateSeesTheNewValueAndMayRefuseIt) {
    F("QTY")->OnValidate = [](TField* f) {
        if (f->AsInteger() < 0) throw EDatabaseError("No negative quantities");
    };
    t->Edit();
    F("QTY")->SetAsInteger(5);
    // The -1 is refused, so QTY keeps 5 from the earlier write.
    EXPECT_THROW(F("QTY")->SetAsInteger(-1), EDatabaseError);
    EXPECT_EQ(F("QTY")->AsInteger(), 5);
    t->Cancel();
}

// Fields created before Open replace the automatic ones, and only they exist once the table is
// open.
TEST_F(FieldConversion, PersistentAndCalculatedFields) {
    // Field definitions are changed only while the table is closed.
    t->Close();
    // Persistent fields: only these exist once opened.
    auto* name = new TStringField(t);
    name->SetFieldName("NAME");
    name->SetDisplayLabel("Frame name");
    name->SetDataSet(t);
    // A currency field over the numeric PRICE column; its display form adds the currency sign.
    auto* price = new TCurrencyField(t);
    price->SetFieldName("PRICE");
    price->SetDataSet(t);
    auto* total = new TFloatField(t);
    total->SetFieldName("DOUBLED");
    // A calculated field has no column; OnCalcFields gives it its value each time the record is
    // computed.
    total->SetCalculated(true);
    total->SetDataSet(t);
    int calcRuns = 0;
    t->OnCalcFields = [&](TDataSet* ds) {
        ++calcRuns;
        // Calculation runs with the dataset in dsCalcFields state.
        EXPECT_EQ(ds->State(), dsCalcFields);
        ds->FieldByName("DOUBLED")->SetAsFloat(ds->FieldByName("PRICE")->AsFloat() * 2);
    };
    t->Open();
    // Two data fields and one calculated field: QTY was not defined, so FindField returns null.
    EXPECT_EQ(t->FieldCount(), 3);
    EXPECT_EQ(t->FindField("QTY"), nullptr);
    EXPECT_EQ(name->DisplayName(), "Frame name");
    EXPECT_EQ(price->DisplayText(), "$49.95");
    // 49.95 * 2 = 99.9.
    EXPECT_DOUBLE_EQ(total->AsFloat(), 99.9);
    EXPECT_GT(calcRuns, 0);

    // Calculations follow edits of the fields they read.
    t->Edit();
    price->SetAsFloat(10);
    // Editing PRICE recomputes DOUBLED at once: 10 * 2 = 20.
    EXPECT_DOUBLE_EQ(total->AsFloat(), 20);
    t->Cancel();
    // Cancel restores 49.95, and the calculated field goes back to 99.9.
    EXPECT_DOUBLE_EQ(total->AsFloat(), 99.9);

    // The persistent fields survive closing; a mismatched type is refused.
    t->Close();
    // The persistent fields stay defined while the table is closed.
    EXPECT_EQ(t->FieldCount(), 3);
    // A date field over the numeric QTY column makes Open fail and leaves the table closed.
    auto* wrong = new TDateField(t);
    wrong->SetFieldName("QTY");
    wrong->SetDataSet(t);
    EXPECT_THROW(t->Open(), EDatabaseError);
    EXPECT_FALSE(t->Active());
    // Deleting the wrong field removes it from the table's fields, so the count is back to 3 and
    // Open succeeds.
    delete wrong;
    EXPECT_EQ(t->FieldCount(), 3);
    t->Open();
    EXPECT_TRUE(t->Active());
}

// A text field is read in place from the record or copied out through the
// engine's reading; both give the same text for any stored bytes.
TEST(StoredText, SeenInPlaceAsTheEngineCopiesIt) {
    using namespace std::string_literals;
    // Samples cover all blanks, trailing blanks, tabs, a zero inside and at the start, a full
    // width with no padding, blanks within longer text, and a control character.
    const std::string stored[] = {
        "        "s,   "Frame   "s,   "Frame"s,       "Frame\t  "s, " \t      "s, "A\0B     "s,
        "\0       "s,  "12345678"s,   "Lo" + std::string(20, ' ') + "x" + std::string(11, ' '),
        "Ends here\x01"s, std::string(40, ' '),
    };
    for (const std::string& bytes : stored) {
        // One byte longer than the stored text, so a terminating zero always fits.
        std::string copied(bytes.size() + 1, '\0');
        // A nonzero result from ReadStoredText is treated as failure and compared as empty text.
        if (TDbiEngine::ReadStoredText(bytes.data(), bytes.size(), copied.data()))
            copied.clear();
        // Cut the copy at its first zero byte, as a C string would end.
        copied.resize(strnlen(copied.data(), copied.size()));
        EXPECT_EQ(TDbiEngine::StoredText(bytes.data(), bytes.size()), copied) << '"' << bytes << '"';
    }
}

// A zero byte ends a stored text wherever it stands: in a short text, in the
// first word or a later one, or in the last, overlapping one.
TEST(StoredText, EndsAtItsFirstZeroByte) {
    // Widths 5, 8, 9, 16, 18 and 30 cut the text short, match it exactly, or leave blank padding
    // (30 gives 12 blanks).
    const std::string text = "SMITH, JOHNATHAN Q";  // 18 characters
    for (size_t width : {5u, 8u, 9u, 16u, 18u, 30u}) {
        std::string stored = text.substr(0, std::min(width, text.size()));
        stored.resize(width, ' ');
        const std::string_view whole = TDbiEngine::StoredText(stored.data(), width);
        // Trailing blanks are trimmed, so for width 30 the view is the 18 characters.
        EXPECT_EQ(whole, text.substr(0, std::min(width, text.size()))) << width;
        for (size_t zero = 0; zero < whole.size(); ++zero) {
            std::string bytes = stored;
            bytes[zero] = '\0';
            // The last character becomes 'Z' unless the zero itself is there, so a correct result
            // can only come from stopping at the zero.
            bytes[whole.size() - 1] = zero + 1 == whole.size() ? '\0' : 'Z';
            // A zero in the last place is trimmed with the blanks before it.
            std::string expected = text.substr(0, zero);
            // For width 8 with the zero at 7, "SMITH, " loses its blank and becomes "SMITH,".
            if (zero + 1 == whole.size()) expected.erase(expected.find_last_not_of(' ') + 1);
            EXPECT_EQ(TDbiEngine::StoredText(bytes.data(), width), expected)
                << "width " << width << ", zero at " << zero;
        }
    }
}

// A number field's text is read in place from the record; it must read as
// the engine's own reading of the field does, whatever another program left
// there, with either decimal separator on screen.
TEST_F(DataTest, NumberTextReadInPlaceAsTheEngineReadsIt) {
    using namespace std::string_literals;
    // Field images of width 20 as another program might leave them: signs, stray points,
    // exponents, commas, overflow stars, all zero bytes and broken numbers.
    const std::string stored[] = {
        "             12.5000"s, "           -12.5    "s, "              0.0000"s, "             -0.0000"s,
        "                    "s, "     .5             "s, "             7.     "s, "********************"s,
        "             +5.2500"s, "            1e3     "s, "          1,5       "s, "          12 34     "s,
        "-                   "s, "  123456789012.3456"s + " ", " 1234567890123.4567 "s, std::string(20, '\0'),
        "12345678901.0000    "s, "  0012              "s, "-                 .0"s, "  1.2.3             "s,
    };
    // One numeric column, 20 wide with 4 decimals, matches the images above.
    MakeTable("nums.dbf", {{"AMT", "N", 20, 4}});
    // One "0" record per sample, so every image has a record to overwrite.
    Fill("nums.dbf", std::vector<std::vector<std::string>>(std::size(stored), {"0"}));
    {
        // Another program's bytes, straight into each record's field.
        std::fstream file(dir.file("nums.dbf"), std::ios::in | std::ios::out | std::ios::binary);
        // The first 12 header bytes hold the header size at bytes 8-9 and the record size at
        // 10-11, low byte first.
        unsigned char head[12];
        file.read(reinterpret_cast<char*>(head), sizeof head);
        const size_t headerSize = head[8] | head[9] << 8, recordSize = head[10] | head[11] << 8;
        for (size_t i = 0; i < std::size(stored); ++i) {
            // The + 1 steps over the record's leading flag byte; AMT is the only field, so it
            // starts right after it.
            file.seekp(static_cast<std::streamoff>(headerSize + i * recordSize + 1));
            file.write(stored[i].data(), static_cast<std::streamsize>(stored[i].size()));
        }
    }
    TTable* t = Table("nums.dbf");
    t->Open();
    TField* amount = t->FieldByName("AMT");
    // Each record is read twice, once with each decimal separator.
    for (char separator : {'.', ','}) {
        const char saved = std::exchange(DecimalSeparator, separator);
        t->First();
        for (const std::string& bytes : stored) {
            // GetData takes the engine's reading of the field.
            double engines = 0;
            // GetData returns false for a blank field, and then the text must be empty.
            const bool blank = !amount->GetData(&engines);
            EXPECT_EQ(amount->AsString(), blank ? "" : FloatToStr(engines)) << '"' << bytes << "\" with " << separator;
            const double value = amount->AsFloat();
            // memcmp compares the bits, so 0.0 and -0.0 must also match the engine's value
            // exactly.
            EXPECT_EQ(std::memcmp(&value, &engines, sizeof value), 0) << '"' << bytes << "\" with " << separator;
            t->Next();
        }
        DecimalSeparator = saved;
    }
    // Eof after the last Next also confirms there is one record per sample.
    EXPECT_TRUE(t->Eof());
}

// A field's place in the record is found again at each open: after another
// workstation remade the table with the field elsewhere and wider, the same
// persistent field reads the new record, in browse and in edit alike.
TEST_F(DataTest, TextFieldFollowsTheTableLayoutAcrossReopen) {
    // NAME starts as the only column, six characters wide.
    MakeTable("layout.dbf", {{"NAME", "C", 6, 0}});
    Fill("layout.dbf", {{"Lens"}});
    TTable* t = Table("layout.dbf");
    auto* name = new TStringField(t);
    name->SetFieldName("NAME");
    name->SetDataSet(t);
    t->Open();
    EXPECT_EQ(name->Text(), "Lens");
    t->Close();
    // A closed table gives the persistent field empty text.
    EXPECT_EQ(name->Text(), "");

    // The file is replaced with NAME second and 14 wide while the field object stays defined.
    std::remove(dir.file("layout.dbf").c_str());
    MakeTable("layout.dbf", {{"CODE", "C", 9, 0}, {"NAME", "C", 14, 0}});
    Fill("layout.dbf", {{"K-1", "Bifocal frame"}});
    t->Open();
    // Reopening finds NAME at its new place and width: "Bifocal frame" is 13 characters, more than
    // the old width of 6.
    EXPECT_EQ(name->Text(), "Bifocal frame");
    t->Edit();
    EXPECT_EQ(name->Text(), "Bifocal frame");
    name->SetAsString("Reading glass");
    EXPECT_EQ(name->Text(), "Reading glass");
    t->Post();
    EXPECT_EQ(name->Text(), "Reading glass");
}
