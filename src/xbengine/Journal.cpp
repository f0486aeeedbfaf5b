// The hooks of Journal.h over the process's journal state (JournalState.h):
// the file layer's undo entries, keeping back, and the scope's begin,
// commit and rollback. Recovery's hooks are in JournalRecovery.cpp, the
// record lock's look at other workstations' journals in JournalWatch.cpp.
#include "xbengine/Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "os/FileIo.h"
#include "os/ProcessId.h"
#include "xbengine/DbfFile.h"
#include "xbengine/JournalFormat.h"
#include "xbengine/JournalRecovery.h"
#include "xbengine/JournalState.h"
#include "xbengine/JournalWatch.h"

namespace xb {

using namespace journal;

namespace {

constexpr uint32_t PlainFileKey = UINT32_MAX;  // the touched-set key of a plain file

}  // namespace

void SetJournalFolder(const std::string& folder) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    s.folder = folder.empty() ? folder : wholeFolderPath(folder);
    s.folderReal = realFolder(s.folder);
    s.facts.clear();
    if (!s.active)
        dropSpare(s);
    stopWatching(s.peers);
}

void SetScratchFolder(const std::string& folder) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    s.scratch = folder.empty() ? folder : wholeFolderPath(folder);
    s.scratchReal = realFolder(s.scratch);
    s.facts.clear();
}

bool ScratchFile(int fd) {
    {
        JournalState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.scratch.empty())
            return false;
    }
    char name[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), name, sizeof name - 1);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof name - 1)
        return false;  // not known: taken for a company file
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return isScratch(s, std::string(name, static_cast<size_t>(n)));
}

std::string JournalFolder() {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return s.folder;
}

void SetJournalMessage(const std::string& message, const std::string& failed, const std::string& elsewhere) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active)
        return;
    s.failedMessage = failed;
    if (message == s.message && elsewhere == s.elsewhereMessage)
        return;
    s.message = message;
    s.elsewhereMessage = elsewhere;
    // Goes out with the entries; the head of a journal made later holds it.
    if (s.fd >= 0)
        encodeMessages(s, s.pending);
}

namespace {

// The scope's append of record recNo is in the file: recovery takes the
// slot back whatever it holds, since nobody else can have written it. The
// entry saying so goes out with the next entry, or before the record is
// written again, whichever comes first; until it is in the file recovery
// tells the record by its bytes, which are as appended.
void markInFile(JournalState& s, DbfFile& file, uint32_t recNo) {
    auto unmarked = s.appendsByBytes.find(file.path());
    if (unmarked == s.appendsByBytes.end() || unmarked->second.erase(recNo) == 0)
        return;
    for (auto e = s.entries.rbegin(); e != s.entries.rend(); ++e) {
        if (e->kind == EntryAppend && e->recNo == recNo && e->path == file.path()) {
            if (e->inFile && s.fd >= 0)
                encodeInto(s.pending, Entry{EntryAppended, "", recNo, 0, ""}, factsOf(s, file.path()).name, s.seed);
            e->length = AppendWritten;
            return;
        }
    }
}

}  // namespace

bool JournalBeforeOverwrite(DbfFile& file, uint32_t recNo, bool inFile) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing)
        return true;
    std::unordered_set<uint32_t>& touched = s.touched[file.path()];
    if (!touched.count(recNo)) {
        std::string before(static_cast<size_t>(file.recordSize()), ' ');
        if (!file.readRecord(recNo, before.data()))
            return true;  // not in the file: the write is refused on its own
        if (!record(s, Entry{EntryImage, file.path(), recNo, 0, std::move(before)}))
            return false;
        touched.insert(recNo);
    } else if (inFile) {
        // An append written out before the scope's end (a spill, a build of
        // the tags) and changed now: its bytes will no longer be the ones
        // appended.
        markInFile(s, file, recNo);
    }
    hold(s, file, recNo);
    return true;
}

bool JournalBeforeAppend(DbfFile& file, uint32_t recNo, const char* image) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing)
        return true;
    // A table the scope emptied is put back whole from its copy.
    if (!s.emptied.count(file.path())) {
        if (!record(s, Entry{EntryAppend, file.path(), recNo, 0, fingerprint(image, file.recordSize())}))
            return false;
        s.appendsByBytes[file.path()].insert(recNo);
    }
    s.touched[file.path()].insert(recNo);
    hold(s, file, recNo);
    return true;
}

bool JournalBeforeZap(DbfFile& file) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing)
        return true;
    const int fd = os::OpenFile(file.path(), O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st {};
    bool copied = fstat(fd, &st) == 0;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    const JournalState::PathFacts& facts = factsOf(s, file.path());
    if (copied && facts.scratch) {
        std::string image(static_cast<size_t>(size), '\0');
        copied = os::ReadAt(fd, image.data(), image.size(), 0) &&
                 record(s, Entry{EntryFile, file.path(), 0, size, std::move(image)});
    } else if (copied) {
        // Streamed from the table into the journal and flushed, never held
        // whole in memory: the balance rebuild empties the whole ledger.
        copied = ensureOpen(s) && flushJournal(s);
        Entry e{EntryFile, file.path(), 0, size, ""};
        const uint32_t bytesSize = static_cast<uint32_t>(size);
        uint32_t sum = 0;
        const std::string head = encodeStreamedHead(e, facts.name, bytesSize, s.seed, &sum);
        e.journalAt = s.size + head.size();
        copied = copied && bytesSize == size && os::WriteAt(s.fd, head.data(), head.size(), s.size) &&
                 copyBetween(fd, 0, s.fd, e.journalAt, size, &sum) &&
                 os::WriteAt(s.fd, &sum, sizeof sum, e.journalAt + size) && os::SyncFile(s.fd);
        if (copied) {
            s.size = e.journalAt + size + sizeof sum;
            s.bytes += head.size() + size + sizeof sum;
            ++s.flushes;
            s.entries.push_back(std::move(e));
            s.emptied.insert(file.path());
        }
    }
    os::CloseFile(fd);
    return copied;
}

bool JournalBeforePlainAppend(const std::string& path, uint64_t length) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing)
        return true;
    std::unordered_set<uint32_t>& touched = s.touched[path];
    if (touched.count(PlainFileKey))
        return true;
    if (!record(s, Entry{EntryLength, path, 0, length, ""}))
        return false;
    touched.insert(PlainFileKey);
    return true;
}

void JournalHold(DbfFile& file, uint32_t recNo) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    hold(s, file, recNo);
}

void JournalAfterAppend(DbfFile& file, uint32_t recNo) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing)
        return;
    markInFile(s, file, recNo);
}

bool JournalKeepsBack(const DbfFile& file) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return s.active && s.scopeOwner == os::processId() && !s.undoing && !factsOf(s, file.path()).scratch;
}

bool JournalAppendChanged(DbfFile& file, uint32_t recNo, const char* image) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing || s.emptied.count(file.path()))
        return true;
    // The newest fingerprint is the one the slot will hold; recovery takes
    // back the record when it holds any of them.
    return record(s, Entry{EntryAppend, file.path(), recNo, 0, fingerprint(image, file.recordSize())});
}

void JournalKeptBack(size_t bytes) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    s.keptBack += bytes;
}

bool JournalMakeRoom() {
    JournalState& s = state();
    std::unique_lock lock(s.mutex);
    if (!s.active || s.undoing || (s.keptBack < SpillBytes && s.pending.size() < SpillBytes))
        return true;
    return writeKeptBack(s, lock);
}

bool JournalWriteKeptBack() {
    JournalState& s = state();
    std::unique_lock lock(s.mutex);
    if (!s.active)
        return true;
    return writeKeptBack(s, lock);
}

bool JournalDropKeptBack() {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    for (DbfFile* file : s.holders)
        file->dropKeptBack();
    s.keptBack = 0;
    return s.keptBackWritten;
}

void JournalForget(DbfFile& file) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.holders.erase(&file) == 0 || !s.active || s.scopeOwner != os::processId())
        return;
    // Its close writes what it keeps back.
    s.keptBackWritten = s.keptBackWritten || file.keepsBack();
    const std::vector<uint32_t> held = file.scopeHeldRecords();
    if (held.empty())
        return;
    s.closedHolds[file.path()].insert(held.begin(), held.end());
    anyClosedHolds = true;
}

bool JournalHeldByScope(const DbfFile& file, uint32_t recNo) {
    if (!anyClosedHolds.load(std::memory_order_relaxed))
        return false;
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.scopeOwner != os::processId())
        return false;
    auto held = s.closedHolds.find(file.path());
    return held != s.closedHolds.end() && held->second.count(recNo) > 0;
}

void JournalBegin() {
    os::SetWriteBarrier(&orderBeforeWrite);
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    discard(s, true);
    releaseOwnerLocksTakenBack(s);
    if (s.scopeFolder != s.folder)
        s.facts.clear();
    s.scopeFolder = s.folder;
    s.active = !s.folder.empty();
    s.scopeOwner = os::processId();
}

bool JournalPrepare(const std::string& path) {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active || s.undoing || s.fd >= 0 || factsOf(s, path).scratch)
        return true;
    return ensureOpen(s);
}

bool JournalCommit() {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    // Emptied on the disk before the scope's locks go: past this point no
    // recovery can take the document back, nor undo a later writer's work.
    if (!emptyOnDisk(s))
        return false;
    discard(s, true);
    return true;
}

bool JournalRollback(bool written) {
    JournalState& s = state();
    std::unique_lock lock(s.mutex);
    if (!s.active)
        return true;
    std::vector<Entry> entries = std::move(s.entries);
    const std::set<std::string> unwritten = std::move(s.unwritten);
    const int journal = s.fd;
    s.undoing = true;
    lock.unlock();  // the undo writes through the file layer, which asks here
    std::string failedFile;
    const bool undone = undoEntries(entries, false, &failedFile, journal, unwritten);
    lock.lock();
    s.undoing = false;
    // Undone whole: its head goes from the disk before the locks go, as at
    // a commit, then the file (a removal alone may not outlast a power cut,
    // and the undo must not be made again over what others write next).
    // Not undone whole, or its head still there: the journal stays, hot
    // once its lock goes, and is taken back again before anybody writes a
    // record it names.
    const bool ended = written && undone && (s.fd < 0 || forgetHead(s.fd));
    if (!ended && s.fd >= 0) {
        // Left for recovery: the next journal here takes another name, and
        // the next look at the folder finds this one, which it would pass
        // over as this process's own.
        s.token.clear();
        stopWatching(s.peers);
        s.left[s.path] = s.failedMessage;
        recordFailedSave(s);
        keepOwnerLock(s);
    }
    discard(s, ended);
    return ended;
}

uint64_t JournalBytes() {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return s.bytes;
}

uint64_t JournalFlushes() {
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    return s.flushes;
}

}  // namespace xb
