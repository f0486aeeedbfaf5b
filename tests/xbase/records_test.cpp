// Moving over records, writing them, bookmarks, positions and counts.
#include <sys/wait.h>
#include <unistd.h>

#include "GlueFixture.h"
#include "support/ChildProcess.h"

namespace {

// Five records with IDs 1 to 5, Ann to Eve, so each record's number equals its ID.
class RecordTest : public GlueTest {
protected:
    void SetUp() override {
        GlueTest::SetUp();
        MakeTable("PEOPLE.DBF", {{"ID", "N", 4, 0}, {"NAME", "C", 10, 0}});
        Fill("PEOPLE.DBF", {{"1", "Ann"}, {"2", "Bob"}, {"3", "Cy"}, {"4", "Dee"}, {"5", "Eve"}});
        cursor = Open("PEOPLE.DBF");
        rec = Buffer(cursor);
    }
    std::string Name() { return StringField(cursor, rec, 2); }
    // Names read forward from the current position to the end.
    std::vector<std::string> NamesToEnd() {
        std::vector<std::string> names;
        while (glue.GetNextRecord(cursor, dbiNOLOCK, rec.data(), nullptr) == DBIERR_NONE)
            names.push_back(Name());
        return names;
    }
    // A bookmark is the record number's four bytes, passed by address.
    void GoTo(uint32_t recNo) {
        ASSERT_EQ(glue.SetToBookMark(cursor, reinterpret_cast<const uint8_t*>(&recNo)), DBIERR_NONE);
    }

    hDBICur cursor = 0;
    std::vector<uint8_t> rec;
};

TEST_F(RecordTest, WalkBothWaysFromTheEnds) {
    ASSERT_EQ(glue.SetToBegin(cursor), DBIERR_NONE);
    // After SetToBegin the cursor is before the first record, so nothing is current yet. After
    // SetToEnd it is past the last.
    EXPECT_EQ(glue.GetCurrentRecord(cursor, dbiNOLOCK, rec.data(), nullptr), DBIERR_BOF);
    EXPECT_EQ(NamesToEnd(), (std::vector<std::string>{"Ann", "Bob", "Cy", "Dee", "Eve"}));
    EXPECT_EQ(Name(), "");  // the blank record past the end

    ASSERT_EQ(glue.SetToEnd(cursor), DBIERR_NONE);
    EXPECT_EQ(glue.GetCurrentRecord(cursor, dbiNOLOCK, rec.data(), nullptr), DBIERR_EOF);
    std::vector<std::string> back;
    while (glue.GetPriorRecord(cursor, dbiNOLOCK, rec.data(), nullptr) == DBIERR_NONE)
        back.push_back(Name());
    EXPECT_EQ(back, (std::vector<std::string>{"Eve", "Dee", "Cy", "Bob", "Ann"}));

    // When the backward walk stops, the cursor still stands on Ann, record 1.
    RECProps props;
    ASSERT_EQ(glue.GetCurrentRecord(cursor, dbiNOLOCK, rec.data(), &props), DBIERR_NONE);
    EXPECT_EQ(props.iPhyRecNum, 1u);
    EXPECT_EQ(Name(), "Ann");
}

TEST_F(RecordTest, EmptyTableIsAtBothEnds) {
    MakeTable("EMPTY.DBF", {{"NAME", "C", 10, 0}});
    hDBICur empty = Open("EMPTY.DBF");
    ASSERT_EQ(glue.SetToBegin(empty), DBIERR_NONE);
    // In an empty table, next from the start gives EOF and prior from the end gives BOF. The count
    // of 0 overwrites the 9 put there.
    EXPECT_EQ(glue.GetNextRecord(empty, dbiNOLOCK, rec.data(), nullptr), DBIERR_EOF);
    ASSERT_EQ(glue.SetToEnd(empty), DBIERR_NONE);
    EXPECT_EQ(glue.GetPriorRecord(empty, dbiNOLOCK, rec.data(), nullptr), DBIERR_BOF);
    uint32_t count = 9;
    ASSERT_EQ(glue.GetRecordCount(empty, count), DBIERR_NONE);
    EXPECT_EQ(count, 0u);
}

TEST_F(RecordTest, BookmarksAreRecordNumbers) {
    GoTo(3);
    ASSERT_EQ(glue.GetCurrentRecord(cursor, dbiNOLOCK, rec.data(), nullptr), DBIERR_NONE);
    EXPECT_EQ(Name(), "Cy");
    EXPECT_EQ(RecNoOf(cursor), 3u);

    uint32_t two = 2, four = 4;
    const uint8_t* bm2 = reinterpret_cast<const uint8_t*>(&two);
    const uint8_t* bm4 = reinterpret_cast<const uint8_t*>(&four);
    CMPBkMkRslt result = CMPEQL;
    ASSERT_EQ(glue.CompareBookMarks(cursor, bm2, bm4, result), DBIERR_NONE);
    EXPECT_EQ(result, CMPLESS);
    glue.CompareBookMarks(cursor, bm4, bm2, result);
    EXPECT_EQ(result, CMPGTR);
    glue.CompareBookMarks(cursor, bm4, bm4, result);
    EXPECT_EQ(result, CMPEQL);
    EXPECT_EQ(RecNoOf(cursor), 3u);  // comparing leaves the cursor where it was

    // Moving to record 99 of 5 succeeds, but then nothing is current (EOF).
    GoTo(99);
    EXPECT_EQ(glue.GetCurrentRecord(cursor, dbiNOLOCK, rec.data(), nullptr), DBIERR_EOF);
}

TEST_F(RecordTest, SequenceNumbersCountFromOne) {
    for (uint32_t seqNo : {1u, 2u, 5u}) {
        ASSERT_EQ(glue.SetToSeqNo(cursor, seqNo), DBIERR_NONE);
        EXPECT_EQ(RecNoOf(cursor), seqNo);
        uint32_t back = 0;
        ASSERT_EQ(glue.GetSeqNo(cursor, back), DBIERR_NONE);
        EXPECT_EQ(back, seqNo);
    }
    // Sequence number 6 of 5 is accepted, but it leaves the cursor at end of file.
    ASSERT_EQ(glue.SetToSeqNo(cursor, 6), DBIERR_NONE);
    EXPECT_EQ(glue.GetCurrentRecord(cursor, dbiNOLOCK, rec.data(), nullptr), DBIERR_EOF);
}

TEST_F(RecordTest, AppendModifyAndDelete) {
    ASSERT_EQ(glue.InitRecord(cursor, rec.data()), DBIERR_NONE);
    // InitRecord blanks every byte, the delete flag byte included.
    EXPECT_EQ(rec, std::vector<uint8_t>(rec.size(), ' '));
    int16_t id = 6;
    glue.PutField(cursor, 1, rec.data(), &id);
    glue.PutField(cursor, 2, rec.data(), "Fay");
    ASSERT_EQ(glue.AppendRecord(cursor, rec.data(), true), DBIERR_NONE);
    uint32_t count = 0;
    glue.GetRecordCount(cursor, count);
    EXPECT_EQ(count, 6u);
    // The append leaves the cursor on the new record, number 6.
    EXPECT_EQ(RecNoOf(cursor), 6u);

    GoTo(2);
    ASSERT_EQ(glue.GetCurrentRecord(cursor, dbiWRITELOCK, rec.data(), nullptr), DBIERR_NONE);
    glue.PutField(cursor, 2, rec.data(), "Robert");
    ASSERT_EQ(glue.ModifyRecord(cursor, rec.data(), true), DBIERR_NONE);
    ASSERT_EQ(glue.DeleteRecord(cursor, rec.data()), DBIERR_NONE);

    ASSERT_EQ(glue.SetToBegin(cursor), DBIERR_NONE);
    // A deleted record is still read while deleted records are not hidden. It keeps the name
    // written before the delete and carries '*' in its first byte.
    EXPECT_EQ(NamesToEnd(), (std::vector<std::string>{"Ann", "Robert", "Cy", "Dee", "Eve", "Fay"}));
    GoTo(2);
    RECProps props;
    glue.GetCurrentRecord(cursor, dbiNOLOCK, rec.data(), &props);
    EXPECT_TRUE(props.bDeleteFlag);
    EXPECT_EQ(rec[0], '*');

    EXPECT_EQ(glue.GetCurrentRecord(cursor, dbiNOLOCK, rec.data(), nullptr), DBIERR_NONE);

    // Hidden deleted records are skipped by the engine itself, and one that
    // is current is current no more.
    xb_SetDeleted(XB_ON);
    EXPECT_EQ(glue.GetCurrentRecord(cursor, dbiNOLOCK, rec.data(), nullptr), DBIERR_NOCURRREC);
    EXPECT_EQ(RecNoOf(cursor), 2u);
    ASSERT_EQ(glue.SetToBegin(cursor), DBIERR_NONE);
    EXPECT_EQ(NamesToEnd(), (std::vector<std::string>{"Ann", "Cy", "Dee", "Eve", "Fay"}));
}

TEST_F(RecordTest, SetToCursorStandsOnTheSameRecord) {
    hDBICur other = Open("PEOPLE.DBF");
    GoTo(4);
    ASSERT_EQ(glue.SetToCursor(other, cursor), DBIERR_NONE);
    EXPECT_EQ(RecNoOf(other), 4u);
    // Position is copied between two cursors on the same table. An unknown handle, 200, is
    // rejected.
    EXPECT_EQ(glue.SetToCursor(other, 200), DBIERR_INVALIDHNDL);
}

TEST_F(RecordTest, LockHeldByAnotherProcessIsRefused) {
    RUN_OFFSCREEN_TO_FORK();
    // ready carries the child's lock result to the parent. release holds the child, and so its
    // lock, until the parent has finished its checks.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    std::string path = dir.file("PEOPLE.DBF");
    pid_t child = fork();
    if (child == 0) {
        // The child closes the tables it inherited and opens its own shared session, so its record
        // lock is held apart from the parent's cursor.
        xb_CloseAll();
        int ok = xb_Use(path.c_str(), "HOLDER", XB_SHARED, XB_DRIVER_NSX) != 0 && xb_Rlock(2) != 0;
        char c = ok ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // _exit ends the child without running exit handlers or the test teardown.
        _exit(ok ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    // A short lock timeout keeps the refused attempts below brief.
    xb_SetLockTimeout(20);

    GoTo(2);
    // Record 2, locked by the child, refuses a write lock, a modify and a delete, but can still be
    // read without a lock. Record 3 locks normally.
    EXPECT_EQ(glue.GetCurrentRecord(cursor, dbiWRITELOCK, rec.data(), nullptr), DBIERR_LOCKED);
    ASSERT_EQ(glue.GetCurrentRecord(cursor, dbiNOLOCK, rec.data(), nullptr), DBIERR_NONE);
    glue.PutField(cursor, 2, rec.data(), "Changed");
    EXPECT_EQ(glue.ModifyRecord(cursor, rec.data(), false), DBIERR_LOCKED);
    EXPECT_EQ(glue.DeleteRecord(cursor, rec.data()), DBIERR_LOCKED);
    GoTo(3);
    EXPECT_EQ(glue.GetCurrentRecord(cursor, dbiWRITELOCK, rec.data(), nullptr), DBIERR_NONE);

    (void)!write(release[1], "x", 1);
    int status = 0;
    // Exit status 0 confirms the child did hold its lock throughout.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);

    GoTo(2);
    ASSERT_EQ(glue.GetCurrentRecord(cursor, dbiNOLOCK, rec.data(), nullptr), DBIERR_NONE);
    // None of the refused changes reached the file, so record 2 still reads "Bob".
    EXPECT_EQ(Name(), "Bob");
}

// Inside a document, another user's document holding the table's index
// past the lock time-out refuses a change, and the refusal's text says
// which index file, as a record lock's says the record was locked.
TEST_F(RecordTest, AChangeRefusedForAnIndexAnotherDocumentHoldsNamesTheIndex) {
    RUN_OFFSCREEN_TO_FORK();
    MakeTable("STOCK.DBF", {{"ID", "N", 4, 0}, {"NAME", "C", 10, 0}});
    Fill("STOCK.DBF", {{"1", "Ann"}, {"2", "Bob"}});
    const std::string path = dir.file("STOCK.DBF");
    // Builds STOCK with its NAME tag in a direct exclusive session, closed before the glue opens
    // it.
    ASSERT_GT(xb_Use(path.c_str(), "", XB_EXCLUSIVE, XB_DRIVER_NSX), 0);
    ASSERT_EQ(xb_IndexTag("", "NAME", "name", XB_INDEX_PLAIN, XB_ASCENDING, ""), 1);
    xb_Close();
    const hDBICur stock = Open("STOCK.DBF");
    std::vector<uint8_t> row = Buffer(stock);

    // Inside its own scope the child changes record 1's name, then holds that change. Send tells
    // the parent it is in place, and Receive waits for the parent's signal before the scope ends.
    ChildProcess holder([&](ChildProcess& self) {
        xb_CloseAll();
        if (!xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX))
            _exit(10);
        xb_BeginScope();
        xb_Go(1);
        if (!xb_Replace("NAME", XB_REPLACE_TEXT, "Abe"))
            _exit(11);
        self.Send();
        self.Receive();
        _exit(xb_EndScope() ? 0 : 12);
    });
    ASSERT_TRUE(holder.Receive());
    xb_SetLockTimeout(20);
    xb_BeginScope();
    uint32_t second = 2;
    ASSERT_EQ(glue.SetToBookMark(stock, reinterpret_cast<const uint8_t*>(&second)), DBIERR_NONE);
    ASSERT_EQ(glue.GetCurrentRecord(stock, dbiNOLOCK, row.data(), nullptr), DBIERR_NONE);
    glue.PutField(stock, 2, row.data(), "Bea");
    // With the index held past the timeout, both the modify of record 2 and an append are refused
    // with DBIERR_FILELOCKED. The error text names the index file.
    EXPECT_EQ(glue.ModifyRecord(stock, row.data(), true), DBIERR_FILELOCKED);
    std::string text;
    glue.GetErrorString(DBIERR_FILELOCKED, text);
    EXPECT_EQ(text, "Index STOCK.NSX locked by another user.");
    glue.InitRecord(stock, row.data());
    EXPECT_EQ(glue.AppendRecord(stock, row.data(), true), DBIERR_FILELOCKED);
    xb_EndScope();
    holder.Send();
    // Exit 0 means the child's xb_EndScope succeeded after the parent let it go.
    EXPECT_EQ(holder.Wait(), 0);
}

TEST_F(RecordTest, ReadOnlyTableRefusesAppendsWithItsStatus) {
    hDBICur readOnly = 0;
    ASSERT_EQ(glue.OpenTable(db, "PEOPLE.DBF", "SXNSX", nullptr, nullptr, 0, dbiREADONLY, dbiOPENSHARED, xltFIELD,
                             false, nullptr, readOnly),
              DBIERR_NONE);
    glue.InitRecord(readOnly, rec.data());
    // On a table opened read-only, an append reports DBIERR_APPENDFAILED.
    EXPECT_EQ(glue.AppendRecord(readOnly, rec.data(), true), DBIERR_APPENDFAILED);
}

}  // namespace
