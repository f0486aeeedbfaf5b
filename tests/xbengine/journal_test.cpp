// The document journal: a scope undone in the process leaves tables, tags and
// plain files as they were; a workstation killed inside a scope keeps its
// records locked while alive and is taken back, with its message, by the next
// one; a committed scope leaves no journal and no locks.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "StorageSupport.h"

#include "os/FileIo.h"
#include "os/FileLock.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "xbengine/DbfFile.h"
#include "xbengine/DurableScope.h"
#include "xbengine/Journal.h"
#include "xbengine/NsxFile.h"

namespace {

const char* const Stopped = "Receipt 53 was not saved completely when the program stopped; it has been removed.";
const char* const NotSaved = "Receipt 53 was not saved; what it had written has now been taken back.";
const char* const NotSavedElsewhere =
    "Receipt 53 could not be saved at another workstation; what it had written has now been taken back.";

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> journals(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".qmj")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Where record n (1-based) of a table's bytes lies, and its size.
std::pair<size_t, size_t> recordPlace(const std::string& dbf, size_t n) {
    const size_t headerSize = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
    const size_t recordSize = static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11]) << 8;
    return {headerSize + (n - 1) * recordSize, recordSize};
}

class JournalTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        openTable("Sales.dbf");
        xb::SetJournalFolder(dir.path());
    }
    // Makes the table name in dir, with ann, bob and cid and a tag on NAME,
    // and opens it as SALES.
    void openTable(const std::string& name) {
        table = dir.file(name);
        ASSERT_EQ(CreateTable(table, {{"NAME", "C", 10, 0}, {"TOTAL", "N", 8, 2}}), "");
        ASSERT_EQ(FillTable(table, {{"ann", "1"}, {"bob", "2"}, {"cid", "3"}}), "");
        ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
        ASSERT_NE(xb_IndexTag("", "NAME", "NAME", XB_INDEX_PLAIN, XB_OFF, ""), 0);
        xb_SetOrder(0);
    }
    void TearDown() override {
        xb::SetJournalFolder("");
        StorageTest::TearDown();
    }

    // Overwrites record n's NAME under its lock, as a document's post does.
    static bool rename(int n, const std::string& name) {
        xb_Go(n);
        if (xb_Rlock(n) == 0)
            return false;
        const bool written = xb_Replace("NAME", XB_REPLACE_TEXT, name.c_str()) != 0 && xb_Commit() != 0;
        xb_Unlock(n);
        return written;
    }
    // "ann bob *dan": every record's NAME in record order, deleted ones marked.
    static std::string records() {
        std::string out;
        xb_SetOrder(0);
        for (int n = 1; n <= xb_RecCount(); ++n) {
            xb_Go(n);
            out += std::string(out.empty() ? "" : " ") + (xb_Deleted() ? "*" : "") + xb_GetTrimString("NAME");
        }
        return out;
    }
    // A tag's records in key order, which must be the order of a fresh build.
    static std::string tagOrder(const std::string& tag = "NAME") {
        xb_SetOrder(xb_TagArea(tag.c_str()));
        std::string out;
        for (xb_GoTop(); !xb_Eof(); xb_Skip(1))
            out += std::string(out.empty() ? "" : " ") + xb_GetTrimString("NAME");
        xb_SetOrder(0);
        return out;
    }

    // A workstation that changes the table inside a scope (exit 3: a change
    // failed) and is killed there, leaving its journal hot (or, when the
    // changes end the scope, empty).
    // The writer stops at its scope's end, its journal on the disk and its
    // changes in the files (before that, nothing of them is in the files),
    // or, without atScopesEnd, right after the changes.
    void StopWriterInsideScope(const std::function<bool()>& changes, bool atScopesEnd = true) {
        ChildProcess writer([&](ChildProcess& self) {
            xb_CloseAll();
            xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX);
            xb::beginDurableScope();
            xb::SetJournalMessage(Stopped);
            if (!changes() || (atScopesEnd && !xb::JournalWriteKeptBack()))
                _exit(3);
            self.ReadyToBeKilled();
        });
        ASSERT_TRUE(writer.KillWhenReady());
    }

    std::string table;
};

TEST_F(JournalTest, AScopeUndoneLeavesRecordsTagsAndPlainFilesAsTheyWere) {
    const std::string plain = dir.file("EBill.dat");
    writeFile(plain, "earlier\r\n");

    xb::beginDurableScope();
    ASSERT_TRUE(rename(2, "zed"));
    ASSERT_TRUE(AppendValues({{"NAME", "dan"}, {"TOTAL", "4"}}));
    ASSERT_TRUE(xb::JournalBeforePlainAppend(plain, 9));
    writeFile(plain, "earlier\r\nclaim block\r\n");
    ASSERT_TRUE(rename(2, "yves"));  // a second change of one record keeps the first image
    EXPECT_EQ(journals(dir.path()).size(), 1u);
    EXPECT_TRUE(xb::rollbackDurableScope());

    EXPECT_EQ(records(), "ann bob cid *dan") << "the appended record is marked, never cut off";
    EXPECT_EQ(tagOrder(), "ann bob cid dan");
    EXPECT_EQ(fileBytes(plain), "earlier\r\n");
    EXPECT_TRUE(journals(dir.path()).empty());
}

TEST_F(JournalTest, AnUndoneRecordLeavesTheRecordTheTableStandsOnAsItWas) {
    xb::beginDurableScope();
    ASSERT_TRUE(rename(2, "zed"));
    xb_Go(1);
    EXPECT_TRUE(xb::rollbackDurableScope());

    EXPECT_STREQ(xb_GetTrimString("NAME"), "ann");
    // A later write of the current record must not carry the undone one's bytes.
    ASSERT_NE(xb_Rlock(1), 0);
    ASSERT_NE(xb_Replace("TOTAL", XB_REPLACE_TEXT, "9"), 0);
    ASSERT_NE(xb_Commit(), 0);
    xb_Unlock(1);
    EXPECT_EQ(records(), "ann bob cid");
}

TEST_F(JournalTest, ACommittedScopeLeavesNoJournalAndReleasesItsLocks) {
    xb::beginDurableScope();
    ASSERT_TRUE(rename(1, "amy"));
    ASSERT_TRUE(AppendValues({{"NAME", "dan"}}));
    // Unlocked by the post, yet held for the rest of the scope.
    pid_t during = StartChild([&] {
        xb_SetLockTimeout(0);
        xb_Use(table.c_str(), "OTHER", XB_SHARED, XB_DRIVER_NSX);
        return xb_Rlock(1) == 0 && xb_Rlock(4) == 0 ? 0 : 1;
    });
    EXPECT_EQ(WaitChild(during), 0);
    ASSERT_TRUE(xb::endDurableScope());

    pid_t after = StartChild([&] {
        xb_SetLockTimeout(0);
        xb_Use(table.c_str(), "OTHER", XB_SHARED, XB_DRIVER_NSX);
        return xb_Rlock(1) != 0 && xb_Rlock(4) != 0 ? 0 : 1;
    });
    EXPECT_EQ(WaitChild(after), 0);
    EXPECT_EQ(records(), "amy bob cid dan");
    xb::SetJournalFolder("");
    EXPECT_TRUE(journals(dir.path()).empty()) << "the emptied journal goes when the company closes";
}

TEST_F(JournalTest, NothingOfAScopeReachesAFileBeforeItsUndoIsOnTheDisk) {
    const std::string before = fileBytes(table);
    const uint64_t flushes = xb::JournalFlushes();
    xb::beginDurableScope();
    ASSERT_TRUE(rename(2, "zed"));
    ASSERT_TRUE(AppendValues({{"NAME", "dan"}}));
    EXPECT_EQ(records(), "ann zed cid dan") << "this workstation reads its own changes";
    EXPECT_EQ(fileBytes(table), before) << "the table's file holds none of them yet";
    EXPECT_EQ(xb::JournalFlushes(), flushes);

    // Any other write of a file first brings the journal to the disk.
    const std::string plain = dir.file("EBill.dat");
    writeFile(plain, "");
    ASSERT_TRUE(xb::JournalBeforePlainAppend(plain, 0));
    const int fd = os::OpenFile(plain, O_RDWR);
    ASSERT_TRUE(os::WriteAt(fd, "claim\r\n", 7, 0));
    os::CloseFile(fd);
    EXPECT_EQ(xb::JournalFlushes(), flushes + 1);
    EXPECT_EQ(fileBytes(table), before);

    ASSERT_TRUE(xb::endDurableScope());
    EXPECT_NE(fileBytes(table), before);
    EXPECT_EQ(xb::JournalFlushes(), flushes + 2) << "the emptied journal reaches the disk before the locks go";
    xb_CloseAll();
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(records(), "ann zed cid dan");
    EXPECT_EQ(tagOrder(), "ann cid dan zed");
}

TEST_F(JournalTest, AScopesEndLetsGoOfItsRecordsButNotOfOnesHeldAmongThem) {
    // Record 2 lies between the scope's records 1 and 3: held by the caller
    // in one case, locked plainly in the other, it stays locked.
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held by the caller" : "locked plainly");
        ASSERT_NE(held ? xb_HoldRecord(2) : xb_Rlock(2), 0);
        xb::beginDurableScope();
        ASSERT_TRUE(rename(1, held ? "amy" : "ada"));
        ASSERT_TRUE(rename(3, held ? "cat" : "cob"));
        ASSERT_TRUE(xb::endDurableScope());
        pid_t other = StartChild([&] {
            xb_SetLockTimeout(0);
            xb_Use(table.c_str(), "OTHER", XB_SHARED, XB_DRIVER_NSX);
            return xb_Rlock(1) != 0 && xb_Rlock(3) != 0 && xb_Rlock(2) == 0 ? 0 : 1;
        });
        EXPECT_EQ(WaitChild(other), 0);
        held ? xb_ReleaseRecord(2) : xb_Unlock(2);
    }
}

TEST_F(JournalTest, ATableClosedInsideAScopeKeepsWhatItWroteLockedUntilTheScopeEnds) {
    const int writer = xb_Use(table.c_str(), "WRITER", XB_SHARED, XB_DRIVER_NSX);
    ASSERT_NE(writer, 0);
    xb::beginDurableScope();
    ASSERT_TRUE(rename(1, "amy"));
    xb_Close();
    // The next open may be given the closed table's descriptor number.
    const std::string other = dir.file("Other.dbf");
    ASSERT_EQ(CreateTable(other, {{"NAME", "C", 10, 0}}), "");
    ASSERT_NE(xb_Use(other.c_str(), "OTHER", XB_SHARED, XB_DRIVER_NSX), 0);
    auto lockable = [&] {
        return WaitChild(StartChild([&] {
                   xb_SetLockTimeout(0);
                   xb_Use(table.c_str(), "PEER", XB_SHARED, XB_DRIVER_NSX);
                   return xb_Rlock(1) != 0 ? 0 : 1;
               })) == 0;
    };
    EXPECT_FALSE(lockable());
    ASSERT_TRUE(xb::endDurableScope());
    EXPECT_TRUE(lockable());
    xb_Select(xb_WorkArea("SALES"));
    EXPECT_EQ(records(), "amy bob cid");
}

// The journal's head is zeroed by the last flush of an undo; when that
// flush fails, the journal must stay whole and hot, and be taken back
// again before a later write of a record it names, which it then no
// longer undoes. While it cannot be, a lock it refuses says why; taken
// back, a rollback's journal says its document was not saved (at another
// workstation, when one left it there), a stopped writer's that the
// program stopped.
TEST_F(JournalTest, AnUndoWhoseEndCannotReachTheDiskLeavesItsJournalToBeTakenBackBeforeTheNextWrite) {
    // The flushes of one undo, counted on a first run: the last is the head's.
    auto flushesOf = [](const std::function<void()>& undo) {
        const uint64_t before = os::FileCalls(os::FileOp::Flush);
        undo();
        return os::FileCalls(os::FileOp::Flush) - before;
    };
    auto failingItsLastFlush = [](uint64_t flushes, const std::function<void()>& undo) {
        os::FailFileCall(os::FileOp::Flush, flushes, EIO);
        undo();
        os::ClearFileFaults();
    };
    auto expectTakenBackBeforeTheNextWrite = [this](const std::string& left, const char* said) {
        ASSERT_EQ(journals(dir.path()).size(), 1u);
        os::FailFileCall(os::FileOp::Flush, 1, EIO);
        EXPECT_EQ(xb_Rlock(1), 0) << "locked before the journal was taken back";
        os::ClearFileFaults();
        const std::string why = xb_JournalLeft();
        EXPECT_EQ(why.rfind("A document left unfinished " + left + " could not be taken back yet: ", 0), 0u) << why;
        ASSERT_TRUE(rename(1, "ada")) << "the lock takes the journal back first";
        EXPECT_EQ(Str(xb_JournalLeft()), "");
        EXPECT_EQ(xb::TakeRecoveryMessages(), std::vector<std::string>{said});
        EXPECT_TRUE(journals(dir.path()).empty());
        EXPECT_TRUE(xb::RecoverJournals(dir.path()).empty());
        EXPECT_EQ(records(), "ada bob cid");
        EXPECT_EQ(tagOrder(), "ada bob cid");
    };

    // A rollback in the process.
    auto rolledBack = [this](bool* undone) {
        xb::beginDurableScope();
        xb::SetJournalMessage(Stopped, NotSaved, NotSavedElsewhere);
        ASSERT_TRUE(rename(1, "zed"));
        *undone = xb::rollbackDurableScope();
    };
    bool undone = false;
    const uint64_t writesBefore = os::FileCalls(os::FileOp::Write);
    const uint64_t rollbackFlushes = flushesOf([&] { rolledBack(&undone); });
    const uint64_t rollbackWrites = os::FileCalls(os::FileOp::Write) - writesBefore;
    ASSERT_TRUE(undone);
    failingItsLastFlush(rollbackFlushes, [&] { rolledBack(&undone); });
    EXPECT_FALSE(undone) << "said undone though its journal could come back";
    EXPECT_EQ(records(), "ann bob cid");
    expectTakenBackBeforeTheNextWrite("by a save that failed", NotSaved);

    // The same at another workstation, which goes on meanwhile: no program
    // stopped, whether or not its journal took the entry saying the save
    // failed (the write after the undo's own is that entry's).
    for (const bool entryRefused : {false, true}) {
        SCOPED_TRACE(entryRefused ? "its entry refused" : "its entry written");
        ChildProcess elsewhere([&](ChildProcess& self) {
            xb_CloseAll();
            xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX);
            if (entryRefused)
                os::FailFileCall(os::FileOp::Write, rollbackWrites + 1, EIO);
            failingItsLastFlush(rollbackFlushes, [&] { rolledBack(&undone); });
            if (undone)
                _exit(3);
            self.Send();
            self.Receive();
        });
        ASSERT_TRUE(elsewhere.Receive()) << "its rollback ended";
        expectTakenBackBeforeTheNextWrite("by a save that failed", NotSavedElsewhere);
        elsewhere.Send();
        EXPECT_EQ(elsewhere.Wait(), 0);
    }

    // The recovery of a stopped writer's journal.
    int writers = 0;
    auto stoppedWriter = [&] {
        xb_CloseAll();
        openTable("Stopped" + std::to_string(++writers) + ".dbf");
        xb_CloseAll();
        StopWriterInsideScope([] { return rename(1, "amy"); });
    };
    std::vector<std::string> said;
    stoppedWriter();
    const uint64_t recoveryFlushes = flushesOf([&] { said = xb::RecoverJournals(dir.path()); });
    ASSERT_EQ(said, std::vector<std::string>{Stopped});
    stoppedWriter();
    failingItsLastFlush(recoveryFlushes, [&] { said = xb::RecoverJournals(dir.path()); });
    EXPECT_TRUE(said.empty());
    EXPECT_NE(xb::JournalNotTakenBack().find("could not be taken back yet: its files could not be saved to the disk"),
              std::string::npos)
        << xb::JournalNotTakenBack();
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    expectTakenBackBeforeTheNextWrite("when the program stopped", Stopped);
}

// A journal that refuses a few writes in a row: the scope's end cannot put
// its undo on the disk, so the records the table kept back are dropped, and
// the keys gathered for them must go too. Whatever of the scope reached the
// files before the journal refused (keys a pause wrote, records written out
// as a spill writes them), the rollback leaves tags that hold what the
// table holds, here and at the next open.
TEST_F(JournalTest, ARollbackWhoseJournalRefusesAFewWritesLeavesTagsThatHoldWhatTheTableHolds) {
    const struct {
        const char* before;          // what of the scope reached the files before the refusals
        std::function<bool()> step;  // after the first changes, before the refusals
        std::string records, order;
    } cases[] = {
        {"nothing", [] { return true; }, "ann bob cid", "ann bob cid"},
        {"keys, by a pause",
         [] {
             xb::NsxFile::PauseGathers();
             return rename(2, "yves");
         },
         "ann bob cid", "ann bob cid"},
        {"records, written out", [] { return xb::JournalWriteKeptBack() && rename(2, "yves"); },
         "ann bob cid *dan", "ann bob cid dan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        xb_CloseAll();
        ASSERT_NO_FATAL_FAILURE(openTable("Refused" + std::to_string(&c - cases) + ".dbf"));
        xb::beginDurableScope();
        ASSERT_TRUE(rename(1, "zed"));
        ASSERT_TRUE(AppendValues({{"NAME", "dan"}}));
        ASSERT_TRUE(c.step());
        // The end's write of the journal is refused, and the rollback's.
        os::FailWritesTo(".qmj", 1, EIO, 2);
        EXPECT_FALSE(xb::endDurableScope());
        EXPECT_TRUE(xb::rollbackDurableScope());
        os::ClearFileFaults();
        EXPECT_EQ(records(), c.records);
        EXPECT_EQ(tagOrder(), c.order);
        xb_CloseAll();
        ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
        EXPECT_EQ(tagOrder(), c.order) << "as read again from the file";
        EXPECT_TRUE(journals(dir.path()).empty());
    }
}

TEST_F(JournalTest, AWorkstationKilledAfterALongerDocumentTakesBackOnlyTheLastOne) {
    xb_CloseAll();
    StopWriterInsideScope([] {
        if (!rename(1, "amy") || !rename(2, "bea") || !rename(3, "cyd") || !AppendValues({{"NAME", "dan"}}) ||
            !xb::endDurableScope())
            return false;
        // The second journals less than the first, entry for entry alike in
        // size, so the first's later entries would follow it were they kept.
        xb::beginDurableScope();
        xb::SetJournalMessage(Stopped);
        return rename(2, "bo");
    });

    EXPECT_EQ(xb::RecoverJournals(dir.path()), std::vector<std::string>{Stopped});
    EXPECT_TRUE(journals(dir.path()).empty());
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(records(), "amy bea cyd dan");
    EXPECT_EQ(tagOrder(), "amy bea cyd dan");
}

TEST_F(JournalTest, AWorkstationKilledBetweenDocumentsLeavesNothingToTakeBack) {
    xb_CloseAll();
    StopWriterInsideScope([] { return rename(1, "amy") && AppendValues({{"NAME", "dan"}}) && xb::endDurableScope(); });

    EXPECT_TRUE(xb::RecoverJournals(dir.path()).empty());
    EXPECT_TRUE(journals(dir.path()).empty());
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(records(), "amy bob cid dan");
}

TEST_F(JournalTest, AWorkstationKilledInsideAScopeIsTakenBackByTheNext) {
    xb_CloseAll();
    ChildProcess writer([&](ChildProcess& self) {
        xb_CloseAll();
        xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX);
        xb::beginDurableScope();
        xb::SetJournalMessage(Stopped);
        if (!rename(1, "amy") || !AppendValues({{"NAME", "dan"}}) || !rename(3, "cyd"))
            _exit(3);
        self.Send();
        // As at the scope's end: its journal on the disk, its changes in the files.
        if (!self.Receive() || !xb::JournalWriteKeptBack())
            _exit(4);
        self.ReadyToBeKilled();
    });
    ASSERT_TRUE(writer.Receive());

    // While the scope lasts nothing of it is in the files, and its records
    // stay locked: other workstations see the table as it was.
    EXPECT_TRUE(xb::RecoverJournals(dir.path()).empty());
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_NE(xb_Locked(1), 0);
    EXPECT_EQ(records(), "ann bob cid");
    xb_CloseAll();

    // Its end writes them, the records it wrote still locked.
    writer.Send();
    ASSERT_TRUE(writer.Receive());
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_NE(xb_Locked(1), 0);
    EXPECT_NE(xb_Locked(4), 0);
    EXPECT_EQ(records(), "amy bob cyd dan");
    xb_CloseAll();

    writer.KillHard();
    writer.Wait();
    EXPECT_EQ(xb::RecoverJournals(dir.path()), std::vector<std::string>{Stopped});
    EXPECT_TRUE(xb::RecoverJournals(dir.path()).empty()) << "said once";
    EXPECT_TRUE(journals(dir.path()).empty());

    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(records(), "ann bob cid *dan");
    EXPECT_EQ(tagOrder(), "ann bob cid dan");
}

// A journal entry as the engine writes it: kind, path, record number,
// length and bytes, closed by the FNV-1a checksum of all of them.
std::string journalEntry(uint32_t kind, const std::string& path, uint32_t recNo, const std::string& bytes) {
    std::string out;
    auto put = [&out](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    const uint32_t pathSize = static_cast<uint32_t>(path.size()), bytesSize = static_cast<uint32_t>(bytes.size());
    const uint64_t length = 0;
    put(&kind, 4);
    put(&pathSize, 4);
    out += path;
    put(&recNo, 4);
    put(&length, 8);
    put(&bytesSize, 4);
    out += bytes;
    uint32_t h = 2166136261u;
    for (unsigned char c : out)
        h = (h ^ c) * 16777619u;
    put(&h, 4);
    return out;
}

TEST_F(JournalTest, AHotJournalThatKeptAppendedRecordsWholeIsStillTakenBack) {
    // Left by a program whose journal held each appended record whole.
    ASSERT_TRUE(AppendValues({{"NAME", "dan"}}));
    xb_CloseAll();
    const std::string dbf = fileBytes(table);
    const auto [at, recordSize] = recordPlace(dbf, 4);
    const std::string dan = dbf.substr(at, recordSize);
    ASSERT_EQ(dan.substr(1, 3), "dan");
    writeFile(dir.file("Journal-old.qmj"),
              std::string("QMJOUR1\n") + journalEntry(1, "", 0, Stopped) + journalEntry(3, table, 4, dan));

    EXPECT_EQ(xb::RecoverJournals(dir.path()), std::vector<std::string>{Stopped});
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(records(), "ann bob cid *dan");
}

// A power cut can let the header's count reach the disk before the pages of
// the record it counts. Recovery takes back a slot the stopped writer
// appended that holds no whole record, and leaves a whole record of
// another workstation's there.
TEST_F(JournalTest, AnAppendedSlotIsTakenBackWhenItHoldsNoWholeRecordAndLeftWhenItHoldsAnothers) {
    struct Case {
        const char* slot;
        std::function<std::string(const std::string& appended)> bytes;
        const char* records;
    };
    const Case cases[] = {
        {"zeros", [](const std::string& r) { return std::string(r.size(), '\0'); }, "ann bob cid *"},
        {"the record's head, then zeros",
         [](const std::string& r) { return r.substr(0, 6) + std::string(r.size() - 6, '\0'); }, "ann bob cid *"},
        {"another workstation's record", [](const std::string& r) { return " eve" + r.substr(4); },
         "ann bob cid eve"},
    };
    xb_CloseAll();
    const std::string start = fileBytes(table);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        writeFile(table, start);
        StopWriterInsideScope([] { return AppendValues({{"NAME", "dan"}, {"TOTAL", "4"}}); });
        std::string dbf = fileBytes(table);
        const auto [at, recordSize] = recordPlace(dbf, 4);
        ASSERT_EQ(dbf.substr(at + 1, 3), "dan");
        dbf.replace(at, recordSize, c.bytes(dbf.substr(at, recordSize)));
        writeFile(table, dbf);

        EXPECT_EQ(xb::RecoverJournals(dir.path()), std::vector<std::string>{Stopped});
        ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
        EXPECT_EQ(records(), c.records);
        xb_CloseAll();
    }
}

// A copy of the folder taken after a stop, its table cut short past the
// slots the stopped writer appended (three records back): the take-back
// writes nothing into it and builds no tag from it, and the journal stays,
// in words, until the table is whole again. A record on the disk before its
// count is spoilt, so that the next append takes its place.
TEST_F(JournalTest, AJournalIsTakenBackOnlyIntoATableWholeButForTheSlotsItAppended) {
    xb_CloseAll();
    const std::string start = fileBytes(table);
    const std::string index = dir.file("Sales.nsx");
    auto folder = [&] {
        std::map<std::string, std::string> files;
        for (const std::string& name : journals(dir.path()))
            files[name] = fileBytes(dir.file(name));
        files[table] = fileBytes(table);
        files[index] = fileBytes(index);
        return files;
    };
    struct Case {
        const char* what;
        bool countKept;  // else the record's page kept and not the count's
        size_t cutTo;    // the records the file holds whole afterwards
        const char* records;  // after the take-back, nullptr: nothing taken back
    } cases[] = {
        {"cut three back", true, 1, nullptr},
        {"the appended record's page lost", true, 3, "ann bob cid *"},
        {"the count's page lost", false, 4, "ann bob cid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(table, start);
        StopWriterInsideScope([] { return AppendValues({{"NAME", "dan"}, {"TOTAL", "4"}}); });
        std::string dbf = fileBytes(table);
        const auto [at, recordSize] = recordPlace(dbf, c.cutTo + 1);
        if (c.cutTo < 4)
            dbf.resize(at);
        if (!c.countKept)
            dbf[4] = 3;
        writeFile(table, dbf);
        const auto before = folder();

        const std::vector<std::string> said = xb::RecoverJournals(dir.path());
        if (!c.records) {
            EXPECT_TRUE(said.empty());
            EXPECT_EQ(folder(), before) << "nothing written";
            EXPECT_NE(xb::JournalNotTakenBack().find("Sales.dbf ends before the records its header counts"),
                      std::string::npos)
                << xb::JournalNotTakenBack();
            for (const std::string& name : journals(dir.path()))
                std::filesystem::remove(dir.file(name));
            continue;
        }
        EXPECT_EQ(said, std::vector<std::string>{Stopped});
        ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
        EXPECT_EQ(records(), c.records);
        EXPECT_EQ(xb_AppendEx(), XB_APPEND_DONE) << "the next record goes after them";
        EXPECT_EQ(xb_RecNo(), c.countKept ? 5 : 4);
        xb_CloseAll();
    }
}

// An append written out before the scope's end (as a spill or a build of
// the tags inside the document does) and changed after no longer holds the
// bytes appended; it is still the scope's, and taken back.
TEST_F(JournalTest, AnAppendWrittenOutAndChangedInsideTheScopeIsStillTakenBack) {
    const auto appendWriteOutAndChange = [] {
        return AppendValues({{"NAME", "dan"}, {"TOTAL", "4"}}) && xb::JournalWriteKeptBack() &&
               rename(xb_RecCount(), "eve");
    };
    xb::beginDurableScope();
    ASSERT_TRUE(appendWriteOutAndChange());
    EXPECT_TRUE(xb::rollbackDurableScope());
    EXPECT_EQ(records(), "ann bob cid *eve") << "undone in the process";

    xb_CloseAll();
    StopWriterInsideScope(appendWriteOutAndChange);
    EXPECT_EQ(xb::RecoverJournals(dir.path()), std::vector<std::string>{Stopped});
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(records(), "ann bob cid *eve *eve") << "taken back after the writer stopped";
}

TEST_F(JournalTest, AnEntryCutShortByTheStopIsPassedOverAsItsChangeWasNeverMade) {
    xb_CloseAll();
    StopWriterInsideScope([] { return rename(1, "amy") && rename(2, "bea"); });

    // As if the stop came while record 2's entry was being written: the
    // entry is cut short and its change not made.
    const std::vector<std::string> names = journals(dir.path());
    ASSERT_EQ(names.size(), 1u);
    const std::string path = dir.file(names[0]);
    const std::string bytes = fileBytes(path);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes.size() - 5)), 0);
    // The table as such a stop leaves it, arranged without looking at journals.
    xb::SetJournalFolder("");
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    ASSERT_TRUE(rename(2, "bob"));
    xb_CloseAll();
    xb::SetJournalFolder(dir.path());

    EXPECT_EQ(xb::RecoverJournals(dir.path()), std::vector<std::string>{Stopped});
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(records(), "ann bob cid");
}

TEST_F(JournalTest, ALockTakenBeforeAnyScopeTakesBackAStoppedWriterBeforeTheRecordIsRead) {
    xb_CloseAll();
    StopWriterInsideScope([] { return rename(1, "amy"); });

    // A document locks what it depends on, then reads it again, before its scope.
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    ASSERT_NE(xb_Rlock(1), 0);
    xb_Go(1);
    EXPECT_STREQ(xb_GetTrimString("NAME"), "ann");
    xb_Unlock(1);
    EXPECT_EQ(xb::TakeRecoveryMessages(), std::vector<std::string>{Stopped});
    EXPECT_TRUE(journals(dir.path()).empty());
}

TEST_F(JournalTest, AJournalMadeWithinTheFolderTimesStepIsStillSeenByTheNextLock) {
    xb_CloseAll();
    ChildProcess writer([&](ChildProcess& self) {
        xb_CloseAll();
        xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX);
        if (!self.Receive())
            _exit(4);
        xb::beginDurableScope();
        xb::SetJournalMessage(Stopped);
        if (!rename(1, "amy") || !xb::JournalWriteKeptBack())
            _exit(3);
        self.ReadyToBeKilled();
    });
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    xb::beginDurableScope();
    struct stat folder {};
    ASSERT_EQ(stat(dir.path().c_str(), &folder), 0);
    ASSERT_NE(xb_Rlock(3), 0);  // looks at the folder
    xb_Unlock(3);
    writer.Send();
    ASSERT_TRUE(writer.Receive());
    writer.KillHard();
    writer.Wait();
    // The writer's journal came within the same step of the folder's clock.
    const struct timespec times[2] = {folder.st_atim, folder.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);

    ASSERT_NE(xb_Rlock(1), 0);
    xb_Go(1);
    EXPECT_STREQ(xb_GetTrimString("NAME"), "ann");
    EXPECT_TRUE(xb::rollbackDurableScope());
    EXPECT_EQ(xb::TakeRecoveryMessages(), std::vector<std::string>{Stopped});
}

TEST_F(JournalTest, ARecordOfADocumentBeingTakenBackElsewhereIsReadOnlyOnceItIsTakenBack) {
    xb_CloseAll();
    StopWriterInsideScope([] { return rename(1, "amy") && rename(3, "cyd"); });
    const std::vector<std::string> names = journals(dir.path());
    ASSERT_EQ(names.size(), 1u);

    // Record 1 held here, without a look at journals, keeps a recovery at
    // another workstation under way: it waits for that lock.
    xb::SetJournalFolder("");
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    ASSERT_NE(xb_Rlock(1), 0);
    ChildProcess recovery([&](ChildProcess&) {
        xb_CloseAll();
        xb_SetLockTimeout(30000);
        _exit(xb::RecoverJournals(dir.path()) == std::vector<std::string>{Stopped} ? 0 : 1);
    });
    const int journal = open(dir.file(names[0]).c_str(), O_RDONLY);
    for (int waits = 0; waits < 10000 && !os::FileLock(journal).LockedByOther(0, 0, os::LockKind::Shared); ++waits)
        usleep(1000);
    close(journal);

    // Another workstation locks record 3 of the document meanwhile.
    ChildProcess reader([&](ChildProcess&) {
        xb_CloseAll();
        xb::SetJournalFolder(dir.path());
        xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX);
        if (xb_Rlock(3) == 0)
            _exit(1);
        xb_Go(3);
        _exit(std::string(xb_GetTrimString("NAME")) == "cid" ? 0 : 4);
    });
    usleep(200000);  // time enough to read the record too early
    xb_Unlock(1);
    EXPECT_EQ(reader.Wait(), 0) << "the record is read as it was before the stopped document";
    EXPECT_EQ(recovery.Wait(), 0);
    EXPECT_EQ(records(), "ann bob cid");
}

// A stopped writer's mark has another workstation build the tags from the
// table. A document under way elsewhere may have its keys in the file while
// its records are still kept back: the build waits for it to end, or it
// would lose those keys (and keep the records' old ones).
TEST_F(JournalTest, TagsBuiltWhileADocumentIsUnderWayElsewhereKeepItsKeys) {
    const struct {
        const char* change;
        std::function<bool()> changes;
        const char* order;
    } cases[] = {
        {"overwritten", [] { return rename(1, "zed"); }, "bob cid zed"},
        {"appended", [] { return AppendValues({{"NAME", "abe"}}); }, "abe bob cid zed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        ChildProcess writer([&](ChildProcess& self) {
            xb_CloseAll();
            xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX);
            xb::beginDurableScope();
            if (!c.changes())
                _exit(3);
            xb::NsxFile::PauseGathers();  // its keys reach the file, its records stay back
            self.Send();
            self.Receive();
            usleep(300000);  // time enough for the build to run too early
            _exit(xb::endDurableScope() ? 0 : 4);
        });
        ASSERT_TRUE(writer.Receive());
        xb::NsxFile::MarkForRebuild(dir.file("Sales.nsx"), xb::NsxFile::MarkReason::FailedWrite);
        writer.Send();
        EXPECT_EQ(tagOrder(), c.order);
        EXPECT_EQ(writer.Wait(), 0);
        xb_CloseAll();
        ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
        EXPECT_EQ(tagOrder(), c.order) << "as read again from the file";
    }
}

// The same inside one workstation: another open of the table cannot read
// the records this process's document keeps back, so a build through it
// has them written out first.
TEST_F(JournalTest, TagsBuiltThroughAnotherOpenInsideADocumentKeepItsKeys) {
    xb::beginDurableScope();
    ASSERT_TRUE(rename(1, "zed"));
    xb::NsxFile::PauseGathers();  // its keys reach the file, its record stays back
    ASSERT_NE(xb_Use(table.c_str(), "AGAIN", XB_SHARED, XB_DRIVER_NSX), 0);
    xb::NsxFile::MarkForRebuild(dir.file("Sales.nsx"), xb::NsxFile::MarkReason::FailedWrite);
    EXPECT_EQ(tagOrder(), "bob cid zed");
    ASSERT_TRUE(xb::endDurableScope());
    xb_CloseAll();
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(tagOrder(), "bob cid zed") << "as read again from the file";
}

// The names of the table's records as its file holds them, read past the
// engine's work areas and locks: "zed bob cid".
std::string namesInFile(const std::string& path) {
    xb::DbfStatus status;
    const auto file = xb::DbfFile::Open(path, xb::OpenMode::ReadOnly, &status);
    if (!file)
        return "unreadable";
    const xb::FieldInfo& name = file->fields()[0];
    std::string out, record(static_cast<size_t>(file->recordSize()), ' ');
    for (uint32_t n = 1; n <= file->recordCount() && file->readRecord(n, record.data()); ++n) {
        std::string text = record.substr(static_cast<size_t>(name.offset), static_cast<size_t>(name.width));
        text.erase(text.find_last_not_of(' ') + 1);
        out += (out.empty() ? "" : " ") + text;
    }
    return out;
}

// Every kind of reader that meets the records a document keeps back
// (KeptBack.h) finds the document's own changes, or waits for them. The
// document renames record 1 and appends a fourth, then the reader reads.
TEST_F(JournalTest, EveryReaderOfATableFindsADocumentsKeptBackRecordsOrWaitsForThem) {
    const std::string Waits = "waits";
    auto lockNow = [](int recNo) {
        xb_SetLockTimeout(0);
        const bool locked = xb_Rlock(recNo) != 0;
        xb_SetLockTimeout(1000);
        return locked;
    };
    // Another workstation, started before the document: it locks record 1
    // once told to, and writes what it then reads here.
    std::optional<ChildProcess> workstation;
    const std::string seen = dir.file("seen.txt");
    auto startWorkstation = [&] {
        workstation.emplace([&](ChildProcess& self) {
            xb_CloseAll();
            xb_SetLockTimeout(30000);
            xb_Use(table.c_str(), "OTHER", XB_SHARED, XB_DRIVER_NSX);
            self.Send();
            if (!self.Receive() || xb_Rlock(1) == 0)
                _exit(1);
            writeFile(seen, records());
        });
        workstation->Receive();
    };
    const struct {
        const char* reader;
        std::function<void()> before;       // before the document, when the reader needs it
        std::function<std::string()> read;  // inside the document: what the reader finds
        std::string found;
    } cases[] = {
        {"the document's own open", nullptr, [] { return records(); }, "zed bob cid dan"},
        {"a build of the tags through another open", nullptr,
         [&] {
             xb::NsxFile::PauseGathers();  // the keys reach the file, the records stay back
             xb_Use(table.c_str(), "AGAIN", XB_SHARED, XB_DRIVER_NSX);
             xb::NsxFile::MarkForRebuild(table.substr(0, table.size() - 4) + ".nsx",
                                         xb::NsxFile::MarkReason::FailedWrite);
             return tagOrder();
         },
         "bob cid dan zed"},
        {"a new tag built through another open", nullptr,
         [&] {
             xb_Use(table.c_str(), "AGAIN", XB_SHARED, XB_DRIVER_NSX);
             if (xb_IndexTag("", "BYNAME", "NAME", XB_INDEX_PLAIN, XB_OFF, "") == 0)
                 return std::string("not built");
             return tagOrder("BYNAME");
         },
         "bob cid dan zed"},
        {"another open here, the document's open still open", nullptr,
         [&] {
             xb_Use(table.c_str(), "AGAIN", XB_SHARED, XB_DRIVER_NSX);
             return lockNow(1) ? records() : Waits;
         },
         Waits},
        {"the close of the document's open", nullptr,
         [&] {
             xb_Close();
             return namesInFile(table);
         },
         "zed bob cid dan"},
        {"another open here once the document's open closed", nullptr,
         [&] {
             xb_Close();
             xb_Use(table.c_str(), "AGAIN", XB_SHARED, XB_DRIVER_NSX);
             return lockNow(1) && lockNow(4) ? records() : Waits;
         },
         "zed bob cid dan"},
        {"another workstation", startWorkstation,
         [&] {
             workstation->Send();
             usleep(200000);  // time enough to read the record too early
             if (!xb::endDurableScope())
                 return std::string("not saved");
             return workstation->Wait() == 0 ? fileBytes(seen) : std::string("no lock");
         },
         "zed bob cid dan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        xb_CloseAll();
        ASSERT_NO_FATAL_FAILURE(openTable("Case" + std::to_string(&c - cases) + ".dbf"));
        if (c.before)
            c.before();
        xb::beginDurableScope();
        ASSERT_TRUE(rename(1, "zed"));
        ASSERT_TRUE(AppendValues({{"NAME", "dan"}}));
        EXPECT_EQ(c.read(), c.found);
        if (xb::inDurableScope()) {
            ASSERT_TRUE(xb::endDurableScope());
        }
        xb_CloseAll();
        ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
        EXPECT_EQ(records(), "zed bob cid dan") << "as read again from the file";
        for (int order = 1; order <= xb_SysProp(XB_SP_TAG_COUNT, 0); ++order)
            EXPECT_EQ(tagOrder(Str(xb_TagName(order))), "bob cid dan zed") << "as read again from the file";
    }
}

// Lets go of this process's lock of the record, on every descriptor of the
// table, as the system does when it closes a killed process's files.
void letGoOfRecord(const std::string& table, uint32_t recNo) {
    char real[PATH_MAX];
    if (!realpath(table.c_str(), real))
        return;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(fds)) {
            char target[PATH_MAX] = {};
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target) == real)
                os::FileLock(std::atoi(e->d_name)).Unlock(xb::RecordLockBase + recNo, 1);
        }
        closedir(fds);
    }
}

// The system lets go of a killed workstation's locks one file after the
// other, so another may have the record before the journal is free.
TEST_F(JournalTest, ARecordLetGoBeforeItsWritersJournalIsReadOnlyOnceItIsTakenBack) {
    xb_CloseAll();
    ChildProcess writer([&](ChildProcess& self) {
        xb_CloseAll();
        xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX);
        xb::beginDurableScope();
        xb::SetJournalMessage(Stopped);
        if (!rename(1, "amy") || !xb::JournalWriteKeptBack())
            _exit(3);
        letGoOfRecord(table, 1);
        self.ReadyToBeKilled();
    });
    ASSERT_TRUE(writer.Receive());
    ChildProcess reader([&](ChildProcess&) {
        xb_CloseAll();
        xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX);
        if (xb_Rlock(1) == 0)
            _exit(1);
        xb_Go(1);
        _exit(std::string(xb_GetTrimString("NAME")) == "ann" ? 0 : 4);
    });
    usleep(200000);  // time enough to read the record too early
    writer.KillHard();
    writer.Wait();
    EXPECT_EQ(reader.Wait(), 0) << "the record is read as it was before the stopped document";
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(records(), "ann bob cid");
}

}  // namespace

// A workstation's scratch table (its own, made anew for each document) beside
// the company's: what a scope writes to it is undone in the process, but it
// is neither in the journal file nor flushed at the scope's end, so a
// recovery at another workstation, where the scratch folder does not even
// exist, still takes the document back.
class ScratchJournalTest : public JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        scratchFolder = workstation.file("temp");
        ASSERT_EQ(mkdir(scratchFolder.c_str(), 0777), 0);
        scratch = scratchFolder + "/TEMP2.DBF";
        ASSERT_EQ(CreateTable(scratch, {{"NAME", "C", 10, 0}}), "");
        ASSERT_EQ(FillTable(scratch, {{"line1"}, {"line2"}}), "");
        xb::SetScratchFolder(scratchFolder);
    }
    void TearDown() override {
        xb::SetScratchFolder("");
        JournalTest::TearDown();
    }

    // Changes company record 1 and scratch record 2 in the open scope.
    bool changeBoth() {
        const int company = xb_WorkArea("SALES");
        const int temp = xb_Use(scratch.c_str(), "TEMP2", XB_EXCLUSIVE, XB_DRIVER_NSX);
        if (temp == 0)
            return false;
        xb_Go(2);
        const bool scratchWritten = xb_Replace("NAME", XB_REPLACE_TEXT, "edited") != 0 && xb_Commit() != 0;
        xb_Select(company);
        return scratchWritten && rename(1, "amy");
    }
    // The scratch table's names in record order. REQUIRES: no table open.
    std::string scratchNames() {
        if (xb_Use(scratch.c_str(), "TEMP2", XB_SHARED, XB_DRIVER_NSX) == 0)
            return "(not opened)";
        std::string out;
        for (int n = 1; n <= xb_RecCount(); ++n) {
            xb_Go(n);
            out += std::string(out.empty() ? "" : " ") + xb_GetTrimString("NAME");
        }
        xb_Close();
        return out;
    }

    TempDir workstation;  // beside the company's folder, not in it
    std::string scratchFolder;
    std::string scratch;
};

TEST_F(ScratchJournalTest, AScopeUndoneInTheProcessPutsBackItsScratchTablesFromMemory) {
    xb::beginDurableScope();
    ASSERT_TRUE(changeBoth());
    ASSERT_TRUE(xb::JournalWriteKeptBack());
    const std::vector<std::string> names = journals(dir.path());
    ASSERT_EQ(names.size(), 1u);
    const std::string journal = fileBytes(dir.file(names[0]));
    EXPECT_NE(journal.find("Sales.dbf"), std::string::npos);
    EXPECT_EQ(journal.find("TEMP2"), std::string::npos) << "the scratch table stays out of the journal file";
    EXPECT_TRUE(xb::rollbackDurableScope());

    xb_CloseAll();
    EXPECT_EQ(scratchNames(), "line1 line2");
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(records(), "ann bob cid");
}

TEST_F(ScratchJournalTest, ACommittedScopeFlushesTheCompanyTableAndNotTheScratchOne) {
    const uint64_t before = xb::durableScopeFlushes();
    xb::beginDurableScope();
    ASSERT_TRUE(changeBoth());
    ASSERT_TRUE(xb::endDurableScope());
    EXPECT_EQ(xb::durableScopeFlushes() - before, 2u) << "Sales.dbf and its tags alone";
    xb_CloseAll();
    EXPECT_EQ(scratchNames(), "line1 edited");
}

TEST_F(ScratchJournalTest, AStoppedWritersDocumentIsTakenBackWhereItsScratchFolderIsUnknown) {
    xb_CloseAll();
    StopWriterInsideScope([this] { return changeBoth(); });
    // The next workstation is another machine: no such scratch folder there.
    const std::string moved = workstation.file("elsewhere");
    ASSERT_EQ(std::rename(scratchFolder.c_str(), moved.c_str()), 0);
    xb::SetScratchFolder("");

    EXPECT_EQ(xb::RecoverJournals(dir.path()), std::vector<std::string>{Stopped});
    EXPECT_TRUE(journals(dir.path()).empty());
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(records(), "ann bob cid");
}

TEST_F(ScratchJournalTest, ACompanyFolderInsideTheScratchFolderIsJournaledAsEver) {
    xb_CloseAll();
    xb::SetScratchFolder(dir.path());  // the company's folder lies in it
    StopWriterInsideScope([] { return rename(1, "amy"); });
    EXPECT_EQ(xb::RecoverJournals(dir.path()), std::vector<std::string>{Stopped});
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(records(), "ann bob cid");
}

TEST_F(ScratchJournalTest, APlainFileBesideTheScratchTablesIsJournaledAndFlushedAsEver) {
    // The label queue lies there and outlives documents.
    const std::string queue = scratchFolder + "/SkuLabel.dat";
    writeFile(queue, "earlier\r\n");
    xb_CloseAll();
    // Stopped right after the label is written, long before the scope's end.
    StopWriterInsideScope(
        [&] {
            if (!changeBoth() || !xb::JournalBeforePlainAppend(queue, 9))
                return false;
            const int fd = os::OpenFile(queue, O_WRONLY);
            const bool written = fd >= 0 && os::WriteAt(fd, "label\r\n", 7, 9);
            os::CloseFile(fd);
            return written;
        },
        false);
    EXPECT_EQ(xb::RecoverJournals(dir.path()), std::vector<std::string>{Stopped});
    EXPECT_EQ(fileBytes(queue), "earlier\r\n");
    ASSERT_NE(xb_Use(table.c_str(), "SALES", XB_SHARED, XB_DRIVER_NSX), 0);
    EXPECT_EQ(records(), "ann bob cid");
}
