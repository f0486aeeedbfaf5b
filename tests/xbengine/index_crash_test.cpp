// A writer that dies between its table write and its tags: the next open
// finds the mark it left, builds the tags again from the table and says so
// through xb_IndexError, whether the writer used the table shared or
// exclusively. Writers are forked children that die for real.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>

#include "IndexSupport.h"
#include "support/ChildProcess.h"
#include "xbengine/NsxFile.h"
#include "xbengine/NsxPage.h"
#include "xbengine/XbEngine.h"

namespace {

// The table file as another program sees it: records read and written with
// plain file calls, behind the engine's back.
class RawTable {
public:
    explicit RawTable(const std::string& path) : fd_(open(path.c_str(), O_RDWR)) {
        unsigned char head[12] = {};
        if (pread(fd_, head, sizeof head, 0) == sizeof head) {
            count_ = head[4] | head[5] << 8 | head[6] << 16 | static_cast<uint32_t>(head[7]) << 24;
            headerSize_ = head[8] | head[9] << 8;
        }
    }
    ~RawTable() { close(fd_); }

    void Put(uint32_t recNo, const std::string& record) {
        ASSERT_EQ(pwrite(fd_, record.data(), record.size(), Offset(recNo)), static_cast<ssize_t>(record.size()));
    }
    // The record and the end-of-file byte, then the count that shows it.
    void Append(const std::string& record) {
        Put(count_ + 1, record + '\x1A');
        ++count_;
        unsigned char count[4] = {static_cast<unsigned char>(count_), static_cast<unsigned char>(count_ >> 8),
                                  static_cast<unsigned char>(count_ >> 16), static_cast<unsigned char>(count_ >> 24)};
        ASSERT_EQ(pwrite(fd_, count, 4, 4), 4);
    }

private:
    off_t Offset(uint32_t recNo) const { return headerSize_ + static_cast<off_t>(recNo - 1) * recordSize; }

    static constexpr int recordSize = 1 + 10 + 6;
    int fd_;
    uint32_t count_ = 0;
    uint16_t headerSize_ = 0;
};

// A live record of the test table: NAME C 10, NUM N 6.
std::string Record(const std::string& name, int num) {
    char text[32];
    std::snprintf(text, sizeof text, " %-10.10s%6d", name.c_str(), num);
    return text;
}

// Every tag lists the table's records (deleted ones count) in key order.
void ExpectEveryTagMatchesTheTable() {
    const int tags = static_cast<int>(xb_SysProp(XB_SP_TAG_COUNT, 0));
    ASSERT_EQ(tags, 3);
    for (int order = 1; order <= tags; ++order) {
        xb_SetOrder(order);
        const std::string name = Str(xb_TagName(0));
        EXPECT_EQ(Walk(), ExpectedOrder(Str(xb_IndexKey()), Str(xb_IndexCondition()))) << name;
    }
    xb_SetOrder(XB_RECORD_ORDER);
}

class IndexCrashTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        path = dir.file("crash.dbf");
        index = dir.file("crash.nsx");
        MakeTable();
    }

    // Eight records and three tags, made anew.
    void MakeTable() {
        xb_CloseAll();
        unlink(path.c_str());
        unlink(index.c_str());
        ASSERT_EQ(CreateTable(path, {{"NAME", "C", 10, 0}, {"NUM", "N", 6, 0}}), "");
        ASSERT_EQ(FillTable(path, {{"delta", "400"},
                                   {"alpha", "100"},
                                   {"hotel", "800"},
                                   {"bravo", "200"},
                                   {"foxtrot", "600"},
                                   {"charlie", "300"},
                                   {"golf", "700"},
                                   {"echo", "500"}}),
                  "");
        ASSERT_GT(xb_Use(path.c_str(), "", XB_EXCLUSIVE, XB_DRIVER_NSX), 0);
        ASSERT_EQ(xb_IndexTag("", "NAME", "upper(name)", XB_INDEX_PLAIN, XB_ASCENDING, ""), 1);
        ASSERT_EQ(xb_IndexTag("", "NUM", "num", XB_INDEX_PLAIN, XB_ASCENDING, ""), 2);
        ASSERT_EQ(xb_IndexTag("", "BIG", "name", XB_INDEX_PLAIN, XB_ASCENDING, "num > 450"), 3);
        xb_CloseAll();
    }

    // A writer marks the index, makes change to the table behind it and dies
    // before its tags follow.
    void WriterDiesBeforeItsTagsFollow(const std::function<void(RawTable&)>& change) {
        ChildProcess writer([&](ChildProcess&) {
            auto tags = xb::NsxFile::Open(index);
            tags->beginIntent();
            RawTable table(path);
            change(table);
            _exit(0);
        });
        ASSERT_EQ(writer.Wait(), 0);
    }

    // A writer opens the table shared, begins a document scope, makes its
    // writes (an exit code other than 0 when one fails) and is killed there.
    void WriterKilledInsideAScopeAfter(const std::function<int()>& writes) {
        ChildProcess writer([&](ChildProcess& self) {
            if (xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX) == 0)
                _exit(1);
            xb_BeginScope();
            if (const int failed = writes())
                _exit(failed);
            self.ReadyToBeKilled();
        });
        ASSERT_TRUE(writer.KillWhenReady());
    }

    // Opens the table shared and checks what the open reported and the tags.
    void ExpectOpenReportsAndTagsMatch(int indexError) {
        ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
        EXPECT_EQ(xb_IndexError(), indexError);
        ExpectEveryTagMatchesTheTable();
        xb_CloseAll();
    }

    std::string path, index;
};

}  // namespace

TEST_F(IndexCrashTest, AWriterThatDiedBetweenTableAndTagsMakesTheNextOpenRebuild) {
    struct Case {
        const char* name;
        std::function<void(RawTable&)> change;
    };
    const Case cases[] = {
        {"a record appended", [](RawTable& t) { t.Append(Record("aardvark", 50)); }},
        {"a key changed", [](RawTable& t) { t.Put(3, Record("zulu", 800)); }},
        {"a record leaving a conditional tag", [](RawTable& t) { t.Put(5, Record("foxtrot", 10)); }},
        {"a record entering a conditional tag", [](RawTable& t) { t.Put(2, Record("alpha", 999)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable();
        WriterDiesBeforeItsTagsFollow(c.change);
        ExpectOpenReportsAndTagsMatch(XB_INDEX_REBUILT);
        // The rebuild cleared the mark: the open after it finds nothing to mend.
        ExpectOpenReportsAndTagsMatch(XB_INDEX_OK);
    }
}

TEST_F(IndexCrashTest, AWriterStillAtWorkIsNotTakenForDead) {
    ChildProcess writer([&](ChildProcess& self) {
        auto tags = xb::NsxFile::Open(index);
        tags->beginIntent();
        RawTable(path).Append(Record("aardvark", 50));
        self.Send();
        self.Receive();
        _exit(0);  // and then dies before its tags follow
    });
    ASSERT_TRUE(writer.Receive());
    ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(xb_IndexError(), XB_INDEX_OK);
    xb_SetOrder(1);
    EXPECT_FALSE(xb_Seek("AARDVARK"));

    writer.Send();
    ASSERT_EQ(writer.Wait(), 0);
    // The open in use finds the dead writer's mark at its next read.
    EXPECT_TRUE(xb_Seek("AARDVARK"));
    EXPECT_EQ(xb_RecNo(), 9);
    ExpectEveryTagMatchesTheTable();
    xb_CloseAll();
    ExpectOpenReportsAndTagsMatch(XB_INDEX_OK);
}

// A writer's mark may lie in any slot of the header: an open in use finds
// a dead writer's mark at its next seek wherever it lies, and the seek sees
// the table as the writer left it.
TEST_F(IndexCrashTest, ADeadWritersMarkInAnySlotIsFoundAtTheNextSeek) {
    for (const int slot : {0, 1, 15, 16, 17, 128, 239, 240, 254, 255}) {
        SCOPED_TRACE(slot);
        MakeTable();
        ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
        xb_SetOrder(1);
        ASSERT_TRUE(xb_Seek("CHARLIE"));
        ASSERT_FALSE(xb_Seek("ZULU"));

        // The mark and the table change of a writer that died before its
        // tags followed, written behind the engine's back.
        RawTable(path).Put(3, Record("zulu", 800));
        const int fd = open(index.c_str(), O_RDWR);
        const unsigned char mark = 1;
        ASSERT_EQ(pwrite(fd, &mark, 1, xb::nsxpage::hdrIntents + slot), 1);
        close(fd);

        EXPECT_TRUE(xb_Seek("ZULU"));
        EXPECT_EQ(xb_RecNo(), 3);
        ExpectEveryTagMatchesTheTable();
        xb_CloseAll();
        ExpectOpenReportsAndTagsMatch(XB_INDEX_OK);
    }
}

// The open in use chooses its order only after the writer died, as a
// document does when it looks a record up by its tag: the order is built
// again from the table, not given up for record order, where a seek would
// find nothing and the document would go on without the record.
TEST_F(IndexCrashTest, AnOrderChosenAfterAWriterDiedIsBuiltAgainAndSeeks) {
    ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    WriterDiesBeforeItsTagsFollow([](RawTable& t) { t.Put(3, Record("zulu", 800)); });

    xb_SetOrder(1);
    EXPECT_EQ(Str(xb_TagName(0)), "NAME");
    EXPECT_TRUE(xb_Seek("ZULU"));
    EXPECT_EQ(xb_RecNo(), 3);
    ExpectEveryTagMatchesTheTable();
    xb_CloseAll();
    ExpectOpenReportsAndTagsMatch(XB_INDEX_OK);
}

// The workstation that finds the mark and builds the tags again is itself
// stopped in the middle of that build: the next reader builds them again
// too, and never takes the file for one without its tags.
TEST_F(IndexCrashTest, AWorkstationStoppedWhileBuildingTheTagsAgainLeavesThemToBeBuiltAgain) {
    ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    WriterDiesBeforeItsTagsFollow([](RawTable& t) { t.Put(3, Record("zulu", 800)); });
    ChildProcess builder([&](ChildProcess& self) {
        xb_CloseAll();
        // Heard while the table is read, before any tag is written.
        xb_SetGaugeHook([&](int) { self.ReadyToBeKilled(); });
        xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX);
        _exit(1);
    });
    ASSERT_TRUE(builder.KillWhenReady());

    xb_SetOrder(1);
    EXPECT_EQ(Str(xb_TagName(0)), "NAME");
    EXPECT_TRUE(xb_Seek("ZULU"));
    EXPECT_EQ(xb_RecNo(), 3);
    ExpectEveryTagMatchesTheTable();
}

// Exclusive use keeps tag changes in memory until commit or close.
TEST_F(IndexCrashTest, AnExclusiveWriterThatDiesBeforeClosingLeavesTagsThatAreRebuilt) {
    struct Case {
        const char* name;
        bool closes;
        int indexError;
    };
    const Case cases[] = {{"dies before closing", false, XB_INDEX_REBUILT}, {"closes", true, XB_INDEX_OK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable();
        ChildProcess writer([&](ChildProcess&) {
            if (xb_Use(path.c_str(), "", XB_EXCLUSIVE, XB_DRIVER_NSX) == 0)
                _exit(1);
            for (const char* name : {"kilo", "aardvark", "lima"})
                if (!AppendValues({{"NAME", name}, {"NUM", "900"}}))
                    _exit(2);
            xb_Go(1);
            if (!xb_Replace("NAME", XB_REPLACE_TEXT, "zulu"))
                _exit(3);
            xb_Go(2);
            if (!xb_Replace("NUM", XB_REPLACE_TEXT, "999"))
                _exit(4);
            if (c.closes)
                xb_CloseAll();
            _exit(0);
        });
        ASSERT_EQ(writer.Wait(), 0);
        ExpectOpenReportsAndTagsMatch(c.indexError);
    }
}

// Writes alone, and writes grouped in document scopes, whose tag changes
// are gathered in memory until the scope ends.
TEST_F(IndexCrashTest, KillingASharedWriterAtRandomMomentsNeverLeavesAWrongTag) {
    for (const bool documents : {false, true}) {
        SCOPED_TRACE(documents ? "documents" : "single writes");
        MakeTable();
        std::mt19937 random(15);
        for (int kill = 1; kill <= 24; ++kill) {
            SCOPED_TRACE("kill " + std::to_string(kill));
            ChildProcess writer([&](ChildProcess& self) {
                std::mt19937 own(static_cast<unsigned>(kill));
                if (xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX) == 0)
                    _exit(1);
                self.Send();
                for (int write = 0;; ++write) {
                    if (documents && write % 5 == 0)
                        xb_BeginScope();
                    const std::string name = "n" + std::to_string(own() % 100000);
                    const std::string num = std::to_string(own() % 1000);
                    if (own() % 3 == 0) {
                        AppendValues({{"NAME", name}, {"NUM", num}});
                    } else {
                        xb_Go(1 + static_cast<int>(own() % static_cast<unsigned>(xb_RecCount())));
                        xb_Replace("NAME", XB_REPLACE_TEXT, name.c_str());
                        xb_Replace("NUM", XB_REPLACE_TEXT, num.c_str());
                        xb_Unlock(XB_UNLOCK_ALL);
                    }
                    if (documents && write % 5 == 4)
                        xb_EndScope();
                }
            });
            ASSERT_TRUE(writer.Receive());
            usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
            writer.KillHard();
            ASSERT_EQ(writer.Wait(), -1);

            ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
            EXPECT_LE(xb_IndexError(), XB_INDEX_REBUILT);
            ExpectEveryTagMatchesTheTable();
            xb_CloseAll();
        }
    }
}

// A writer killed while its document scope holds tag changes that no page
// on disk has yet: the next open builds the tags again and says so.
TEST_F(IndexCrashTest, AWriterKilledInsideADocumentScopeMakesTheNextOpenRebuild) {
    WriterKilledInsideAScopeAfter([&] {
        if (!AppendValues({{"NAME", "aardvark"}, {"NUM", "50"}}))
            return 2;
        xb_Go(3);
        if (!xb_Replace("NAME", XB_REPLACE_TEXT, "zulu") || !xb_Replace("NUM", XB_REPLACE_TEXT, "10"))
            return 3;
        return 0;
    });
    ExpectOpenReportsAndTagsMatch(XB_INDEX_REBUILT);
    ExpectOpenReportsAndTagsMatch(XB_INDEX_OK);
}

// A scope marks the index before the first write that may change its tags,
// not before writes that leave every key and condition as they were.
TEST_F(IndexCrashTest, AWriterKilledInsideADocumentScopeLeavesTheTagsMarkedOnlyOnceItChangedThem) {
    struct Case {
        const char* name;
        bool changeAKey;
        int indexError;
    } cases[] = {
        {"only records written as they were", false, XB_INDEX_OK},
        {"a record written as it was, then a key changed", true, XB_INDEX_REBUILT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable();
        WriterKilledInsideAScopeAfter([&] {
            // Whole-record writes, as documents make them.
            std::vector<char> record(static_cast<size_t>(xb_RecSize()));
            xb_Go(3);
            if (!xb_GetRecord(record.data()) || !xb_PutRecord(record.data()))
                return 2;
            xb_Go(5);
            if (!xb_GetRecord(record.data()))
                return 3;
            if (c.changeAKey)
                std::memcpy(record.data() + xb_FieldOffset(xb_FieldNum("NAME")) - 1, "zulu", 4);
            if (!xb_PutRecord(record.data()))
                return 4;
            return 0;
        });
        ExpectOpenReportsAndTagsMatch(c.indexError);
        ExpectOpenReportsAndTagsMatch(XB_INDEX_OK);
    }
}

// Another workstation reads while a document scope holds the tags'
// changes: it reads the tags as they were before the document, never taking
// the writer at work for a dead one, and once the scope ends it finds the
// document's records.
TEST_F(IndexCrashTest, AReaderSeesADocumentScopesRecordsInTheTagsOnceItEnds) {
    ASSERT_GT(xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX), 0);
    ChildProcess writer([&](ChildProcess& self) {
        xb_CloseAll();
        if (xb_Use(path.c_str(), "", XB_SHARED, XB_DRIVER_NSX) == 0)
            _exit(1);
        xb_BeginScope();
        if (!AppendValues({{"NAME", "aardvark"}, {"NUM", "50"}}))
            _exit(2);
        self.Send();
        self.Receive();
        if (!xb_EndScope())
            _exit(3);
        self.Send();
        self.Receive();
        _exit(0);
    });
    ASSERT_TRUE(writer.Receive());
    xb_SetOrder(1);
    EXPECT_FALSE(xb_Seek("AARDVARK"));
    EXPECT_EQ(xb_IndexError(), XB_INDEX_OK);
    writer.Send();
    ASSERT_TRUE(writer.Receive());
    EXPECT_TRUE(xb_Seek("AARDVARK"));
    EXPECT_EQ(xb_RecNo(), 9);
    ExpectEveryTagMatchesTheTable();
    writer.Send();
    ASSERT_EQ(writer.Wait(), 0);
    xb_CloseAll();
    ExpectOpenReportsAndTagsMatch(XB_INDEX_OK);
}

// Two opens of one table in one process: a scope's changes gathered through
// one are read and written through the other without waiting for the scope.
TEST_F(IndexCrashTest, TwoOpensInOneProcessShareADocumentScopesTagChanges) {
    const int first = xb_Use(path.c_str(), "FIRST", XB_SHARED, XB_DRIVER_NSX);
    const int second = xb_Use(path.c_str(), "SECOND", XB_SHARED, XB_DRIVER_NSX);
    ASSERT_TRUE(first && second);
    xb_BeginScope();
    xb_Select(first);
    ASSERT_TRUE(AppendValues({{"NAME", "aardvark"}, {"NUM", "50"}}));
    xb_Select(second);
    xb_SetOrder(1);
    EXPECT_TRUE(xb_Seek("AARDVARK"));
    EXPECT_EQ(xb_RecNo(), 9);
    xb_Go(2);
    ASSERT_TRUE(xb_Replace("NAME", XB_REPLACE_TEXT, "yankee"));
    xb_Select(first);
    xb_Go(4);
    ASSERT_TRUE(xb_Replace("NAME", XB_REPLACE_TEXT, "xray"));
    xb_SetOrder(1);
    EXPECT_TRUE(xb_Seek("YANKEE"));
    EXPECT_EQ(xb_RecNo(), 2);
    ASSERT_NE(xb_EndScope(), 0);
    for (int area : {first, second}) {
        xb_Select(area);
        ExpectEveryTagMatchesTheTable();
    }
    xb_CloseAll();
    ExpectOpenReportsAndTagsMatch(XB_INDEX_OK);
}
