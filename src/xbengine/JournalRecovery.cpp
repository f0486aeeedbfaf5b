#include "xbengine/JournalRecovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "os/FileIo.h"
#include "os/FileLock.h"
#include "os/Paths.h"
#include "xbengine/DbfFile.h"
#include "xbengine/DurableScope.h"
#include "xbengine/Engine.h"
#include "xbengine/Journal.h"
#include "xbengine/JournalState.h"
#include "xbengine/JournalWatch.h"
#include "xbengine/NsxFile.h"

namespace xb {

namespace journal {

namespace {

constexpr const char* UnnamedMessage =
    "A document was not saved completely when the program stopped; it has been removed.";
// A journal this process's rollback left: the user was told the document
// was not saved.
constexpr const char* UnnamedFailedMessage = "What a save that failed had written has now been taken back.";
// A journal another workstation's rollback left, which named no document.
constexpr const char* UnnamedElsewhereMessage =
    "What a save that failed at another workstation had written has now been taken back.";

bool sameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Finds, or opens for the time being, the work area of each table an undo
// writes, so every record written back reaches the table's tags.
class Restorer {
public:
    // A stopped writer's journal (recovery): its records are locked before
    // anything is written back, and the tags of every table it names that
    // nobody has open are built anew afterwards, since a power cut may have
    // let only some of the writer's index pages reach the disk.
    // journalFd and rebuild: as undoEntries takes them.
    Restorer(bool stoppedWriter, int journalFd, const std::set<std::string>& rebuild)
        : checkLocks_(stoppedWriter), rebuildTags_(stoppedWriter), journalFd_(journalFd), rebuild_(rebuild),
          selected_(Engine::Instance().Selected()) {}
    ~Restorer() {
        Engine& engine = Engine::Instance();
        for (const auto& [area, recNo] : taken_)
            if (WorkArea* table = engine.Area(area))
                table->Unlock(recNo);
        for (int area : opened_)
            engine.Close(area);
        engine.Select(selected_);
    }

    // Hands what was written back, and every index file built anew, to the
    // disk: all of it is there before the journal's head goes.
    void flush() {
        Engine& engine = Engine::Instance();
        for (const std::string& path : rebuild_)
            areaOf(path);
        for (const auto& [path, area] : areas_) {
            WorkArea* table = engine.Area(area);
            if (!table)
                continue;
            bool written = true;
            if (AreaIndexes* tags = engine.Indexes(area)) {
                if (unopened_.count(path) || rebuild_.count(path))
                    written = tags->Recover(engine.GaugeHook());
                written = tags->Commit() && written;
            }
            written = table->Commit() && written;
            if (!written)
                fail(path);
        }
    }
    Restorer(const Restorer&) = delete;
    Restorer& operator=(const Restorer&) = delete;

    bool ok() const { return ok_; }
    const std::string& failedFile() const { return failedFile_; }

    void undo(const Entry& e) {
        bool done = true;
        switch (e.kind) {
        case EntryImage: done = undoImage(e); break;
        case EntryAppend: done = undoAppend(e); break;
        case EntryLength: done = undoLength(e); break;
        case EntryFile: done = undoFile(e); break;
        default: break;
        }
        if (!done)
            fail(e.path);
    }

private:
    void fail(const std::string& path) {
        ok_ = false;
        if (failedFile_.empty())
            failedFile_ = path;
    }

    int areaOf(const std::string& path) {
        auto known = areas_.find(path);
        if (known != areas_.end())
            return known->second;
        Engine& engine = Engine::Instance();
        for (int i = 1; i <= Engine::MaxAreas; ++i) {
            WorkArea* table = engine.Area(i);
            if (table && table->mode() != OpenMode::ReadOnly && sameFile(table->path(), path))
                return areas_[path] = i;
        }
        if (rebuildTags_ && openedByNobody(path))
            unopened_.insert(path);
        const int area = engine.Use(path, "", OpenMode::Shared, DriverNsx);
        if (area == 0)
            return 0;
        opened_.push_back(area);
        return areas_[path] = area;
    }

    // Whether no open of the table is left anywhere, this process's
    // included: so after a power cut. Only then are its tags built anew
    // from the file; a workstation still at work may keep records of its
    // own document back from the file, and their keys would be lost.
    static bool openedByNobody(const std::string& path) {
        const int fd = os::OpenFile(path, O_RDWR);
        if (fd < 0)
            return false;
        const os::FileLock lock(fd);
        const bool nobody = lock.Lock(OpenLockOffset, 1, os::LockKind::Exclusive, 0);
        if (nobody)
            lock.Unlock(OpenLockOffset, 1);
        os::CloseFile(fd);
        return nobody;
    }

    WorkArea* tableOf(const std::string& path) { return Engine::Instance().Area(areaOf(path)); }

    // Whether some open of the table in this process holds the record's lock.
    static bool heldHere(const std::string& path, uint32_t recNo) {
        Engine& engine = Engine::Instance();
        for (int i = 1; i <= Engine::MaxAreas; ++i) {
            WorkArea* table = engine.Area(i);
            if (table && table->table().holdsLock(recNo) && sameFile(table->path(), path))
                return true;
        }
        return false;
    }

public:
    // Recovery writes back only once it holds every record of the journal,
    // taken in one order; a journal whose records cannot all be had is left
    // whole for a later try, nothing written. Another workstation that
    // locked one of them after the writer stopped lets it go unread on
    // finding the journal hot or being taken back (JournalSettled).
    bool lockAll(const std::vector<Entry>& entries) {
        if (!checkLocks_)
            return true;
        std::vector<std::pair<std::string, uint32_t>> records;
        for (const Entry& e : entries)
            if (e.kind == EntryImage || e.kind == EntryAppend)
                records.emplace_back(e.path, e.recNo);
        std::sort(records.begin(), records.end());
        records.erase(std::unique(records.begin(), records.end()), records.end());
        for (const auto& [path, recNo] : records) {
            const int area = areaOf(path);
            WorkArea* table = Engine::Instance().Area(area);
            if (!table) {
                failedFile_ = path;
                return false;
            }
            if (recNo > table->RecCount() || heldHere(path, recNo))
                continue;
            if (!table->Rlock(recNo)) {
                failedFile_ = path;
                return false;
            }
            taken_.emplace_back(area, recNo);
        }
        return true;
    }


    bool undoImage(const Entry& e) {
        WorkArea* table = tableOf(e.path);
        return table && static_cast<size_t>(table->recordSize()) == e.bytes.size() &&
               table->RestoreRecord(e.recNo, e.bytes.data());
    }

    bool undoAppend(const Entry& e) {
        WorkArea* table = tableOf(e.path);
        if (!table)
            return false;
        // Never written, only its count, or only its record.
        if (e.recNo > table->RecCount())
            return table->table().fillCountedSlot(e.recNo) && table->table().spoilPastCount(e.recNo);
        std::string now(static_cast<size_t>(table->recordSize()), ' ');
        if (!table->table().readRecord(e.recNo, now.data()))
            return true;
        // Not known to be written: the slot may since hold another
        // workstation's record, unless it holds what was appended. A slot
        // that holds no whole record is nobody's: the count reached the disk
        // before the record's bytes did, or only some of them.
        const bool whole = table->table().holdsWholeRecord(now.data());
        if (whole && e.length != AppendWritten && fingerprint(now.data(), now.size()) != e.bytes)
            return true;
        if (!whole)
            now.assign(now.size(), ' ');
        now[0] = '*';
        return table->RestoreRecord(e.recNo, now.data());
    }

    static bool undoLength(const Entry& e) {
        const int fd = os::OpenFile(e.path, O_RDWR);
        if (fd < 0)
            return errno == ENOENT && e.length == 0;
        struct stat st {};
        bool ok = fstat(fd, &st) == 0;
        if (ok && static_cast<uint64_t>(st.st_size) > e.length)
            ok = os::TruncateFile(fd, e.length) && os::SyncFile(fd);
        os::CloseFile(fd);
        return ok;
    }

    bool undoFile(const Entry& e) {
        const int fd = os::OpenFile(e.path, O_RDWR);
        if (fd < 0)
            return false;
        const bool copied = e.journalAt ? copyBetween(journalFd_, e.journalAt, fd, 0, e.length)
                                        : os::WriteAt(fd, e.bytes.data(), e.bytes.size(), 0);
        const bool written = copied && os::TruncateFile(fd, e.length) && os::SyncFile(fd);
        os::CloseFile(fd);
        if (!written)
            return false;
        // Opens on the table read it again, and its tags are built anew.
        Engine& engine = Engine::Instance();
        bool any = false;
        for (int i = 1; i <= Engine::MaxAreas; ++i) {
            WorkArea* table = engine.Area(i);
            if (!table || !sameFile(table->path(), e.path))
                continue;
            any = true;
            if (!table->table().reload())
                return false;
            if (AreaIndexes* tags = engine.Indexes(i); tags && !tags->Recover(engine.GaugeHook()))
                return false;
        }
        if (!any) {
            const int area = areaOf(e.path);
            if (area == 0)
                return false;
            if (AreaIndexes* tags = engine.Indexes(area); tags && !tags->Recover(engine.GaugeHook()))
                return false;
        }
        return true;
    }

    bool checkLocks_;
    bool rebuildTags_;
    std::set<std::string> unopened_;  // tables nobody had open, their tags built anew
    int journalFd_;
    const std::set<std::string>& rebuild_;
    int selected_;
    bool ok_ = true;
    std::string failedFile_;
    std::map<std::string, int> areas_;
    std::vector<int> opened_;
    std::vector<std::pair<int, uint32_t>> taken_;  // record locks recovery took
};

}  // namespace

RecoveryLock::RecoveryLock(const std::string& folder, int operation) {
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0)
        while (flock(fd_, operation) != 0 && errno == EINTR) {
        }
}

RecoveryLock::~RecoveryLock() {
    if (fd_ >= 0)
        close(fd_);
}

bool undoEntries(const std::vector<Entry>& entries, bool checkLocks, std::string* failedFile, int journalFd,
                 const std::set<std::string>& rebuild) {
    // Inside a scope of ours (a record lock found a hot journal), the undo
    // is no part of it: it reaches the disk now.
    const OutsideScope outside;
    Restorer restorer(checkLocks, journalFd, rebuild);
    if (!restorer.lockAll(entries)) {
        *failedFile = restorer.failedFile();
        return false;
    }
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        restorer.undo(*e);
    restorer.flush();
    bool ok = restorer.ok();
    *failedFile = restorer.failedFile();
    return ok;
}

namespace {

// The first table the journal names whose file ends before the records
// its header counts, past the slots the journal itself appended (their
// count may have reached the disk before their records): a copy or restore
// cut short, which a take-back would write through. "" when none is.
std::string cutBeyondJournal(const std::vector<Entry>& entries) {
    std::map<std::string, std::set<uint32_t>> appended;
    for (const Entry& e : entries)
        if (e.kind == EntryImage || e.kind == EntryAppend) {
            auto& slots = appended[e.path];
            if (e.kind == EntryAppend)
                slots.insert(e.recNo);
        }
    for (const auto& [path, slots] : appended) {
        DbfStatus status;
        const auto file = DbfFile::Open(path, OpenMode::ReadOnly, &status);
        DbfExtent extent;
        if (!file || !file->judgeExtent(&extent, 0))
            continue;  // missing or unreadable: the undo names it
        // A count read in part while another workstation appends is looked at again.
        if (extent.counted > extent.held && !file->cutShort())
            continue;
        for (uint32_t slot = extent.held + 1; slot <= extent.counted; ++slot)
            if (!slots.count(slot))
                return path;
    }
    return "";
}

// The message a journal's take-back gives when this process's own rollback
// left it; none when another workstation's writer left it.
std::optional<std::string> leftHere(const std::string& path) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    auto left = s.left.find(path);
    if (left == s.left.end())
        return std::nullopt;
    return left->second.empty() ? UnnamedFailedMessage : left->second;
}

// Takes back every hot journal in folder, adding the message of each
// document to said, and why each that could not be taken back yet was not
// to notTakenBack (empty when none was). With always, the recovery lock is
// waited for even when no other journal is seen, so a recovery under way at
// another workstation ends first.
void recover(const std::string& folderPath, std::vector<std::string>* said, std::string* notTakenBack,
             bool always = false) {
    const std::string folder = wholeFolderPath(folderPath);
    std::vector<std::string>& messages = *said;
    auto journals = [&folder] { return journalNames(folder); };
    const std::string own = [] {
        JournalState& s = state();
        std::lock_guard lock(s.mutex);
        return ownJournal(s);
    }();
    // The common case costs a look at the folder's change notices, or at
    // the folder itself.
    if (!always && noPeerJournals(folder))
        return;
    auto candidates = journals();
    candidates.erase(std::remove(candidates.begin(), candidates.end(), own), candidates.end());
    if (candidates.empty() && !always)
        return;
    RecoveryLock exclusive(folder, LOCK_EX);
    for (const std::string& path : journals()) {
        if (path == own)
            continue;
        const int fd = os::OpenFile(path, O_RDWR);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        // Locked: its writer is at work. Removed: committed meanwhile; the
        // name may by now be that writer's next journal, even on the same
        // inode number, so the file opened must itself be still linked.
        if (!os::FileLock(fd).Lock(0, OwnerLockOffset, os::LockKind::Exclusive, 0) || fstat(fd, &held) != 0 ||
            held.st_nlink == 0 || stat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            os::CloseFile(fd);
            continue;
        }
        // Its writer still holds the owner's part: it is at work, and its
        // rollback left the journal.
        const bool ownerLives = os::FileLock(fd).LockedByOther(OwnerLockOffset, 0, os::LockKind::Exclusive);
        std::string data(static_cast<size_t>(held.st_size), '\0');
        const bool read = os::ReadAt(fd, data.data(), data.size(), 0);
        std::vector<Entry> entries = read ? decode(data) : std::vector<Entry>{};
        std::string message, elsewhere;
        std::optional<std::string> failedElsewhere;
        std::vector<Entry> undo;
        for (Entry& e : entries) {
            if (e.kind == EntryMessage) {
                message = e.bytes;
                continue;
            }
            if (e.kind == EntryElsewhere) {
                elsewhere = e.bytes;
                continue;
            }
            if (e.kind == EntryFailed) {
                failedElsewhere = e.bytes.empty() ? UnnamedElsewhereMessage : e.bytes;
                continue;
            }
            e.path = absolute(folder, e.path);
            if (e.kind == EntryAppended) {
                for (auto a = undo.rbegin(); a != undo.rend(); ++a)
                    if (a->kind == EntryAppend && a->recNo == e.recNo && a->path == e.path) {
                        a->length = AppendWritten;
                        break;
                    }
                continue;
            }
            undo.push_back(std::move(e));
        }
        std::string failedFile;
        const std::string cut = read ? cutBeyondJournal(undo) : std::string();
        // What recovery writes back is no change of a scope open here.
        {
            std::lock_guard lock(state().mutex);
            state().undoing = true;
        }
        // A table cut short past what the journal appended is not written
        // to, nor its tags built from it, until it is whole again.
        const bool undone = read && cut.empty() && undoEntries(undo, true, &failedFile);
        {
            std::lock_guard lock(state().mutex);
            state().undoing = false;
        }
        // Left by a failed save: here, in the words the user was told then,
        // or at another workstation, as its journal says, or as its lock
        // tells when the journal could not take the entry saying so.
        std::optional<std::string> failedSave = leftHere(path);
        if (!failedSave)
            failedSave = failedElsewhere;
        if (!failedSave && ownerLives)
            failedSave = elsewhere.empty() ? UnnamedElsewhereMessage : elsewhere;
        // Its head gone first, and on the disk: a name removed may come back
        // after a power cut, and the undo must not be made again over later
        // work. A journal whose head could not go stays, hot, and is taken
        // back again before anybody writes a record it names.
        if (undone && forgetHead(fd)) {
            os::RemoveFile(path);
            if (!undo.empty())
                messages.push_back(failedSave ? *failedSave : message.empty() ? UnnamedMessage : message);
            if (failedSave) {
                std::lock_guard lock(state().mutex);
                state().left.erase(path);
                releaseOwnerLock(state(), path);
            }
        } else {
            const std::string what = !read                ? std::string("its files could not be read")
                                     : !cut.empty()       ? os::ExtractFileName(cut) +
                                                          " ends before the records its header counts"
                                     : failedFile.empty() ? std::string("its files could not be saved to the disk")
                                                          : os::ExtractFileName(failedFile) + " could not be written";
            *notTakenBack += std::string(notTakenBack->empty() ? "" : " ") + "A document left unfinished " +
                             (failedSave ? "by a save that failed" : "when the program stopped") +
                             " could not be taken back yet: " + what +
                             ". It will be tried again before anything else is saved.";
        }
        os::CloseFile(fd);
    }
}

}  // namespace

}  // namespace journal

using namespace journal;

bool JournalTakeBack() {
    // The recovery may need to write an index this process gathers changes
    // to: they go out, and its lock is let go, before the wait for it.
    NsxFile::PauseGathers();
    std::string folder;
    {
        JournalState& s = state();
        std::lock_guard lock(s.mutex);
        folder = s.active ? s.scopeFolder : s.folder;
    }
    if (folder.empty())
        return true;
    // Waits for a recovery under way at another workstation to end.
    std::vector<std::string> messages;
    std::string notTakenBack;
    recover(folder, &messages, &notTakenBack, true);
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    s.recovered.insert(s.recovered.end(), messages.begin(), messages.end());
    s.notTakenBack = std::move(notTakenBack);
    return s.notTakenBack.empty();
}

std::vector<std::string> TakeRecoveryMessages() {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.recovered, {});
}

std::vector<std::string> RecoverJournals(const std::string& folder) {
    std::vector<std::string> messages;
    std::string notTakenBack;
    recover(folder, &messages, &notTakenBack);
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    s.notTakenBack = std::move(notTakenBack);
    return messages;
}

std::string JournalNotTakenBack() {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return s.notTakenBack;
}

}  // namespace xb
