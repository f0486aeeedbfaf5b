// The engine components on real tables: seeks, scopes, filters, counts,
// moves and table creation through TXbase, the process-wide settings of
// TXbaseEnv, and the table with its own engine component.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/SysUtils.h"
#include "data/DataSource.h"
#include "data/DbTables.h"
#include "os/Paths.h"
#include "support/ChildProcess.h"
#include "support/EngineTables.h"
#include "support/TempDir.h"
#include "xbase/EngineGlue.h"
#include "xbase/FTS32.h"
#include "xbase/Xbase.h"
#include "xbase/Xbtable.h"
#include "xbengine/XbEngine.h"

namespace {

// The engine settings a test may change, put back afterwards.
int (*const engineSettings[])(int) = {xb_SetExact, xb_SetSoftSeek,   xb_SetDeleted,     xb_SetCentury,
                                      xb_SetEpoch, xb_SetDateFormat, xb_SetLockTimeout, xb_SetMemoBlockSize};

// Follows a dataset with a window of several buffered records, as a grid does.
class GridLink : public TDataLink {
public:
    // Walks each row the link buffers by moving the link's active record, reads NAME from each,
    // then puts the active record back. The rows come out in the order the grid shows them.
    std::vector<std::string> Rows() {
        std::vector<std::string> names;
        // The active record is restored after the loop, so ActiveRecord() and ActiveName() still
        // point at the grid's current row once Rows() returns.
        int saved = ActiveRecord();
        for (int i = 0; i < RecordCount(); ++i) {
            SetActiveRecord(i);
            names.push_back(DataSet()->FieldByName("NAME")->AsString());
        }
        SetActiveRecord(saved);
        return names;
    }
    // Reads NAME through the dataset, so it gives the dataset's current record, which the test
    // expects to match the grid's active row.
    std::string ActiveName() { return DataSet()->FieldByName("NAME")->AsString(); }
};

// Counts the work areas from 1 to 255 that carry an alias. The creation test compares this count
// before and after building a table, to see that no area was left open.
int OpenAreaCount() {
    int count = 0;
    for (int area = 1; area <= 255; ++area)
        if (*xb_Alias(area) != '\0') ++count;
    return count;
}

}  // namespace

class XbaseComponents : public ::testing::Test {
protected:
    // The glue is registered and every area is closed before each test, so handles and area
    // numbers do not carry over from an earlier test.
    void SetUp() override {
        registerEngineGlue();
        xb_CloseAll();
        // Calling a setter with 0 returns the value it held but also sets it to 0, so the value is
        // written straight back. Values are saved in array order, so TearDown can pair each one
        // with its setter by index.
        for (auto setting : engineSettings) {
            int value = setting(0);
            setting(value);
            savedSettings_.push_back(value);
        }
        // As the program runs: deleted records hidden, short lock waits.
        xb_SetDeleted(XB_ON);
        xb_SetLockTimeout(50);
        // TXbaseEnv date settings rewrite these process-wide globals, as the date-format test
        // shows, so they are saved here and put back in TearDown.
        savedDateFormat_ = ShortDateFormat;
        savedSeparator_ = DateSeparator;
    }
    // Destroying the owner first frees every table, data source and engine component a test made,
    // before the session closes and the remaining areas are shut.
    void TearDown() override {
        owner_.reset();
        Session()->Close();
        xb_CloseAll();
        // Relies on savedSettings_ holding exactly one value per entry of engineSettings, in the
        // same order.
        for (size_t i = 0; i < savedSettings_.size(); ++i) engineSettings[i](savedSettings_[i]);
        ShortDateFormat = savedDateFormat_;
        DateSeparator = savedSeparator_;
    }

    // Makes a table with rows (each the text of every field in order) and tags.
    void MakeTable(const std::string& name, const std::vector<FieldSpec>& columns,
                   const std::vector<std::vector<std::string>>& rows, const std::vector<TagSpec>& tags) {
        // Each helper returns an empty string on success; any other text fails the assertion and
        // is printed. A failed ASSERT returns only from MakeTable, so callers keep running.
        const std::string path = dir.file(name);
        ASSERT_EQ(CreateTable(path, columns), "");
        ASSERT_EQ(FillTable(path, rows), "");
        ASSERT_EQ(TagTable(path, tags), "");
    }

    // Six people in three kinds; tags NAME (1), ID (2), KIND (3).
    void MakePeople(const std::string& name = "people.dbf") {
        // Records are numbered 1 to 6 in the order listed. The NAME tag indexes upper(NAME), so
        // seeks on it take upper-case keys such as "CLARK".
        MakeTable(name, {{"ID", "N", 6, 0}, {"NAME", "C", 10, 0}, {"KIND", "C", 4, 0}},
                  {{"1", "Adams", "A"},
                   {"2", "Baker", "B"},
                   {"3", "Clark", "A"},
                   {"4", "Davis", "C"},
                   {"5", "Evans", "B"},
                   {"6", "Moore", "A"}},
                  {{"NAME", "upper(NAME)"}, {"ID", "id"}, {"KIND", "kind"}});
    }

    // Created on first use. Every component a test builds is owned by it, so owner_.reset() in
    // TearDown frees them all together and no test deletes a Bound member itself.
    TComponent* Owner() {
        if (!owner_) owner_ = std::make_unique<TComponent>(nullptr);
        return owner_.get();
    }

    // Raw pointers that Owner() owns; they stay valid until TearDown.
    struct Bound {
        TTable* table;
        TDataSource* source;
        TXbase* xbase;
    };

    // A table with its data source and engine component, as the data module
    // places them; opened unless told otherwise.
    Bound Bind(const std::string& file, const std::string& indexName, bool open = true) {
        // The table gets its name, type and index before Open. The source links the table, and the
        // engine component reaches the table through that source.
        Bound b{new TTable(Owner()), new TDataSource(Owner()), new TXbase(Owner())};
        b.table->SetDatabaseName(dir.path());
        b.table->SetTableName(file);
        b.table->SetTableType(ttSXNSX);
        b.table->SetIndexName(indexName);
        b.source->SetDataSet(b.table);
        b.xbase->SetDataSource(b.source);
        // Tests that change settings which only take effect at open, such as exclusive use, a
        // stored query or extra indexes, pass open=false and call Open themselves.
        if (open) b.table->Open();
        return b;
    }

    static std::string Name(TDataSet* ds) { return ds->FieldByName("NAME")->AsString(); }

    // The names from the first record to the last.
    static std::vector<std::string> AllNames(TDataSet* ds) {
        std::vector<std::string> names;
        for (ds->First(); !ds->Eof(); ds->Next()) names.push_back(Name(ds));
        return names;
    }

    // A fresh temporary directory for each test; every table path is built from it.
    TempDir dir;

private:
    std::unique_ptr<TComponent> owner_;
    std::vector<int> savedSettings_;
    std::string savedDateFormat_;
    // Overwritten in SetUp before TearDown reads it.
    char savedSeparator_ = '/';
};

// ---------------------------------------------------------------------------
// Seek

TEST_F(XbaseComponents, SeekStandsOnTheFoundRecordAndMatchesPrefixes) {
    // The "DA" case shows that a partial key finds the first name that starts with it, here Davis.
    MakePeople();
    Bound b = Bind("people.dbf", "NAME");
    struct Case {
        const char* key;
        const char* name;
    } cases[] = {{"CLARK", "Clark"}, {"DA", "Davis"}, {"ADAMS", "Adams"}, {"MOORE", "Moore"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(b.xbase->Seek(c.key)) << c.key;
        EXPECT_TRUE(b.xbase->Found()) << c.key;
        EXPECT_FALSE(b.xbase->Eof()) << c.key;
        EXPECT_EQ(Name(b.table), c.name) << c.key;
    }
    // A numeric tag reads the key text as a number.
    b.table->SetIndexName("ID");
    EXPECT_TRUE(b.xbase->Seek("4"));
    EXPECT_EQ(Name(b.table), "Davis");
}

// Each key misses in a different place: CARTER sorts between BAKER and CLARK, ZZZ after the last
// key and A0 before ADAMS. Both soft-seek settings must still report a miss at end of file.
TEST_F(XbaseComponents, SeekMissLeavesTheDatasetAtEndOfFileAlsoWithSoftSeek) {
    MakePeople();
    Bound b = Bind("people.dbf", "NAME");
    for (int softSeek : {0, 1}) {
        xb_SetSoftSeek(softSeek);
        for (const char* key : {"CARTER", "ZZZ", "A0"}) {
            // Moving to the first record before each seek ensures that Eof comes from the seek,
            // not from the miss before it.
            b.table->First();
            EXPECT_FALSE(b.xbase->Seek(key)) << key << " soft seek " << softSeek;
            EXPECT_TRUE(b.table->Eof()) << key << " soft seek " << softSeek;
            EXPECT_TRUE(b.xbase->Eof());
            EXPECT_FALSE(b.xbase->Found());
        }
    }
}

// A successful seek for BROWN that lands on ID 2 proves the pending edit was written and the NAME
// tag updated before the seek for EVANS moved away.
TEST_F(XbaseComponents, SeekWhileEditingPostsTheEditFirst) {
    MakePeople();
    Bound b = Bind("people.dbf", "NAME");
    ASSERT_TRUE(b.xbase->Seek("BAKER"));
    b.table->Edit();
    b.table->FieldByName("NAME")->SetAsString("Brown");
    EXPECT_TRUE(b.xbase->Seek("EVANS"));
    EXPECT_EQ(b.table->State(), dsBrowse);
    ASSERT_TRUE(b.xbase->Seek("BROWN"));
    EXPECT_EQ(b.table->FieldByName("ID")->AsInteger(), 2);

    // A pending insert is posted too.
    b.table->Insert();
    b.table->FieldByName("ID")->SetAsInteger(7);
    b.table->FieldByName("NAME")->SetAsString("Young");
    EXPECT_TRUE(b.xbase->Seek("YOUNG"));
    EXPECT_EQ(b.table->FieldByName("ID")->AsInteger(), 7);
    EXPECT_EQ(b.xbase->RecCount(), 7);
}

// ---------------------------------------------------------------------------
// Scopes and filters

TEST_F(XbaseComponents, ScopeShowsOnlyItsKeysAndEmptyBoundsClearIt) {
    // KIND order groups A, B and C. Within one kind, records keep record-number order, so kind A
    // gives Adams, Clark, Moore.
    MakePeople();
    Bound b = Bind("people.dbf", "KIND");
    struct Case {
        const char* low;
        const char* high;
        std::vector<std::string> names;  // in KIND order, ties by record number
    } cases[] = {
        {"A", "A", {"Adams", "Clark", "Moore"}},
        {"B", "", {"Baker", "Evans"}},
        {"B", "C", {"Baker", "Evans", "Davis"}},
        {"", "", {"Adams", "Clark", "Moore", "Baker", "Evans", "Davis"}},
        {"X", "X", {}},
    };
    for (const Case& c : cases) {
        b.table->Last();  // the scope must not depend on where the dataset stood
        // Setting a scope is expected to place the dataset on its first record, as the Bof check
        // shows. Both bounds empty clears the scope; "B" with an empty high shows only kind B; "X"
        // matches nothing.
        b.xbase->SetScope(c.low, c.high);
        EXPECT_TRUE(b.table->Bof()) << c.low << ".." << c.high;
        EXPECT_EQ(AllNames(b.table), c.names) << c.low << ".." << c.high;
        // Count counts only the records inside the scope, while RecCount stays at the file's six
        // records.
        EXPECT_EQ(b.xbase->Count(), static_cast<int>(c.names.size())) << c.low << ".." << c.high;
        EXPECT_EQ(b.xbase->RecCount(), 6);
        std::string low;
        // Reading the low bound back must return exactly what was set, including the empty string.
        b.xbase->GetScope(XB_SCOPE_LOW, low);
        EXPECT_EQ(low, c.low);
    }
}

// A link with four buffers stands in for a grid that shows several rows at once.
TEST_F(XbaseComponents, SeekAndScopeShowInALinkHoldingSeveralRecords) {
    MakePeople();
    Bound b = Bind("people.dbf", "NAME");
    GridLink grid;
    grid.SetDataSource(b.source);
    grid.SetBufferCount(4);
    b.table->First();
    ASSERT_EQ(grid.Rows(), (std::vector<std::string>{"Adams", "Baker", "Clark", "Davis"}));

    // After a seek, the rows around the found record are not fixed. The checks below only require
    // an unbroken run of NAME order that contains Evans at the active row.
    ASSERT_TRUE(b.xbase->Seek("EVANS"));
    EXPECT_EQ(grid.ActiveName(), "Evans");
    // The window is a run of the NAME order that holds the found record.
    std::vector<std::string> order = {"Adams", "Baker", "Clark", "Davis", "Evans", "Moore"};
    std::vector<std::string> rows = grid.Rows();
    ASSERT_FALSE(rows.empty());
    // The index of the window's first row in NAME order. For a window starting at Baker, start is
    // 1 and the run is Baker through Evans.
    auto start = std::find(order.begin(), order.end(), rows.front()) - order.begin();
    // Makes sure the window fits inside the six names before the slice below is built.
    ASSERT_LE(start + rows.size(), order.size());
    EXPECT_EQ(rows, std::vector<std::string>(order.begin() + start, order.begin() + start + rows.size()));
    EXPECT_EQ(rows[static_cast<size_t>(grid.ActiveRecord())], "Evans");

    // Order 3 is the KIND tag, the third tag MakePeople creates.
    b.xbase->SetOrder(3);  // KIND
    b.xbase->SetScope("B", "B");
    // The B..B scope leaves only two rows, so the four-row window holds just Baker and Evans, and
    // the active row is the first of them.
    EXPECT_EQ(grid.Rows(), (std::vector<std::string>{"Baker", "Evans"}));
    EXPECT_EQ(grid.ActiveName(), "Baker");
    // Clearing the scope refills the window from the top of KIND order: the three kind-A names,
    // then Baker.
    b.xbase->SetScope("", "");
    EXPECT_EQ(grid.Rows(), (std::vector<std::string>{"Adams", "Clark", "Moore", "Baker"}));
    // Detaches the link from the source before the local link goes out of scope.
    grid.SetDataSource(nullptr);
}

TEST_F(XbaseComponents, QueryFiltersTheTableAndHoldsAcrossReopening) {
    MakePeople();
    Bound b = Bind("people.dbf", "NAME", false);
    // On a closed table, Query only stores the expression and returns 0. Filter() reads the stored
    // text back.
    EXPECT_EQ(b.xbase->Query("KIND = 'A'"), 0);  // closed: only stored
    EXPECT_EQ(b.xbase->Filter(), "KIND = 'A'");
    b.table->Open();
    EXPECT_EQ(AllNames(b.table), (std::vector<std::string>{"Adams", "Clark", "Moore"}));
    EXPECT_EQ(b.xbase->Count(), 3);
    // The filter hides records from navigation and from Count, but RecCount still reports all six
    // in the file.
    EXPECT_EQ(b.xbase->RecCount(), 6);

    // Closing and reopening must keep the stored filter, so Count stays 3.
    b.table->Close();
    b.table->Open();
    EXPECT_EQ(b.xbase->Count(), 3);

    b.xbase->SetFilter("ID > 4");
    EXPECT_EQ(AllNames(b.table), (std::vector<std::string>{"Evans", "Moore"}));
    // An empty query is expected to return nonzero on the open table and to drop the filter, so
    // all six names come back.
    EXPECT_NE(b.xbase->Query(""), 0);
    EXPECT_EQ(AllNames(b.table).size(), 6u);
}

// ---------------------------------------------------------------------------
// Moves, counts and record state

TEST_F(XbaseComponents, GoGoTopAndGoBottomMoveTheDataset) {
    MakePeople();
    Bound b = Bind("people.dbf", "NAME");
    // Go takes a record number, not a position in the index: record 4 is Davis, even though the
    // NAME tag is active.
    b.xbase->Go(4);
    EXPECT_EQ(Name(b.table), "Davis");
    EXPECT_EQ(b.xbase->RecNo(), 4);
    b.xbase->GoBottom();
    EXPECT_EQ(Name(b.table), "Moore");
    b.xbase->GoTop();
    EXPECT_EQ(Name(b.table), "Adams");
    b.xbase->Skip(2);
    EXPECT_EQ(Name(b.table), "Clark");
    // One deletion-flag byte plus the widths of ID (6), NAME (10) and KIND (4) gives 21.
    EXPECT_EQ(b.xbase->RecSize(), 1 + 6 + 10 + 4);
}

TEST_F(XbaseComponents, RecordDeletedReadsTheDeletionFlag) {
    MakePeople();
    std::string path = dir.file("people.dbf");
    // Works on the file directly through the engine, with no component. xb_Use returns a nonzero
    // area when the open succeeds.
    ASSERT_NE(xb_Use(path.c_str(), "MARKING", XB_EXCLUSIVE, XB_DRIVER_NSX), 0);
    xb_Go(2);
    xb_Delete();
    xb_Close();
    xb_SetDeleted(XB_OFF);  // deleted records visible
    // An empty index name means record order, so the flags below are listed by record number.
    Bound b = Bind("people.dbf", "");
    b.table->First();
    std::vector<bool> deleted;
    for (; !b.table->Eof(); b.table->Next()) deleted.push_back(b.xbase->RecordDeleted());
    EXPECT_EQ(deleted, (std::vector<bool>{false, true, false, false, false, false}));

    // A table with no records must report false rather than read a flag from a nonexistent record.
    MakeTable("empty.dbf", {{"NAME", "C", 10, 0}}, {}, {});
    Bound empty = Bind("empty.dbf", "");
    EXPECT_FALSE(empty.xbase->RecordDeleted());
}

TEST_F(XbaseComponents, ReadsShowADeletedRecordExactlyWhenTheEngineShowsIt) {
    MakePeople();
    std::string path = dir.file("people.dbf");
    ASSERT_NE(xb_Use(path.c_str(), "MARKING", 2, 3), 0);
    // Records 1 and 3, Adams and Clark, are marked deleted.
    for (int recNo : {1, 3}) {
        xb_Go(recNo);
        xb_Delete();
    }
    xb_Close();
    // TXbaseEnv changes process-wide engine settings, so this local component affects the table
    // opened below.
    TXbaseEnv env(nullptr);
    env.SetDeleted(true);
    Bound b = Bind("people.dbf", "NAME");
    // The setting changes while the table is open, as the full-text rebuild does.
    env.SetDeleted(false);
    b.xbase->Go(3);
    // The bookmark is taken while deleted records are shown, so it points at the deleted Clark
    // record.
    const TBookmark clark = b.table->GetBookmark();

    struct Case {
        bool hidden;  // the engine's Deleted setting
        const char* move;
        std::function<void()> act;
        const char* name;
        bool deleted;
        bool eof = false;
    } cases[] = {
        {false, "Seek", [&] { b.xbase->Seek("CLARK"); }, "Clark", true},
        {false, "Go", [&] { b.xbase->Go(1); }, "Adams", true},
        {false, "GoAndPrefetch", [&] { b.xbase->GoAndPrefetch(1, 3); }, "Adams", true},
        {false, "GoTop", [&] { b.xbase->GoTop(); }, "Adams", true},
        {false, "Refresh", [&] { b.xbase->Go(3), b.table->Refresh(); }, "Clark", true},
        {false, "GotoBookmark", [&] { b.table->GotoBookmark(clark); }, "Clark", true},
        {false, "Skip", [&] { b.xbase->GoTop(), b.xbase->Skip(2); }, "Clark", true},
        {true, "Seek", [&] { b.xbase->Seek("CLARK"); }, "Moore", false, true},  // a miss: end of file
        {true, "GoTop", [&] { b.xbase->GoTop(); }, "Baker", false},
        {true, "Skip", [&] { b.xbase->GoTop(), b.xbase->Skip(1); }, "Davis", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.move) + (c.hidden ? ", deleted hidden" : ", deleted shown"));
        // The setting changes on the open table before each move, so every move has to read the
        // current Deleted setting.
        env.SetDeleted(c.hidden);
        // Every case starts from the same record, so the name it ends on comes from its own move.
        b.xbase->GoBottom();
        c.act();
        EXPECT_EQ(Name(b.table), c.name);
        EXPECT_EQ(b.xbase->RecordDeleted(), c.deleted);
        EXPECT_EQ(b.table->Eof(), c.eof);
    }
}

// Go hands the dataset the record it read from the file a moment before;
// what another workstation writes after that is seen at the next read.
TEST_F(XbaseComponents, ARecordAnotherWorkstationWritesAfterGoIsSeenAtTheNextRead) {
    RUN_OFFSCREEN_TO_FORK();
    MakePeople();
    Bound b = Bind("people.dbf", "NAME");
    const std::string path = dir.file("people.dbf");
    const struct {
        const char* read;
        std::function<void()> act;
        const char* written;
    } cases[] = {
        {"Refresh", [&] { b.table->Refresh(); }, "Clarke"},
        {"Go", [&] { b.xbase->Go(3); }, "Clarkson"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        // The dataset reads Clark before the other process writes, so the later read has to fetch
        // the new text.
        b.xbase->Go(3);
        // The writer runs in a separate process, so its open, lock and write behave like another
        // workstation on the same file.
        ChildProcess other([&](ChildProcess&) {
            if (xb_Use(path.c_str(), "OTHER", XB_SHARED, XB_DRIVER_NSX) == 0)
                throw std::runtime_error("cannot open the table");
            xb_Go(3);
            if (xb_Replace("NAME", XB_REPLACE_TEXT, c.written) == 0)
                throw std::runtime_error("cannot write the record");
            // Flushes the change to the file before the area closes, so the parent's next read can
            // see it.
            xb_Commit();
            xb_Close();
        });
        // Waits for the writer to finish before the parent reads; a nonzero result fails the test
        // here.
        ASSERT_EQ(other.Wait(), 0);
        // The "Go" case moves to record 3 again even though the dataset already stands there; the
        // fresh name must still appear.
        c.act();
        EXPECT_EQ(Name(b.table), c.written);
    }
}

TEST_F(XbaseComponents, CommitWhileInsertingPostsAndWritesTheRecord) {
    MakePeople();
    Bound b = Bind("people.dbf", "NAME");
    b.table->Insert();
    b.table->FieldByName("ID")->SetAsInteger(7);
    b.table->FieldByName("NAME")->SetAsString("Young");
    // Commit in insert state first posts the insert, so the dataset returns to browse and the file
    // holds seven records.
    b.xbase->Commit();
    EXPECT_EQ(b.table->State(), dsBrowse);
    EXPECT_EQ(b.xbase->RecCount(), 7);

    // Another open of the file sees the record.
    int before = xb_WorkArea(nullptr);
    std::string path = dir.file("people.dbf");
    // A second shared open of the same file is used to check that the record reached disk, not
    // just the component's own buffers.
    int other = xb_Use(path.c_str(), "PEEK", XB_SHARED, XB_DRIVER_NSX);
    ASSERT_NE(other, 0);
    EXPECT_EQ(xb_RecCount(), 7);
    xb_Go(7);
    EXPECT_STREQ(xb_GetTrimString("NAME"), "Young");
    xb_Close();
    // The saved area is selected again only if one was selected before; 0 means none was.
    if (before != 0) xb_Select(before);
}

TEST_F(XbaseComponents, LockedSeesTheLockOfAnotherHolder) {
    MakePeople();
    Bound b = Bind("people.dbf", "NAME");
    // The table's handle is its engine work area, and it is used to select that area again.
    int tableArea = static_cast<int>(b.table->Handle());
    std::string path = dir.file("people.dbf");
    int other = xb_Use(path.c_str(), "HOLDER", XB_SHARED, XB_DRIVER_NSX);
    ASSERT_NE(other, 0);
    // The lock is taken in the second area, so for the table's area it is another holder's lock.
    ASSERT_NE(xb_Rlock(2), 0);
    xb_Select(tableArea);
    EXPECT_TRUE(b.xbase->Locked(2));
    // Only record 2 is locked; record 3 must read as free.
    EXPECT_FALSE(b.xbase->Locked(3));
    // Locks belong to the area that took them, so the holder's area is selected to release them.
    xb_Select(other);
    xb_Unlock(XB_UNLOCK_ALL);
    EXPECT_FALSE(b.xbase->Locked(2));
    xb_Select(other);
    xb_Close();
}

TEST_F(XbaseComponents, AHeldAppendLockRefusesAnotherTablesInsertUntilLetGo) {
    MakePeople();
    // Two components open the same file, each in its own area.
    Bound holder = Bind("people.dbf", "ID");
    Bound other = Bind("people.dbf", "ID");
    ASSERT_TRUE(holder.xbase->lockAppend());

    other.table->Append();
    other.table->FieldByName("ID")->SetAsInteger(7);
    try {
        // While the holder keeps the append lock, the other table's post must fail with this exact
        // database error; reaching the next line means it did not.
        other.table->Post();
        ADD_FAILURE() << "the insert went ahead";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Record locked by another user.");
    }
    // Cancel takes the failed insert out of insert state, and the count confirms nothing was
    // written.
    other.table->Cancel();
    EXPECT_EQ(other.xbase->RecCount(), 6);

    holder.table->Append();  // the holder's own insert goes ahead
    holder.table->FieldByName("ID")->SetAsInteger(7);
    holder.table->Post();
    // Once the holder lets go, the other table's append goes through, and it sees both new
    // records: 6 + 2 = 8.
    holder.xbase->unlockAppend();
    other.table->Append();
    other.table->FieldByName("ID")->SetAsInteger(8);
    other.table->Post();
    EXPECT_EQ(other.xbase->RecCount(), 8);
}

TEST_F(XbaseComponents, PaddedFieldValueFillsStringFieldsToTheirWidth) {
    MakePeople();
    Bound b = Bind("people.dbf", "NAME");
    ASSERT_TRUE(b.xbase->Seek("BAKER"));
    std::string value;
    // Character fields come back padded with spaces to their full width: "Baker" plus 5 spaces
    // fills NAME's 10.
    b.xbase->PaddedFieldValue("NAME", value);
    EXPECT_EQ(value, "Baker     ");
    // A numeric field comes back without padding, as "2".
    b.xbase->PaddedFieldValue("ID", value);
    EXPECT_EQ(value, "2");
}

// The full-text key of a patient, made straight from the record, is what the
// fields read give: each padded to its width, all upper-cased (letters only,
// ASCII only). Also while the record is edited, and for a table opened anew
// with its fields elsewhere.
TEST_F(XbaseComponents, PatientKeyIsTheUpperCasedPaddedFieldsAsTheyRead) {
    // Each row gives RecName, Addr, Phone1, Phone2 and SSN, in that order. The rows cover mixed
    // case, non-ASCII bytes, control bytes, empty fields and values that fill their width.
    const std::vector<std::vector<std::string>> rows = {
        {"smith, john", "12 elm st", "(555)123-4567", "", "123-45-6789"},
        {"`az{ AZ@[ mixed Case", "\xe1\xe9\xf1 caf\xe9 \x7f~", "a\tb", "tab at end\t\t", "x"},
        {"", "", "", "", ""},
        {"abcdefghijklmnopqrstuvwxyz0123", "ABCDEFGHIJKLMNOPQRSTUVWXYZ_-+*", "zzzzzzzzzzzzzzzzzzzz", "aaaa", "qwertyuiopa"},
        // Control bytes only in the last bytes of a field, past its whole eights.
        {"a", "b", "c", "(555)123-4567   ab\t", "123-45-678\t"},
    };
    // The key takes the fields in this order, whatever their order in the record.
    const char* const names[] = {"RecName", "Addr", "Phone1", "Phone2", "SSN"};
    // Builds the key expected from each field's padded value, joined in order and then
    // upper-cased.
    auto expected = [&](TXbase* Engine) {
        std::string key, value;
        for (const char* name : names) {
            Engine->PaddedFieldValue(name, value);
            key += value;
        }
        return UpperCase(key);
    };
    // The second layout moves the same five fields to other positions and puts a numeric field and
    // an extra field between them, so the key cannot rely on field offsets.
    const std::vector<std::vector<FieldSpec>> layouts = {
        {{"RECNAME", "C", 30, 0}, {"ADDR", "C", 30, 0}, {"PHONE1", "C", 20, 0}, {"PHONE2", "C", 20, 0},
         {"SSN", "C", 11, 0}},
        // The same fields elsewhere in the record and in another order, with a number first.
        {{"ID", "N", 6, 0}, {"SSN", "C", 11, 0}, {"PHONE2", "C", 20, 0}, {"NOTE", "C", 7, 0}, {"PHONE1", "C", 20, 0},
         {"ADDR", "C", 30, 0}, {"RECNAME", "C", 30, 0}},
    };
    // Opened later, once per layout; the placeholder name is replaced before each Open.
    Bound b = Bind("patients.dbf", "", false);
    for (size_t layout = 0; layout < layouts.size(); ++layout) {
        std::vector<std::vector<std::string>> filled;
        for (const auto& row : rows) {
            if (layout == 0) {
                filled.push_back(row);
            } else {
                // Maps each row onto the second layout's field order: ID, SSN, PHONE2, NOTE,
                // PHONE1, ADDR, RECNAME.
                filled.push_back({"7", row[4], row[3], "note", row[2], row[1], row[0]});
            }
        }
        const std::string file = "patients" + std::to_string(layout) + ".dbf";
        MakeTable(file, layouts[layout], filled, {});
        // Close has to come before the table name changes. On the first pass the table was never
        // opened.
        b.table->Close();
        b.table->SetTableName(file);
        b.table->Open();
        for (size_t r = 0; r < rows.size(); ++r) {
            // Record numbers start at 1, so row r is record r + 1.
            b.xbase->Go(static_cast<int>(r + 1));
            const std::string key = patientFtsKey(b.xbase);
            // The field widths add up to 30 + 30 + 20 + 20 + 11 = 111.
            EXPECT_EQ(key.size(), 111u) << file << " record " << r + 1;
            EXPECT_EQ(key, expected(b.xbase)) << file << " record " << r + 1;
        }
        // An unposted edit must show in the key, because it reads the fields as they stand.
        b.table->Edit();
        b.table->FieldByName("ADDR")->SetAsString("edited street");
        // Addr fills bytes 30 to 59 of the key, after the 30-byte RecName. "EDITED STREET" is 13
        // characters, so 17 spaces fill out the 30.
        EXPECT_EQ(patientFtsKey(b.xbase).substr(30, 30), "EDITED STREET" + std::string(17, ' ')) << file;
        EXPECT_EQ(patientFtsKey(b.xbase), expected(b.xbase)) << file;
        // Cancel drops the edit, so the next layout starts from clean data.
        b.table->Cancel();
    }
}

// Every engine call selects the table's area and puts the previous one back.
TEST_F(XbaseComponents, CallsLeaveTheSelectedWorkAreaAsTheyFoundIt) {
    MakePeople("a.dbf");
    MakePeople("b.dbf");
    Bound a = Bind("a.dbf", "NAME");
    Bound b = Bind("b.dbf", "NAME");
    int areaA = static_cast<int>(a.table->Handle());
    // The two tables must sit in different areas, or the checks below could not tell whether an
    // area was left changed.
    ASSERT_NE(areaA, static_cast<int>(b.table->Handle()));
    std::string text;
    std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Seek", [&] { b.xbase->Seek("DAVIS"); }},
        {"Seek miss", [&] { b.xbase->Seek("NOBODY"); }},
        {"Found", [&] { b.xbase->Found(); }},
        {"SetScope", [&] { b.xbase->SetScope("C", "E"); }},
        {"GetScope", [&] { b.xbase->GetScope(XB_SCOPE_HIGH, text); }},
        {"Query", [&] { b.xbase->Query("ID > 1"); }},
        {"Count", [&] { b.xbase->Count(); }},
        {"RecCount", [&] { b.xbase->RecCount(); }},
        {"Go", [&] { b.xbase->Go(3); }},
        {"GoAndPrefetch", [&] { b.xbase->GoAndPrefetch(3, 5); }},
        {"GoTop", [&] { b.xbase->GoTop(); }},
        {"GoBottom", [&] { b.xbase->GoBottom(); }},
        {"Locked", [&] { b.xbase->Locked(1); }},
        {"lockAppend", [&] { b.xbase->lockAppend(); }},
        {"unlockAppend", [&] { b.xbase->unlockAppend(); }},
        {"Commit", [&] { b.xbase->Commit(); }},
        {"SetOrder", [&] { b.xbase->SetOrder(2); }},
        {"IndexOrd", [&] { b.xbase->IndexOrd(); }},
        {"TagName", [&] { b.xbase->TagName(1); }},
        {"SysProp", [&] { b.xbase->SysProp(XB_SP_TAG_COUNT, 0); }},
    };
    // Area A is selected before each call on B's component, so a call that left B's area selected
    // would show up by name.
    for (auto& [name, call] : calls) {
        xb_Select(areaA);
        call();
        EXPECT_EQ(xb_WorkArea(nullptr), areaA) << name;
    }
    // The table of A was not touched.
    EXPECT_EQ(a.xbase->Count(), 6);
}

// ---------------------------------------------------------------------------
// Orders and indexes

TEST_F(XbaseComponents, SetOrderSwitchesTheTableIndexAndKeepsTheRecord) {
    MakePeople();
    Bound b = Bind("people.dbf", "NAME");
    ASSERT_TRUE(b.xbase->Seek("CLARK"));
    // SetOrder returns the order it replaces: order 1 (NAME) gives way to 2 (ID).
    EXPECT_EQ(b.xbase->SetOrder(2), 1);
    EXPECT_EQ(b.xbase->IndexOrd(), 2);
    EXPECT_TRUE(SameText(b.table->IndexName(), "ID"));
    EXPECT_TRUE(SameText(b.xbase->TagName(3), "KIND"));
    // The record stays Clark across the switch, and Next follows ID order from 3 to Davis at 4.
    EXPECT_EQ(Name(b.table), "Clark");
    b.table->Next();
    EXPECT_EQ(Name(b.table), "Davis");
    // Switching to record order returns the previous order 2 and clears the table's index name.
    EXPECT_EQ(b.xbase->SetOrder(XB_RECORD_ORDER), 2);
    EXPECT_EQ(b.table->IndexName(), "");
}

TEST_F(XbaseComponents, IndexTagBuildsATagAndMakesItTheTableIndex) {
    MakePeople();
    Bound b = Bind("people.dbf", "NAME", false);
    // The table is opened exclusively before a tag is built on it.
    b.table->SetExclusive(true);
    b.table->Open();
    int percent = -1;
    // The hook keeps the last percentage reported, which must end at 100 once the build finishes.
    b.xbase->SetGaugeHook([&](int p) { percent = p; });
    // The new tag becomes the current order and joins the table's index list, giving 4 definitions
    // with NAME, ID and KIND.
    int order = b.xbase->IndexTag("", "KindName", "kind + upper(name)", XB_INDEX_PLAIN, true, "");
    b.xbase->SetGaugeHook(nullptr);
    ASSERT_GT(order, 0);
    EXPECT_EQ(b.xbase->IndexOrd(), order);
    EXPECT_TRUE(SameText(b.table->IndexName(), "KindName"));
    EXPECT_EQ(b.table->IndexDefs().Count(), 4);
    EXPECT_EQ(percent, 100);
    // Descending: kind C first, then B from EVANS down.
    EXPECT_EQ(AllNames(b.table), (std::vector<std::string>{"Davis", "Evans", "Baker", "Moore", "Clark", "Adams"}));
    // KIND is 4 characters wide, so the key is "B" padded to 4 and followed by the upper-cased
    // name.
    EXPECT_TRUE(b.xbase->Seek("B   EVANS"));
    EXPECT_EQ(Name(b.table), "Evans");

    // A table opened without any tag learns of the one built on it.
    MakeTable("plain.dbf", {{"NAME", "C", 10, 0}}, {{"Baker"}, {"Adams"}}, {});
    Bound plain = Bind("plain.dbf", "", false);
    plain.table->SetExclusive(true);
    plain.table->Open();
    ASSERT_EQ(plain.table->IndexDefs().Count(), 0);
    // Building a tag must also update the index definitions of a table that opened with none; the
    // field list comes from the NAME inside upper(name).
    ASSERT_GT(plain.xbase->IndexTag("", "ByName", "upper(name)", XB_INDEX_PLAIN, false, ""), 0);
    ASSERT_EQ(plain.table->IndexDefs().Count(), 1);
    EXPECT_TRUE(SameText(plain.table->IndexDefs().Items(0).Name(), "ByName"));
    EXPECT_EQ(plain.table->IndexDefs().Items(0).Fields(), "NAME");
    EXPECT_EQ(plain.table->IndexFieldNames(), "NAME");
    EXPECT_EQ(AllNames(plain.table), (std::vector<std::string>{"Adams", "Baker"}));
}

TEST_F(XbaseComponents, IndexFileBuiltOnceOpensWithTheTableAsExtraIndex) {
    MakePeople();
    Bound builder = Bind("people.dbf", "", false);
    builder.table->SetExclusive(true);
    builder.table->Open();
    // The separate index file opens after the table's three tags, so its tag is order 4. It is
    // built descending, so Moore comes first.
    int order = builder.xbase->Index(dir.file("extra.nsx"), "upper(name)", XB_INDEX_PLAIN, true, "");
    ASSERT_EQ(order, 4);
    EXPECT_TRUE(SameText(builder.table->IndexName(), builder.xbase->TagName(order)));
    EXPECT_EQ(AllNames(builder.table).front(), "Moore");
    // Closes the builder's table so the cases below can reopen the file with the new index.
    builder.table->Close();

    // A line without extension gets the one of the table's type; the table
    // keeps its own index, or takes the first extra one when it had none.
    struct Case {
        const char* indexName;
        int order;
        const char* first;
    } cases[] = {{"KIND", 3, "Adams"}, {"", 4, "Moore"}};
    for (const Case& c : cases) {
        Bound b = Bind("people.dbf", c.indexName, false);
        // Added before Open, so the extra index opens together with the table and adds a fourth
        // tag.
        b.xbase->ExtraIndexes()->Add("extra");
        b.table->Open();
        EXPECT_EQ(b.xbase->SysProp(XB_SP_TAG_COUNT, 0), 4) << c.indexName;
        // A table opened with KIND keeps order 3, so Adams comes first. A table opened with no
        // index takes the extra tag at order 4, so Moore comes first.
        EXPECT_EQ(b.xbase->IndexOrd(), c.order) << c.indexName;
        EXPECT_EQ(AllNames(b.table).front(), c.first) << c.indexName;
        b.table->Close();
    }
}

// ---------------------------------------------------------------------------
// Table creation

TEST_F(XbaseComponents, CreateNewFieldsAndExecWriteATableAndLeaveNoAreaOpen) {
    MakePeople();
    Bound b = Bind("people.dbf", "NAME");
    int selected = static_cast<int>(b.table->Handle());
    // The table's area is selected so the test can check that creation selects it again
    // afterwards.
    xb_Select(selected);
    // The baseline for checking that neither a successful nor a failed creation leaves an area
    // open.
    int areasBefore = OpenAreaCount();

    struct Case {
        const char* file;
        bool withAlias;
    } cases[] = {{"new1.dbf", true}, {"new2.dbf", false}};
    for (const Case& c : cases) {
        std::string path = dir.file(c.file);
        // One case passes an alias and one does not; both must create the table the same way.
        int area = c.withAlias ? b.xbase->CreateNew(path, "NEWT", XB_DRIVER_NSX, 2)
                               : b.xbase->CreateNew(path, XB_DRIVER_NSX, 2);
        ASSERT_NE(area, 0) << c.file;
        b.xbase->CreateField("CODE", "C", 8, 0);
        b.xbase->CreateField("QTY", "N", 5, 0);
        EXPECT_TRUE(b.xbase->CreateExec()) << c.file;
        EXPECT_EQ(xb_WorkArea(nullptr), selected) << c.file;
        EXPECT_EQ(OpenAreaCount(), areasBefore) << c.file;

        // Reopens the new file to check its structure: two fields, QTY second in 1-based
        // numbering, and no records.
        ASSERT_NE(xb_Use(path.c_str(), "CHECK", XB_SHARED, XB_DRIVER_NSX), 0) << c.file;
        EXPECT_EQ(xb_FieldCount(), 2);
        EXPECT_STREQ(xb_FieldName(2), "QTY");
        EXPECT_EQ(xb_RecCount(), 0);
        xb_Close();
        // xb_Use selected the check area, so the table's area is selected again before the next
        // case.
        xb_Select(selected);
    }

    // A field the engine refuses spoils the table: nothing is written, no area stays.
    std::string bad = dir.file("bad.dbf");
    ASSERT_NE(b.xbase->CreateNew(bad, XB_DRIVER_NSX, 1), 0);
    // "Q" is not a field type the engine accepts, so the whole creation fails and no file is left
    // behind.
    b.xbase->CreateField("ODD", "Q", 8, 0);
    EXPECT_FALSE(b.xbase->CreateExec());
    EXPECT_FALSE(os::FileExists(bad));
    EXPECT_EQ(OpenAreaCount(), areasBefore);
    EXPECT_EQ(xb_WorkArea(nullptr), selected);
    // Without a definition there is nothing to write.
    EXPECT_FALSE(b.xbase->CreateExec());
    EXPECT_EQ(OpenAreaCount(), areasBefore);
}

// ---------------------------------------------------------------------------
// The program's numbering pattern: the new record takes the last number of
// the ID tag plus one, is written at once and edited again.

TEST_F(XbaseComponents, NewRecordTakesTheNextNumberAndStaysInEdit) {
    MakePeople();
    Bound b = Bind("people.dbf", "NAME");
    int lastNumber = 0;
    // Before each insert, the handler switches to the ID tag and goes to the bottom to read the
    // highest number, then restores the index the table had.
    b.table->BeforeInsert = [&](TDataSet*) {
        std::string remembered = b.table->IndexName();
        b.table->SetIndexName("ID");
        b.xbase->GoBottom();
        lastNumber = b.table->FieldByName("ID")->AsInteger();
        b.table->SetIndexName(remembered);
    };
    // The new record gets the next number and a placeholder name. Commit writes it at once, and
    // Edit puts the dataset back in edit state on that record.
    b.table->OnNewRecord = [&](TDataSet*) {
        b.table->FieldByName("ID")->SetAsInteger(++lastNumber);
        b.table->FieldByName("NAME")->SetAsString("<new>");
        b.xbase->Commit();
        b.table->Edit();
    };

    // The first append follows the six existing IDs and takes 7; the second takes 8.
    for (int expected : {7, 8}) {
        b.table->Append();
        EXPECT_EQ(b.table->State(), dsEdit) << expected;
        EXPECT_EQ(b.table->FieldByName("ID")->AsInteger(), expected);
        EXPECT_EQ(Name(b.table), "<new>");
        // Confirms the dataset stands on the record just written, not on the record next to it in
        // NAME order.
        EXPECT_EQ(b.xbase->RecNo(), expected);  // the new record, not a neighbour
        EXPECT_EQ(b.xbase->RecCount(), expected);
        // Renaming and posting edits the committed record rather than adding another, so no record
        // keeps the placeholder name.
        b.table->FieldByName("NAME")->SetAsString("Person" + std::to_string(expected));
        b.table->Post();
    }
    EXPECT_TRUE(b.xbase->Seek("PERSON7"));
    EXPECT_EQ(b.table->FieldByName("ID")->AsInteger(), 7);
    EXPECT_TRUE(b.xbase->Seek("PERSON8"));
    EXPECT_EQ(b.table->FieldByName("ID")->AsInteger(), 8);
    EXPECT_FALSE(b.xbase->Seek("<NEW>"));
}

// ---------------------------------------------------------------------------
// TXbaseEnv

TEST_F(XbaseComponents, OnlyOneSettingsComponentExists) {
    auto first = std::make_unique<TXbaseEnv>(nullptr);
    first->SetLockTimeout(1130);
    try {
        // A second settings component is refused in its constructor with this message while the
        // first exists.
        TXbaseEnv second(Owner());
        FAIL() << "a second settings component was made";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Removing extra TXbaseEnv component");
    }
    EXPECT_EQ(first->LockTimeout(), 1130);
    // The setter returns the value it replaces, so 1130 shows the engine still holds the first
    // component's timeout.
    EXPECT_EQ(xb_SetLockTimeout(1130), 1130);
    // Once the first is gone another may be made.
    first.reset();
    TXbaseEnv again(nullptr);
    EXPECT_EQ(again.Epoch(), 1900);
}

TEST_F(XbaseComponents, EpochIsHeldWithinItsRange) {
    TXbaseEnv env(nullptr);
    struct Case {
        int given, stored;
    } cases[] = {{0, 1900}, {1, 100}, {50, 100}, {99, 100}, {100, 100}, {1910, 1910},
                 {2999, 2999}, {3000, 2999}, {5000, 2999}};
    for (const Case& c : cases) {
        env.SetEpoch(c.given);
        EXPECT_EQ(env.Epoch(), c.stored) << c.given;
        // Setting the engine to the stored value returns the value it held before, so a match
        // proves the engine got the clamped value.
        EXPECT_EQ(xb_SetEpoch(c.stored), c.stored) << c.given;  // what the engine was given
    }
}

TEST_F(XbaseComponents, DateFormatSetsTheShortDateFormatAndSeparator) {
    TXbaseEnv env(nullptr);
    struct Case {
        TXbaseDateFrmt format;
        int engineFormat;
        char separator;
        const char* twoDigits;
        const char* fourDigits;
    } cases[] = {
        {dfAmerican, 0, '/', "mm/dd/yy", "mm/dd/yyyy"}, {dfAnsi, 1, '.', "yy.mm.dd", "yyyy.mm.dd"},
        {dfBritish, 2, '/', "dd/mm/yy", "dd/mm/yyyy"},  {dfFrench, 3, '/', "dd/mm/yy", "dd/mm/yyyy"},
        {dfGerman, 4, '.', "dd.mm.yy", "dd.mm.yyyy"},   {dfItalian, 5, '-', "dd-mm-yy", "dd-mm-yyyy"},
        {dfSpanish, 6, '-', "dd-mm-yy", "dd-mm-yyyy"},
    };
    for (bool century : {false, true}) {
        env.SetCentury(century);
        for (const Case& c : cases) {
            env.SetDateFormat(c.format);
            // Each format sets both the separator and the pattern; with the century on, the year
            // part has four digits.
            EXPECT_EQ(ShortDateFormat, century ? c.fourDigits : c.twoDigits) << c.format << " " << century;
            EXPECT_EQ(DateSeparator, c.separator) << c.format;
            // The engine setter returns its previous value, which must be the engine code for the
            // chosen format.
            EXPECT_EQ(xb_SetDateFormat(c.engineFormat), c.engineFormat) << c.format;
        }
    }
    // Turning the century off narrows the year again; on widens only once.
    env.SetCentury(true);
    env.SetCentury(true);
    EXPECT_EQ(ShortDateFormat, "dd-mm-yyyy");
    env.SetCentury(false);
    EXPECT_EQ(ShortDateFormat, "dd-mm-yy");
    // Returns the engine's previous value, which is 0 because the century was just turned off.
    EXPECT_EQ(xb_SetCentury(XB_OFF), 0);

    env.SetDateFormat(dfWinDefault);
    // The probe returns what the engine held after dfWinDefault, which must be 99. ShortDateFormat
    // only has to be non-empty.
    EXPECT_EQ(xb_SetDateFormat(XB_DATE_SYSTEM), 99);
    EXPECT_FALSE(ShortDateFormat.empty());
}

TEST_F(XbaseComponents, SettingsReachTheEngine) {
    TXbaseEnv env(nullptr);
    // The data module's settings.
    env.SetCentury(true);
    env.SetEpoch(1910);
    env.SetDateFormat(dfAmerican);
    env.SetLockTimeout(1130);
    env.SetDeleted(true);
    env.SetExact(true);
    env.SetSoftSeek(true);
    env.SetMemoBlockSize(32);
    EXPECT_EQ(ShortDateFormat, "mm/dd/yyyy");
    EXPECT_EQ(DateSeparator, '/');
    struct Probe {
        const char* name;
        int (*engineSetting)(int);
        int expected;
    } probes[] = {{"Century", xb_SetCentury, 1},         {"Epoch", xb_SetEpoch, 1910},
                  {"DateFormat", xb_SetDateFormat, 0},   {"LockTimeout", xb_SetLockTimeout, 1130},
                  {"Deleted", xb_SetDeleted, 1},         {"Exact", xb_SetExact, 1},
                  {"SoftSeek", xb_SetSoftSeek, 1},       {"MemoBlockSize", xb_SetMemoBlockSize, 32}};
    // Each setter returns the value it replaces, and passing the expected value back leaves the
    // setting as it was.
    for (const Probe& p : probes) {
        int now = p.engineSetting(p.expected);
        EXPECT_EQ(now, p.expected) << p.name;
    }
    // ErrorLevel also returns the previous level. Setting 2 and then restoring the old level must
    // hand back 2.
    int previous = env.ErrorLevel(2);
    EXPECT_EQ(env.ErrorLevel(previous), 2);
}

// ---------------------------------------------------------------------------
// TXbTable

TEST_F(XbaseComponents, XbTableSeeksOnItsOwnComponent) {
    MakePeople();
    // TXbTable carries its own engine component, so it seeks without a separate data source or
    // TXbase.
    auto* table = new TXbTable(Owner());
    table->SetDatabaseName(dir.path());
    table->SetTableName("people.dbf");
    table->SetTableType(ttSXNSX);
    table->SetIndexName("NAME");
    table->SetDisplayLabel("people.dbf");
    table->SetTurboRead(true);  // closed: only stored
    EXPECT_TRUE(table->TurboRead());
    // The filter is stored before Open and applied when the table opens.
    table->SetXbaseFilter("KIND <> 'C'");
    table->Open();

    EXPECT_TRUE(table->Seek("EVANS"));
    EXPECT_EQ(Name(table), "Evans");
    // Davis is kind C, so the filter hides him. The seek misses and leaves the table at end of
    // file, as a name that does not exist would.
    EXPECT_FALSE(table->Seek("DAVIS"));  // filtered out
    EXPECT_TRUE(table->Eof());
    EXPECT_FALSE(table->Seek("NOBODY"));
    EXPECT_EQ(AllNames(table), (std::vector<std::string>{"Adams", "Baker", "Clark", "Evans", "Moore"}));

    // Clearing the filter on the open table brings Davis back within reach of Seek.
    table->SetXbaseFilter("");
    EXPECT_TRUE(table->Seek("DAVIS"));
    EXPECT_EQ(table->DisplayLabel(), "people.dbf");
}
