// Index tags of a work area: seeks per key type, scopes, unique and
// conditional tags, and every write path keeping every tag right.
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "IndexSupport.h"
#include "support/FileBytes.h"
#include "os/FileIo.h"
#include "os/Paths.h"
#include "xbengine/NsxFile.h"

namespace {



// Six people:   name       amt    day       kind
//            1  Baker      12     20030105  A
//            2  adams      -3     20021231  B
//            3  Bakerson   12.5   20030105  A
//            4  Carter     100    20030210  C
//            5  Baker      5      (blank)   B
//            6  Abel       12     20030301  A
class IndexTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        xb_SetExact(XB_OFF);
        xb_SetSoftSeek(XB_OFF);
        xb_SetGaugeHook(nullptr);
        table = dir.file("people.dbf");
        ASSERT_EQ(CreateTable(table, {{"NAME", "C", 10, 0},
                                      {"AMT", "N", 8, 2},
                                      {"DAY", "D", 8, 0},
                                      {"KIND", "C", 1, 0}}), "");
        ASSERT_GT(xb_Use(table.c_str(), "", XB_EXCLUSIVE, XB_DRIVER_NSX), 0);
        const char* rows[][4] = {{"Baker", "12", "20030105", "A"},   {"adams", "-3", "20021231", "B"},
                                 {"Bakerson", "12.5", "20030105", "A"}, {"Carter", "100", "20030210", "C"},
                                 {"Baker", "5", "", "B"},             {"Abel", "12", "20030301", "A"}};
        for (auto& row : rows)
            ASSERT_TRUE(AppendValues({{"NAME", row[0]}, {"AMT", row[1]}, {"DAY", row[2]}, {"KIND", row[3]}}));
        ASSERT_EQ(xb_IndexTag("", "NAME", "upper(name)", XB_INDEX_PLAIN, XB_ASCENDING, ""), 1);
        ASSERT_EQ(xb_IndexTag("", "AMT", "amt", XB_INDEX_PLAIN, XB_ASCENDING, ""), 2);
        ASSERT_EQ(xb_IndexTag("", "DAY", "day", XB_INDEX_PLAIN, XB_ASCENDING, ""), 3);
        ASSERT_EQ(xb_IndexTag("", "RNAME", "upper(name)", XB_INDEX_PLAIN, XB_DESCENDING, ""), 4);
    }
    void TearDown() override {
        xb_SetExact(XB_OFF);
        xb_SetSoftSeek(XB_OFF);
        xb_SetGaugeHook(nullptr);
        StorageTest::TearDown();
    }
    void UseTag(const char* tag) { xb_SetOrder(xb_TagArea(tag)); }

    std::string table;
};

TEST_F(IndexTest, TagsListTheirRecordsInKeyOrderBothWays) {
    struct Case {
        const char* tag;
        Recs expected;
    };
    const Case cases[] = {
        {"NAME", {6, 2, 1, 5, 3, 4}},
        {"AMT", {2, 5, 1, 6, 3, 4}},
        {"DAY", {5, 2, 1, 3, 4, 6}},
        {"RNAME", {4, 3, 1, 5, 2, 6}},  // descending, ties still by record number
    };
    for (const Case& c : cases) {
        UseTag(c.tag);
        EXPECT_EQ(Walk(), c.expected) << c.tag;
        EXPECT_EQ(WalkBack(), c.expected) << c.tag;
        EXPECT_EQ(xb_Count(), 6) << c.tag;
        xb_Go(c.expected[2]);
        EXPECT_EQ(xb_OrderRecNo(), 3) << c.tag;
    }
}

TEST_F(IndexTest, SeeksFollowExactSoftSeekAndTheKeyType) {
    struct Case {
        const char* tag;
        bool exact, soft;
        const char* text;
        bool found;
        int recNo;  // 0: end of file
    };
    const Case cases[] = {
        {"NAME", false, false, "BAK", true, 1},
        {"NAME", false, false, "BAKER", true, 1},
        {"NAME", true, false, "BAKER", true, 1},
        {"NAME", true, false, "BAKERS", false, 0},
        {"NAME", true, true, "BAKERS", false, 3},
        {"NAME", false, true, "BB", false, 4},
        {"NAME", false, true, "Z", false, 0},
        {"NAME", false, false, "baker", false, 0},
        {"AMT", false, false, "12", true, 1},
        {"AMT", false, false, "        12", true, 1},
        {"AMT", false, false, "12.5", true, 3},
        {"AMT", true, false, "12.50", true, 3},
        {"AMT", false, false, "-3", true, 2},
        {"AMT", false, false, "1", false, 0},  // numbers compare whole, never as prefixes
        {"AMT", false, true, "13", false, 4},
        {"DAY", false, false, "20030105", true, 1},
        {"DAY", false, false, "200301", true, 1},
        {"DAY", false, false, "2003", true, 1},
        {"DAY", false, true, "20030106", false, 4},
        {"RNAME", false, false, "BAKER", true, 3},  // Bakerson comes first in descending order
        {"RNAME", false, true, "BB", false, 3},
        {"RNAME", false, true, "D", false, 4},
    };
    for (const Case& c : cases) {
        UseTag(c.tag);
        xb_SetExact(c.exact);
        xb_SetSoftSeek(c.soft);
        xb_Go(6);
        EXPECT_EQ(xb_Seek(c.text) != 0, c.found) << c.tag << " " << c.text;
        EXPECT_EQ(xb_Found() != 0, c.found) << c.tag << " " << c.text;
        if (c.recNo == 0) {
            EXPECT_TRUE(xb_Eof()) << c.tag << " " << c.text;
        } else {
            EXPECT_FALSE(xb_Eof()) << c.tag << " " << c.text;
            EXPECT_EQ(xb_RecNo(), c.recNo) << c.tag << " " << c.text;
        }
    }
}

// A number field another program wrote in a form of its own is found by the
// number its key text reads, which may round what the field holds.
TEST_F(IndexTest, SeeksFindNumbersHoweverTheirFieldIsWritten) {
    struct Case {
        const char* stored;  // the field's 8 bytes
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"   42.50", "42.5", true},      // as the table writes it
        {"    42.5", "42.5", true},      // a decimal short
        {"  042.50", "42.5", true},      // a leading zero
        {"42.50   ", "42.5", true},      // on the left
        {"   -0.00", "0", true},
        {"  -17.25", "-17.25", true},
        {"       7", "7", true},         // no point at all
        {"  12.505", "12.51", true},     // a decimal too many rounds in the key text
        {"  12.505", "12.505", false},
        {"  12.5x0", "12.5", true},      // the number ends at the first other byte
    };
    UseTag("AMT");
    const int at = xb_FieldOffset(xb_FieldNum("AMT")) - 1;
    std::vector<char> record(static_cast<size_t>(xb_RecSize()));
    for (const Case& c : cases) {
        xb_Go(1);
        ASSERT_TRUE(xb_GetRecord(record.data()));
        std::memcpy(record.data() + at, c.stored, 8);
        ASSERT_TRUE(xb_PutRecord(record.data())) << c.stored;
        EXPECT_EQ(xb_Seek(c.text) != 0, c.found) << c.stored << " " << c.text;
        if (c.found) {
            EXPECT_EQ(xb_RecNo(), 1) << c.stored << " " << c.text;
        }
    }
}

// A seek lands on a record by its tag; the record itself decides. One that
// another program changed behind the tags is not found by its old key, on a
// bare character field or a number field, however the text sought is written.
TEST_F(IndexTest, AnExactSeekFindsARecordOnlyWhileItHoldsTheKeySought) {
    ASSERT_EQ(xb_IndexTag("", "BNAME", "name", XB_INDEX_PLAIN, XB_ASCENDING, ""), 5);
    const int fieldAt[] = {xb_FieldOffset(xb_FieldNum("NAME")) - 1, xb_FieldOffset(xb_FieldNum("AMT")) - 1};
    const long recordBytes = xb_RecSize();
    xb_CloseAll();
    struct Case {
        const char* tag;
        const char* text;
        int field;            // 0 NAME, 1 AMT
        const char* stored;   // record 4's field as another program leaves it
        bool found;
    };
    const Case cases[] = {
        {"BNAME", "Carter", 0, "Carter    ", true},
        {"BNAME", "Carter    ", 0, "Carter    ", true},
        {"BNAME", "Carter", 0, "Carten    ", false},
        {"BNAME", "Carter", 0, "carter    ", false},
        {"AMT", "100", 1, "  100.00", true},
        {"AMT", "100.00", 1, "  100.00", true},
        {"AMT", "  100.00", 1, "  100.00", true},
        {"AMT", "100", 1, "  101.00", false},
        {"AMT", "100.00", 1, " 1100.00", false},
        {"AMT", "100.00", 1, "  100.01", false},
    };
    for (const Case& c : cases) {
        const int fd = open(table.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        unsigned char head[10];
        ASSERT_EQ(pread(fd, head, sizeof head, 0), static_cast<ssize_t>(sizeof head));
        const off_t headerBytes = head[8] | (head[9] << 8);
        const off_t at = headerBytes + 3 * recordBytes + fieldAt[c.field];
        ASSERT_EQ(pwrite(fd, c.stored, std::strlen(c.stored), at), static_cast<ssize_t>(std::strlen(c.stored)));
        close(fd);

        ASSERT_GT(xb_Use(table.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
        UseTag(c.tag);
        xb_SetExact(XB_ON);
        EXPECT_EQ(xb_Seek(c.text) != 0, c.found) << c.text << " in " << c.stored;
        EXPECT_EQ(xb_Found() != 0, c.found) << c.text << " in " << c.stored;
        if (c.found) {
            EXPECT_EQ(xb_RecNo(), 4) << c.text << " in " << c.stored;
        }
        xb_CloseAll();
    }
}

// Long keys, whose texts a seek keeps no copy of, are found and missed as
// short ones are, and the record found is checked all the same.
TEST_F(IndexTest, SeeksOnALongKeyFindAndMissAsOnAShortOne) {
    const std::string notes = dir.file("notes.dbf");
    ASSERT_EQ(CreateTable(notes, {{"TEXT", "C", 100, 0}}), "");
    ASSERT_GT(xb_Use(notes.c_str(), "", XB_EXCLUSIVE, XB_DRIVER_NSX), 0);
    const std::string common(90, 'n');
    for (const char* end : {"0000000002", "0000000001"})
        ASSERT_TRUE(AppendValues({{"TEXT", common + end}}));
    ASSERT_EQ(xb_IndexTag("", "TEXT", "text", XB_INDEX_PLAIN, XB_ASCENDING, ""), 1);
    struct Case {
        std::string text;
        bool exact;
        int recNo;  // 0: not found
    };
    const Case cases[] = {
        {common + "0000000001", true, 2},
        {common + "0000000002", true, 1},
        {common + "0000000003", true, 0},
        {common + "000000000", true, 0},
        {common + "000000000", false, 2},
        {common + "0000000002  ", true, 1},
    };
    for (const Case& c : cases) {
        xb_SetExact(c.exact);
        EXPECT_EQ(xb_Seek(c.text.c_str()) != 0, c.recNo != 0) << c.text;
        EXPECT_EQ(xb_Found() != 0, c.recNo != 0) << c.text;
        if (c.recNo == 0)
            EXPECT_TRUE(xb_Eof()) << c.text;
        else
            EXPECT_EQ(xb_RecNo(), c.recNo) << c.text;
    }
}

TEST_F(IndexTest, SeeksSearchOnlyTheVisibleRecords) {
    UseTag("NAME");
    xb_SetDeleted(XB_ON);
    xb_Go(1);
    ASSERT_TRUE(xb_Delete());
    EXPECT_TRUE(xb_Seek("BAKER"));
    EXPECT_EQ(xb_RecNo(), 5);

    ASSERT_TRUE(xb_SetFilter("kind = 'B'"));
    EXPECT_FALSE(xb_Seek("ABEL"));  // Abel is filtered out and Adams does not match
    EXPECT_TRUE(xb_Eof());
    EXPECT_TRUE(xb_Seek("ADAMS"));
    EXPECT_EQ(xb_RecNo(), 2);

    ASSERT_TRUE(xb_SetFilter("kind = 'X'"));
    xb_SetSoftSeek(XB_ON);
    EXPECT_FALSE(xb_Seek("A"));
    EXPECT_TRUE(xb_Eof());
    EXPECT_FALSE(xb_Found());

    // Record order has no keys: nothing is found and nothing moves.
    ASSERT_TRUE(xb_SetFilter(""));
    xb_SetOrder(XB_RECORD_ORDER);
    xb_Go(4);
    EXPECT_FALSE(xb_Seek("BAKER"));
    EXPECT_EQ(xb_RecNo(), 4);
}

TEST_F(IndexTest, ScopesHoldMovementCountsAndSeeksToTheirKeys) {
    struct Case {
        const char* tag;
        const char* low;
        const char* high;
        Recs expected;
    };
    const Case cases[] = {
        {"NAME", "BAKER", "", {1, 5, 3}},  // low alone: the keys that begin with it
        {"NAME", "BAKER", "BAKER", {1, 5, 3}},
        {"NAME", "ADAMS", "BAKER", {2, 1, 5, 3}},
        {"NAME", "B", "C", {1, 5, 3, 4}},
        {"NAME", "", "ADAMS", {6, 2}},
        {"NAME", "D", "E", {}},
        {"AMT", "5", "12", {5, 1, 6}},
        {"AMT", "        12", "12.00", {1, 6}},
        {"DAY", "200301", "", {1, 3}},
        {"RNAME", "C", "BAKER", {4, 3, 1, 5}},  // bounds in the tag's own order
    };
    for (const Case& c : cases) {
        UseTag(c.tag);
        ASSERT_TRUE(xb_SetScope(c.low, c.high)) << c.tag << " " << c.low;
        EXPECT_EQ(xb_SysProp(XB_SP_SCOPE_ACTIVE, 0), 1);
        EXPECT_EQ(Walk(), c.expected) << c.tag << " " << c.low << ".." << c.high;
        EXPECT_EQ(WalkBack(), c.expected) << c.tag << " " << c.low << ".." << c.high;
        EXPECT_EQ(xb_Count(), static_cast<int>(c.expected.size())) << c.tag << " " << c.low;
        ASSERT_TRUE(xb_SetScope("", ""));
        EXPECT_EQ(xb_SysProp(XB_SP_SCOPE_ACTIVE, 0), 0);
        EXPECT_EQ(xb_Count(), 6);
    }

    UseTag("NAME");
    xb_SetScope("BAKER", "");
    EXPECT_EQ(Str(xb_GetScope(XB_SCOPE_LOW)), "BAKER");
    EXPECT_EQ(Str(xb_GetScope(XB_SCOPE_HIGH)), "BAKER");
    xb_GoTop();
    xb_Skip(-1);
    EXPECT_TRUE(xb_Bof());
    EXPECT_EQ(xb_RecNo(), 1);
    xb_GoBottom();
    xb_Skip(1);
    EXPECT_TRUE(xb_Eof());
    xb_Go(5);
    EXPECT_EQ(xb_OrderRecNo(), 2);
    EXPECT_FALSE(xb_Seek("CARTER"));
    EXPECT_TRUE(xb_Eof());
    xb_SetSoftSeek(XB_ON);
    EXPECT_FALSE(xb_Seek("ADAMS"));  // stands on the scope's first record
    EXPECT_EQ(xb_RecNo(), 1);
    // A record outside the scope reached with xb_Go moves back into it.
    xb_Go(4);
    xb_Skip(-1);
    EXPECT_EQ(xb_RecNo(), 3);

    // Each order keeps its scope.
    UseTag("AMT");
    EXPECT_EQ(xb_Count(), 6);
    UseTag("NAME");
    EXPECT_EQ(xb_Count(), 3);
}

TEST_F(IndexTest, OrdersAreDescribedAndSettingOneKeepsTheRecord) {
    EXPECT_EQ(xb_SysProp(XB_SP_TAG_COUNT, 0), 4);
    EXPECT_EQ(xb_TagArea("rname"), 4);
    EXPECT_EQ(xb_TagArea("Nobody"), 0);
    EXPECT_EQ(xb_SysProp(XB_SP_DESCENDING, 4), 1);
    EXPECT_EQ(xb_SysProp(XB_SP_DESCENDING, 1), 0);
    EXPECT_EQ(xb_SysProp(XB_SP_INDEX_KIND, 0), XB_DRIVER_NSX);

    xb_SetOrder(XB_RECORD_ORDER);
    xb_Go(3);
    EXPECT_EQ(xb_SetOrder(2), 0);
    EXPECT_EQ(xb_RecNo(), 3);
    EXPECT_EQ(xb_IndexOrd(), 2);
    EXPECT_EQ(xb_SetOrder(1), 2);
    EXPECT_EQ(Str(xb_TagName(0)), "NAME");
    EXPECT_EQ(Str(xb_TagName(3)), "DAY");
    EXPECT_EQ(Str(xb_IndexName(0)), "people.nsx");
    EXPECT_EQ(Str(xb_IndexKey()), "upper(name)");
    EXPECT_EQ(Str(xb_IndexKeyField()), "name");
    EXPECT_EQ(xb_IndexType(), XB_ORDER_PLAIN);
    EXPECT_EQ(Str(xb_KeyData()), "BAKERSON  ");
    xb_Skip(1);
    EXPECT_EQ(xb_RecNo(), 4);  // the walk goes on from the kept record in the new order

    // An unknown tag means record order, quietly.
    xb_SetOrder(xb_TagArea("MISSING"));
    EXPECT_EQ(xb_IndexOrd(), 0);
    EXPECT_EQ(Walk(), (Recs{1, 2, 3, 4, 5, 6}));

    // Long names are cut to ten characters and compare without regard to case.
    ASSERT_EQ(xb_IndexTag("", "OpenBalance", "upper(name)", XB_INDEX_PLAIN, XB_ASCENDING, "amt <> 0"), 5);
    EXPECT_EQ(xb_TagArea("OPENBALANC"), 5);
    EXPECT_EQ(xb_TagArea("openbalance"), 5);
    EXPECT_EQ(xb_IndexType(), XB_ORDER_CONDITIONAL);
    EXPECT_EQ(Str(xb_IndexCondition()), "amt <> 0");
    // Replacing a tag keeps its order number.
    ASSERT_EQ(xb_IndexTag("", "AMT", "amt", XB_INDEX_UNIQUE, XB_ASCENDING, ""), 2);
    EXPECT_EQ(xb_IndexType(), XB_ORDER_UNIQUE);
    EXPECT_EQ(xb_SysProp(XB_SP_TAG_COUNT, 0), 5);

    // Refused expressions build nothing.
    EXPECT_EQ(xb_IndexTag("", "BAD", "upper(nosuchfield)", XB_INDEX_PLAIN, XB_ASCENDING, ""), 0);
    EXPECT_EQ(xb_IndexError(), XB_INDEX_BAD_EXPRESSION);
    EXPECT_EQ(xb_IndexTag("", "BAD", "name", XB_INDEX_PLAIN, XB_ASCENDING, "amt + 1"), 0);
    EXPECT_EQ(xb_TagArea("BAD"), 0);
}

TEST_F(IndexTest, UniqueTagsShowTheFirstShownRecordOfEachKey) {
    ASSERT_EQ(xb_IndexTag("", "UKIND", "kind", XB_INDEX_UNIQUE, XB_ASCENDING, ""), 5);
    EXPECT_EQ(Walk(), (Recs{1, 2, 4}));
    EXPECT_EQ(WalkBack(), (Recs{1, 2, 4}));

    xb_SetDeleted(XB_ON);
    xb_Go(1);
    ASSERT_TRUE(xb_Delete());
    EXPECT_EQ(Walk(), (Recs{3, 2, 4}));  // the next A takes the deleted record's place
    xb_Go(3);
    ASSERT_TRUE(xb_Replace("KIND", XB_REPLACE_TEXT, "C"));
    EXPECT_EQ(Walk(), (Recs{6, 2, 3}));  // and when that one changes its key, the next again
    EXPECT_EQ(WalkBack(), (Recs{6, 2, 3}));
    EXPECT_EQ(xb_Count(), 3);
    EXPECT_TRUE(xb_Seek("C"));
    EXPECT_EQ(xb_RecNo(), 3);
    xb_Go(2);
    ASSERT_TRUE(xb_Delete());
    EXPECT_TRUE(xb_Seek("B"));
    EXPECT_EQ(xb_RecNo(), 5);

    xb_SetDeleted(XB_OFF);
    EXPECT_EQ(Walk(), (Recs{1, 2, 3}));
}

TEST_F(IndexTest, ConditionalTagsFollowRecordsInAndOut) {
    ASSERT_EQ(xb_IndexTag("", "RICH", "upper(name)", XB_INDEX_PLAIN, XB_ASCENDING, "amt > 10"), 5);
    EXPECT_EQ(Walk(), (Recs{6, 1, 3, 4}));
    xb_Go(2);
    ASSERT_TRUE(xb_Replace("AMT", XB_REPLACE_TEXT, "50"));  // moves in
    xb_Go(1);
    ASSERT_TRUE(xb_Replace("AMT", XB_REPLACE_TEXT, "0"));  // moves out
    xb_Go(5);
    std::vector<char> record(xb_RecSize());
    xb_GetRecord(record.data());
    std::memcpy(record.data() + xb_FieldOffset(xb_FieldNum("AMT")) - 1, "   99.00", 8);
    ASSERT_TRUE(xb_PutRecord(record.data()));  // moves in through a whole-record write
    xb_SetOrder(5);
    EXPECT_EQ(Walk(), (Recs{6, 2, 5, 3, 4}));
    EXPECT_EQ(Walk(), ExpectedOrder("upper(name)", "amt > 10"));
    xb_SetOrder(5);
    xb_Go(5);
    EXPECT_EQ(xb_OrderRecNo(), 3);
    xb_Go(1);
    EXPECT_EQ(xb_OrderRecNo(), 0);  // not in the tag
    xb_SetSoftSeek(XB_ON);
    EXPECT_TRUE(xb_Seek("BAKER"));  // the Baker of record 1 has left the tag, that of 5 came in
    EXPECT_EQ(xb_RecNo(), 5);
}

TEST_F(IndexTest, EveryWritePathKeepsEveryTagRight) {
    auto checkAll = [](const char* step) {
        struct Tag {
            const char* name;
            const char* key;
            bool descending;
        };
        for (const Tag& t : {Tag{"NAME", "upper(name)", false}, Tag{"AMT", "amt", false},
                             Tag{"DAY", "dtos(day)", false}, Tag{"RNAME", "upper(name)", true}}) {
            Recs expected = ExpectedOrder(t.key, "", false, t.descending);
            xb_SetOrder(xb_TagArea(t.name));
            EXPECT_EQ(Walk(), expected) << step << ": " << t.name;
        }
    };
    ASSERT_TRUE(AppendValues({{"NAME", "Aaron"}, {"AMT", "7"}, {"DAY", "19991231"}}));
    checkAll("append");
    xb_SetOrder(XB_RECORD_ORDER);
    xb_Go(4);
    std::vector<char> record(xb_RecSize());
    xb_GetRecord(record.data());
    std::memcpy(record.data() + 1, "Zed       ", 10);
    ASSERT_TRUE(xb_PutRecord(record.data()));
    checkAll("put record");
    xb_Go(2);
    double amount = 1e4;
    ASSERT_TRUE(xb_Replace("AMT", XB_REPLACE_DOUBLE, &amount));
    ASSERT_TRUE(xb_Replace("DAY", XB_REPLACE_TEXT, "20100101"));
    ASSERT_TRUE(xb_Delete());
    checkAll("replace and delete");

    std::string other = dir.file("more.dbf");
    int mine = xb_Select(0);
    xb_Select(mine);
    {
        int area = xb_WorkArea(nullptr);
        ASSERT_EQ(CreateTable(other, {{"NAME", "C", 10, 0}, {"AMT", "N", 8, 2}}), "");
        xb_Select(area);
    }
    ASSERT_GT(xb_Use(other.c_str(), "MORE", XB_SHARED, XB_DRIVER_NSX), 0);
    for (const char* name : {"Moe", "bea", "Al"})
        ASSERT_TRUE(AppendValues({{"NAME", name}, {"AMT", "3"}}));
    xb_Close();
    xb_Select(xb_WorkArea("PEOPLE"));
    ASSERT_TRUE(xb_AppendFrom(other.c_str(), XB_DRIVER_NSX, "name <> 'Al'"));
    EXPECT_EQ(xb_RecCount(), 9);
    checkAll("append from");

    ASSERT_TRUE(xb_Commit());
    ASSERT_TRUE(xb_Zap());
    checkAll("zap");
    EXPECT_EQ(xb_Count(), 0);
    ASSERT_TRUE(AppendValues({{"NAME", "Neu"}, {"AMT", "1"}}));
    checkAll("append after zap");

    // What was written reached the file: it reads the same after a reopen.
    xb_CloseAll();
    ASSERT_GT(xb_Use(table.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(xb_SysProp(XB_SP_TAG_COUNT, 0), 4);
    checkAll("reopened");
}

TEST_F(IndexTest, AMissingIndexFileMeansRecordOrderAndADamagedOneIsBuiltAgain) {
    xb_CloseAll();
    const std::string index = dir.file("people.nsx");
    ASSERT_EQ(unlink(index.c_str()), 0);
    ASSERT_GT(xb_Use(table.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(xb_SysProp(XB_SP_TAG_COUNT, 0), 0);
    EXPECT_EQ(xb_IndexError(), XB_INDEX_OK);
    xb_SetOrder(xb_TagArea("NAME"));
    EXPECT_EQ(Walk(), (Recs{1, 2, 3, 4, 5, 6}));
    xb_CloseAll();

    // A fresh file holds tag NAME on pages 1 (description) and 2 (its
    // tree), tag AMT on pages 3 and 4.
    struct Case {
        const char* name;
        off_t at;
        std::string bytes;
        int tagsLeft;  // the tags whose descriptions can still be read
    };
    const Case cases[] = {
        {"update cut short", 24, std::string(1, '\x03'), 2},
        {"a tree page overwritten", 4096 * 2, std::string(4096, '\x5A'), 2},
        {"a tag description overwritten", 4096 * 3, std::string(4096, '\x5A'), 1},
        {"header overwritten", 0, "garbage!", 0},
    };
    for (const Case& c : cases) {
        unlink(index.c_str());
        ASSERT_GT(xb_Use(table.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
        ASSERT_EQ(xb_IndexTag("", "NAME", "upper(name)", XB_INDEX_PLAIN, XB_ASCENDING, ""), 1);
        ASSERT_EQ(xb_IndexTag("", "AMT", "amt", XB_INDEX_PLAIN, XB_ASCENDING, ""), 2);
        xb_CloseAll();
        int fd = open(index.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, c.bytes.data(), c.bytes.size(), c.at), static_cast<ssize_t>(c.bytes.size()));
        close(fd);

        ASSERT_GT(xb_Use(table.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0) << c.name;
        EXPECT_EQ(xb_SysProp(XB_SP_TAG_COUNT, 0), c.tagsLeft) << c.name;
        for (int order = 1; order <= xb_SysProp(XB_SP_TAG_COUNT, 0); ++order) {
            xb_SetOrder(order);
            Recs expected = ExpectedOrder(xb_IndexKey());
            EXPECT_EQ(Walk(), expected) << c.name << ": " << xb_TagName(0);
        }
        // Reported on opening, or when a movement met the damage.
        EXPECT_EQ(xb_IndexError(), XB_INDEX_REBUILT) << c.name;
        xb_CloseAll();
    }
}

// A build returns with its file on the disk, so that a power cut right
// after it leaves no empty or partial file to build again; a flush that
// fails fails the build, and is the failure kept for the message.
TEST_F(IndexTest, EveryBuildHandsItsFileToTheDiskAndFailsWhenItCannot) {
    struct Case {
        const char* build;
        const char* file;              // the index file it writes
        std::function<void()> before;  // what leads up to it, when anything does
        std::function<bool()> run;     // whether the build says it succeeded
    };
    const Case cases[] = {
        {"a tag added to the structural index", "people.nsx", nullptr,
         [] { return xb_IndexTag("", "KIND", "kind", XB_INDEX_PLAIN, XB_ASCENDING, "") != 0; }},
        {"a one-tag file made anew", "byday.nsx", nullptr,
         [] { return xb_Index("byday.nsx", "day", XB_INDEX_PLAIN, XB_ASCENDING, "") != 0; }},
        {"a file marked for rebuilding, built again as the table opens", "people.nsx",
         [&] {
             xb_CloseAll();
             xb::NsxFile::MarkForRebuild(dir.file("people.nsx"), xb::NsxFile::MarkReason::FailedWrite);
         },
         [&] {
             return xb_Use(table.c_str(), "", XB_SHARED, XB_DRIVER_NSX) != 0 &&
                    xb_IndexError() == XB_INDEX_REBUILT_MARKED;
         }},
    };
    for (const Case& c : cases) {
        for (const bool flushFails : {false, true}) {
            SCOPED_TRACE(std::string(c.build) + (flushFails ? ", its flush failing" : ""));
            if (c.before)
                c.before();
            os::ClearFileFailure();
            const uint64_t flushes = os::FileCalls(os::FileOp::Flush);
            if (flushFails)
                os::FailFileCall(os::FileOp::Flush, 1, EIO);
            const bool built = c.run();
            os::ClearFileFaults();
            EXPECT_GT(os::FileCalls(os::FileOp::Flush), flushes);
            EXPECT_EQ(built, !flushFails);
            const auto failure = os::FirstFileFailure();
            if (!flushFails) {
                EXPECT_FALSE(failure);
                continue;
            }
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->op, os::FileOp::Flush);
            EXPECT_EQ(os::ExtractFileName(failure->path), c.file);
        }
    }
}

// In shared use a write the disk refuses, at the table or at its index,
// leaves a record and its keys together: written whole, or the table as it
// was; every tag lists exactly the records the table holds, a seek finds
// none it refused, and the next open has nothing to build again. A new
// record whose keys were refused is left deleted, as a document's rollback
// leaves one, and as its keys are not all in, the next open builds them.
TEST_F(IndexTest, ARefusedSharedWriteLeavesEachRecordAndItsKeysTogether) {
    xb_CloseAll();
    const std::string index = dir.file("people.nsx");
    const std::string tableBytes = fileBytes(table), indexBytes = fileBytes(index);
    struct Write {
        const char* name;
        const char* stores;  // the name it stores, when it stores one
        bool adds;           // a new record
        std::function<bool()> run;
    };
    const Write writes[] = {
        {"a record changed", "Zed", false,
         [] {
             xb_Go(4);
             std::vector<char> record(xb_RecSize());
             xb_GetRecord(record.data());
             std::memcpy(record.data() + 1, "Zed       ", 10);
             return xb_PutRecord(record.data()) != 0;
         }},
        {"a field replaced", "Young", false, [] {
             xb_Go(3);
             return xb_Replace("NAME", XB_REPLACE_TEXT, "Young") != 0;
         }},
        {"a record added", "Aaron", true,
         [] {
             std::vector<char> record(xb_RecSize(), ' ');
             std::memcpy(record.data() + 1, "Aaron     ", 10);
             return xb_AppendRecord(record.data()) == XB_APPEND_DONE;
         }},
        // Its keys stay as they are: refused at the keys, it needs none written.
        {"a record deleted", nullptr, false, [] {
             xb_Go(2);
             return xb_Delete() != 0;
         }},
    };
    struct Refusal {
        const char* where;
        const char* file;
        uint64_t from;  // the first of the file's writes refused, counted from 1
    };
    const Refusal refusals[] = {{"at the record", "people.dbf", 1},
                                {"at the index's mark", "people.nsx", 1},
                                {"at the index's keys", "people.nsx", 2}};
    // The records a tag on key lists, deleted ones left out.
    const auto liveOrder = [](const char* key, bool descending) {
        Recs live;
        for (int recNo : ExpectedOrder(key, "", false, descending)) {
            xb_Go(recNo);
            if (!xb_Deleted())
                live.push_back(recNo);
        }
        return live;
    };
    const auto records = [] {
        std::vector<std::string> all;
        std::string record(static_cast<size_t>(xb_RecSize()), ' ');
        for (int recNo = 1; recNo <= xb_RecCount(); ++recNo) {
            xb_Go(recNo);
            if (xb_GetRecord(record.data()))
                all.push_back(record);
        }
        return all;
    };
    for (const Write& w : writes)
        for (const Refusal& r : refusals)
            for (const int error : {ENOSPC, EIO}) {
                SCOPED_TRACE(std::string(w.name) + ", refused " + r.where + ", " + std::strerror(error));
                for (const auto& [path, bytes] : {std::pair{table, tableBytes}, std::pair{index, indexBytes}})
                    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
                ASSERT_GT(xb_Use(table.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
                xb_SetDeleted(XB_OFF);
                xb_SetOrder(XB_RECORD_ORDER);
                const std::vector<std::string> stored = records();
                os::FailWritesTo(r.file, r.from, error);
                const bool written = w.run();
                os::ClearFileFaults();
                xb_Unlock(XB_UNLOCK_ALL);
                EXPECT_EQ(written, r.from > 1 && !w.stores);
                xb_SetOrder(XB_RECORD_ORDER);
                std::vector<std::string> now = records();
                if (!written) {
                    for (size_t recNo = stored.size() + 1; recNo <= now.size(); ++recNo) {
                        xb_Go(static_cast<int>(recNo));
                        EXPECT_TRUE(xb_Deleted()) << "a refused new record " << recNo << " left live";
                    }
                    now.resize(std::min(now.size(), stored.size()));
                    EXPECT_EQ(now, stored) << "the table changed";
                }
                const auto tagsListTheTable = [&] {
                    xb_SetDeleted(XB_ON);
                    for (const auto& [tag, key, descending] :
                         {std::tuple{"NAME", "upper(name)", false}, std::tuple{"AMT", "amt", false},
                          std::tuple{"DAY", "dtos(day)", false}, std::tuple{"RNAME", "upper(name)", true}}) {
                        const Recs expected = liveOrder(key, descending);
                        xb_SetOrder(xb_TagArea(tag));
                        EXPECT_EQ(Walk(), expected) << tag;
                    }
                    if (w.stores) {
                        xb_SetOrder(xb_TagArea("NAME"));
                        std::string key = w.stores;
                        std::transform(key.begin(), key.end(), key.begin(), ::toupper);
                        xb_Seek(key.c_str());
                        EXPECT_EQ(xb_Found() != 0, written) << "a seek for " << w.stores;
                    }
                };
                const bool newKeysRefused = w.adds && r.from > 1;
                if (!newKeysRefused)
                    tagsListTheTable();
                xb_CloseAll();
                ASSERT_GT(xb_Use(table.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
                EXPECT_EQ(xb_IndexError(), newKeysRefused ? XB_INDEX_REBUILT : XB_INDEX_OK);
                tagsListTheTable();
                xb_CloseAll();
            }
}

TEST_F(IndexTest, OneTagFilesAndOtherIndexFiles) {
    std::vector<int> heard;
    xb_SetGaugeHook([&](int percent) { heard.push_back(percent); });
    // A one-tag file named after the table replaces its structural index.
    ASSERT_EQ(xb_Index("People.nsx", "kind + upper(name)", XB_INDEX_PLAIN, XB_ASCENDING, ""), 1);
    EXPECT_EQ(Str(xb_TagName(1)), "PEOPLE");
    EXPECT_EQ(xb_SysProp(XB_SP_TAG_COUNT, 0), 1);
    EXPECT_EQ(Walk(), ExpectedOrder("kind + upper(name)"));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), 100);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_GE(heard.front(), 0);

    // Another file beside the table holds its own tags, numbered after the structural ones.
    ASSERT_EQ(xb_IndexTag("extra", "BYAMT", "amt", XB_INDEX_PLAIN, XB_ASCENDING, ""), 2);
    ASSERT_TRUE(AppendValues({{"NAME", "Last"}, {"AMT", "-50"}, {"KIND", "A"}}));
    EXPECT_EQ(Walk(), ExpectedOrder("amt"));
    xb_CloseAll();
    ASSERT_GT(xb_Use(table.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(xb_SysProp(XB_SP_TAG_COUNT, 0), 1);
    EXPECT_EQ(xb_IndexOpen("EXTRA"), 2);
    EXPECT_EQ(xb_IndexOrd(), 2);
    EXPECT_EQ(Walk(), ExpectedOrder("amt"));
    EXPECT_EQ(xb_IndexOpen("nothere.nsx"), 0);

    // NTX tables have no structural index; their files are opened one by one.
    std::string ntx = dir.file("old.dbf");
    ASSERT_EQ(CreateTable(ntx, {{"NAME", "C", 8, 0}}, XB_DRIVER_NTX), "");
    ASSERT_GT(xb_Use(ntx.c_str(), "", XB_SHARED, XB_DRIVER_NTX), 0);
    for (const char* name : {"delta", "alpha", "charlie"})
        ASSERT_TRUE(AppendValues({{"NAME", name}}));
    ASSERT_EQ(xb_Index("byname", "name", XB_INDEX_PLAIN, XB_ASCENDING, ""), 1);
    EXPECT_EQ(xb_SysProp(XB_SP_INDEX_KIND, 0), XB_DRIVER_NTX);
    xb_Close();
    ASSERT_GT(xb_Use(ntx.c_str(), "", XB_SHARED, XB_DRIVER_NTX), 0);
    EXPECT_EQ(xb_SysProp(XB_SP_TAG_COUNT, 0), 0);
    EXPECT_EQ(xb_IndexOpen("BYNAME.NTX"), 1);
    EXPECT_EQ(Str(xb_TagName(1)), "BYNAME");
    ASSERT_TRUE(AppendValues({{"NAME", "bravo"}}));
    EXPECT_EQ(Walk(), (Recs{2, 4, 3, 1}));
}

}  // namespace

// An index file that refuses every write for good (a full copy-on-write
// volume, a bad sector): every later write through it, one after another, is
// refused and leaves the table as it was, none reported done over tags that
// lack it, and the file keeps its tag descriptions. Once the file takes
// writes again, the next write goes through and the next open finds every
// tag listing the table's records.
TEST_F(IndexTest, AnIndexRefusingForGoodRefusesEveryLaterWrite) {
    xb_CloseAll();
    const std::string index = dir.file("people.nsx");
    const std::string tableBytes = fileBytes(table), indexBytes = fileBytes(index);
    const std::function<bool()> writes[] = {
        [] { return xb_AppendEx() == XB_APPEND_DONE; },
        [] { xb_Go(3); return xb_Replace("NAME", XB_REPLACE_TEXT, "Young") != 0; },
        [] { xb_Go(2); return xb_Delete() != 0; },
        [] { xb_Go(4); return xb_Replace("NAME", XB_REPLACE_TEXT, "Zed") != 0; },
        [] { return xb_AppendEx() == XB_APPEND_DONE; },
        [] { xb_Go(5); return xb_Delete() != 0; },
    };
    // "Baker adams ... *Aaron": the table's names in record order, deleted ones marked.
    const auto records = [] {
        std::vector<std::string> names;
        xb_SetOrder(XB_RECORD_ORDER);
        for (int recNo = 1; recNo <= xb_RecCount(); ++recNo) {
            xb_Go(recNo);
            names.push_back((xb_Deleted() ? "*" : "") + std::string(xb_GetTrimString("NAME")));
        }
        return names;
    };
    // From the first write on (its mark refused), or from the second (the
    // mark taken, then the new record's keys refused).
    for (const auto& [from, error] : {std::pair{1, ENOSPC}, {1, EIO}, {2, ENOSPC}, {2, EIO}}) {
        SCOPED_TRACE(std::string(std::strerror(error)) + " from write " + std::to_string(from));
        for (const auto& [path, bytes] : {std::pair{table, tableBytes}, std::pair{index, indexBytes}})
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        ASSERT_GT(xb_Use(table.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
        const std::vector<std::string> stored = records();
        os::FailWritesTo("people.nsx", from, error);
        for (size_t i = 0; i < std::size(writes); ++i) {
            EXPECT_FALSE(writes[i]()) << "write " << i << " reported done";
            xb_Unlock(XB_UNLOCK_ALL);
        }
        std::vector<std::string> now = records();
        for (size_t i = stored.size(); i < now.size(); ++i)
            EXPECT_EQ(now[i], "*") << "a refused new record left live";
        now.resize(std::min(now.size(), stored.size()));
        EXPECT_EQ(now, stored);
        // A disk that takes a few writes and then refuses again, part-way
        // through the file's new build: every tag is still described where
        // another open builds the file from.
        os::FailWritesTo("people.nsx", 3, error);
        EXPECT_FALSE(writes[1]());
        xb_Unlock(XB_UNLOCK_ALL);
        EXPECT_EQ(xb::NsxFile::Salvage(index).size(), 4u);

        os::ClearFileFaults();
        EXPECT_TRUE(writes[1]()) << "refused with room again";
        xb_Unlock(XB_UNLOCK_ALL);
        xb_CloseAll();
        ASSERT_GT(xb_Use(table.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
        EXPECT_EQ(xb_IndexError(), XB_INDEX_OK);
        xb_SetDeleted(XB_ON);
        for (const auto& [tag, key] : {std::pair{"NAME", "upper(name)"}, std::pair{"AMT", "amt"}}) {
            Recs live;
            for (int recNo : ExpectedOrder(key)) {
                xb_Go(recNo);
                if (!xb_Deleted())
                    live.push_back(recNo);
            }
            xb_SetOrder(xb_TagArea(tag));
            EXPECT_EQ(Walk(), live) << tag;
        }
        xb_SetDeleted(XB_OFF);
        xb_CloseAll();
    }
}

// Inside a document, an append refused before anything was written (another
// open holds the append lock past the time-out) leaves the index files as
// they were: no mark that has the next open build them again.
TEST_F(IndexTest, AnAppendRefusedForTheAppendLockLeavesNoMark) {
    xb_CloseAll();
    const int holder = xb_Use(table.c_str(), "HOLDER", XB_SHARED, XB_DRIVER_NSX);
    const int other = xb_Use(table.c_str(), "OTHER", XB_SHARED, XB_DRIVER_NSX);
    ASSERT_GT(holder, 0);
    ASSERT_GT(other, 0);
    xb_SetLockTimeout(30);
    xb_Select(holder);
    ASSERT_EQ(xb_AppendLock(), 1);
    xb_Select(other);
    xb_BeginScope();
    EXPECT_EQ(xb_AppendEx(), XB_APPEND_LOCK_TIMEOUT);
    EXPECT_NE(xb_EndScope(), 0);
    xb_CloseAll();
    ASSERT_GT(xb_Use(table.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(xb_IndexError(), XB_INDEX_OK);
}
