#include "xbengine/JournalState.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>

#include "os/FileIo.h"
#include "os/FileLock.h"
#include "os/ProcessId.h"
#include "xbengine/DbfFile.h"
#include "xbengine/JournalRecovery.h"

namespace xb::journal {

namespace {

// A committed scope's journal up to this size is emptied and kept for the
// next scope; a larger one is removed, so no big file stays behind.
constexpr uint64_t SpareLimit = 64 * 1024;

// The journal's own descriptor, which the write barrier lets pass without
// taking the state's lock.
std::atomic<int> journalFd{-1};

void setJournalFd(JournalState& s, int fd) {
    s.fd = fd;
    journalFd.store(fd, std::memory_order_relaxed);
}

std::string hostName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        return "host";
    std::string name(host);
    for (char& c : name)
        if (c == '/' || c == '.')
            c = '_';
    return name;
}

bool under(const std::string& folder, const std::string& path) {
    return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Writes what waits in s.pending, the entries added to it last among them;
// should the write fail, those are dropped again (from byte kept on) and
// what waited before them waits on. The buffer keeps its room for the next.
bool writePendingFrom(JournalState& s, size_t kept) {
    if (s.pending.empty())
        return true;
    if (!os::WriteAt(s.fd, s.pending.data(), s.pending.size(), s.size)) {
        s.pending.resize(kept);
        return false;
    }
    s.unflushed = true;
    s.size += s.pending.size();
    s.bytes += s.pending.size();
    s.pending.clear();
    if (s.pending.capacity() > SpillBytes)
        std::string().swap(s.pending);  // a rebuild's entries leave no buffer of their size behind
    return true;
}

bool writeRaw(JournalState& s, const std::string& bytes) {
    const size_t kept = s.pending.size();
    s.pending += bytes;
    return writePendingFrom(s, kept);
}

// What waits goes out before a data file changes again.
bool writePending(JournalState& s) { return writePendingFrom(s, s.pending.size()); }

// Takes the spare journal as this scope's, when it is this process's and
// lies in the scope's folder.
bool reuseSpare(JournalState& s) {
    if (s.spare >= 0 && (s.spareOwner != os::processId() || s.spareFolder != s.scopeFolder))
        dropSpare(s);
    if (s.spare < 0)
        return false;
    setJournalFd(s, s.spare);
    s.path = s.sparePath;
    s.spare = -1;
    return true;
}

// Begins a generation of the journal at its start: entries a spare still
// holds after the head are of another salt, so they end what is read.
bool writeHead(JournalState& s) {
    s.salt = s.salt ? s.salt + 1 : (uint64_t(std::random_device{}()) << 32 | std::random_device{}());
    s.seed = seedOf(s.salt);
    std::string head = encodeHead(s.salt);
    encodeMessages(s, head);
    return writeRaw(s, head);
}

}  // namespace

std::atomic<bool> anyClosedHolds{false};

JournalState& state() {
    static JournalState s;
    return s;
}

std::string wholeFolderPath(std::string folder) {
    if (!folder.empty() && folder[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            folder = std::string(cwd) + "/" + folder;
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string realFolder(const std::string& folder) {
    if (folder.empty())
        return folder;
    char* real = realpath(folder.c_str(), nullptr);
    if (!real)
        return wholeFolderPath(folder);
    std::string out = wholeFolderPath(real);
    free(real);
    return out;
}

bool isScratch(const JournalState& s, const std::string& path) {
    if (s.scratch.empty())
        return false;
    const std::string full = wholeFolderPath(path);
    if (under(s.folder, full) || under(s.folderReal, full))
        return false;
    return under(s.scratch, full) || under(s.scratchReal, full);
}

const JournalState::PathFacts& factsOf(JournalState& s, const std::string& path) {
    if (auto known = s.facts.find(path); known != s.facts.end())
        return known->second;
    JournalState::PathFacts facts{isScratch(s, path), relative(s.scopeFolder, path)};
    if (!path.empty() && path[0] == '/')
        return s.facts.emplace(path, std::move(facts)).first->second;
    s.relativeFacts = std::move(facts);
    return s.relativeFacts;
}

void dropSpare(JournalState& s) {
    if (s.spare < 0)
        return;
    if (s.spareOwner == os::processId())
        os::RemoveFile(s.sparePath);  // before the lock goes with the descriptor
    os::CloseFile(s.spare);
    s.spare = -1;
}

JournalState::~JournalState() { dropSpare(*this); }

bool forgetHead(int fd) {
    char mark[sizeof Magic] = {};
    const char zeros[sizeof Magic] = {};
    // A journal whose head was never written has none to put back.
    if (!os::ReadAt(fd, mark, sizeof mark, 0))
        std::fill(std::begin(mark), std::end(mark), '\0');
    if (os::WriteUncountedAt(fd, zeros, sizeof zeros, 0) && os::SyncFile(fd))
        return true;
    // The disk may still hold the head: so must every reader, or one would
    // take the journal for emptied and remove it, and a power cut bring it
    // back to undo what others wrote since.
    os::WriteUncountedAt(fd, mark, sizeof mark, 0);
    return false;
}

bool emptyOnDisk(JournalState& s) {
    if (s.fd < 0)
        return true;
    if (!forgetHead(s.fd))
        return false;
    ++s.flushes;
    if (s.size > SpareLimit) {
        os::TruncateFile(s.fd, 0);
        return true;
    }
    s.spare = s.fd;
    s.sparePath = s.path;
    s.spareFolder = s.scopeFolder;
    s.spareOwner = os::processId();
    setJournalFd(s, -1);
    return true;
}

std::string ownJournal(const JournalState& s) {
    return s.fd >= 0 ? s.path : s.spare >= 0 ? s.sparePath : std::string();
}

bool ensureOpen(JournalState& s) {
    if (s.fd >= 0)
        return true;
    if (reuseSpare(s)) {
        s.size = 0;
        return writeHead(s);
    }
    if (s.token.empty())
        s.token = std::to_string(std::random_device{}());
    s.path = s.scopeFolder + "/Journal-" + hostName() + "-" + std::to_string(os::processId()) + "-" + s.token +
             JournalSuffix;
    RecoveryLock shared(s.scopeFolder, LOCK_SH);
    const int fd = os::OpenFile(s.path, O_RDWR | O_CREAT | O_TRUNC);
    if (fd < 0)
        return false;
    // Locked before the recovery lock goes: recovery never sees it unlocked.
    if (!os::FileLock(fd).Lock(0, 0, os::LockKind::Exclusive, 0)) {
        os::CloseFile(fd);
        os::RemoveFile(s.path);
        return false;
    }
    setJournalFd(s, fd);
    s.size = 0;
    // The journal's name must outlast a power cut as its entries do; it is
    // kept and reused, so the folder is flushed once for it.
    return os::SyncFolder(s.scopeFolder) && writeHead(s);
}

void recordFailedSave(JournalState& s) {
    std::string entry;
    encodeInto(entry, Entry{EntryFailed, "", 0, 0, s.elsewhereMessage}, "", s.seed);
    if (os::WriteAt(s.fd, entry.data(), entry.size(), s.size) && os::SyncFile(s.fd)) {
        s.bytes += entry.size();
        ++s.flushes;
    }
}

void encodeMessages(JournalState& s, std::string& out) {
    if (!s.message.empty())
        encodeInto(out, Entry{EntryMessage, "", 0, 0, s.message}, "", s.seed);
    if (!s.elsewhereMessage.empty())
        encodeInto(out, Entry{EntryElsewhere, "", 0, 0, s.elsewhereMessage}, "", s.seed);
}

void keepOwnerLock(JournalState& s) {
    os::FileLock(s.fd).Unlock(0, OwnerLockOffset);
    releaseOwnerLock(s, s.path);
    s.ownerLocks[s.path] = s.fd;
    setJournalFd(s, -1);
}

void releaseOwnerLock(JournalState& s, const std::string& path) {
    auto held = s.ownerLocks.find(path);
    if (held == s.ownerLocks.end())
        return;
    os::CloseFile(held->second);
    s.ownerLocks.erase(held);
}

void releaseOwnerLocksTakenBack(JournalState& s) {
    for (auto held = s.ownerLocks.begin(); held != s.ownerLocks.end();) {
        struct stat info {};
        if (fstat(held->second, &info) == 0 && info.st_nlink > 0) {
            ++held;
            continue;
        }
        os::CloseFile(held->second);
        held = s.ownerLocks.erase(held);
    }
}

void discard(JournalState& s, bool remove) {
    if (s.fd >= 0) {
        if (remove)
            os::RemoveFile(s.path);  // before the lock goes with the descriptor
        os::CloseFile(s.fd);
        setJournalFd(s, -1);
    }
    for (DbfFile* file : s.holders) {
        file->dropKeptBack();  // nothing is left there by a commit or a rollback
        file->releaseScopeHolds();
    }
    s.holders.clear();
    s.entries.clear();
    s.touched.clear();
    s.appendsByBytes.clear();
    s.pending.clear();
    s.keptBack = 0;
    s.keptBackWritten = false;
    s.unwritten.clear();
    s.closedHolds.clear();
    s.emptied.clear();
    anyClosedHolds = false;
    s.unflushed = false;
    os::ArmWriteBarrier(false);
    s.message.clear();
    s.failedMessage.clear();
    s.elsewhereMessage.clear();
    s.size = 0;
    s.active = false;
}

bool flushJournal(JournalState& s) {
    if (s.fd >= 0 && !writePending(s))
        return false;
    if (s.fd >= 0 && s.unflushed) {
        if (!os::SyncFile(s.fd))
            return false;
        ++s.flushes;
        s.unflushed = false;
    }
    os::ArmWriteBarrier(false);
    return true;
}

bool record(JournalState& s, Entry e, bool flushNow) {
    // Scratch tables only: a plain file there (the label queue) outlives documents.
    const JournalState::PathFacts& facts = factsOf(s, e.path);
    if (e.kind != EntryLength && facts.scratch) {
        e.inFile = false;
        s.entries.push_back(std::move(e));
        return true;
    }
    if (!ensureOpen(s))
        return false;
    // The barrier lets a write in the scratch folder pass, the label queue's
    // too: the entry that cuts it back goes to the disk before it.
    flushNow = flushNow || facts.scratch;
    const size_t kept = s.pending.size();
    encodeInto(s.pending, e, facts.name, s.seed);
    os::ArmWriteBarrier(true);
    if (flushNow && !flushJournal(s)) {
        s.pending.resize(kept);
        return false;
    }
    s.entries.push_back(std::move(e));
    return true;
}

bool orderBeforeWrite(int fd, const std::string& path) {
    if (fd == journalFd.load(std::memory_order_relaxed))
        return true;
    JournalState& s = state();
    std::lock_guard lock(s.mutex);
    // A rollback writes back what is on the disk already, or what its own
    // undo entries restore.
    if (s.undoing || (s.pending.empty() && !s.unflushed))
        return true;
    if (!path.empty() && factsOf(s, path).scratch)
        return true;
    return flushJournal(s);
}

void hold(JournalState& s, DbfFile& file, uint32_t recNo) {
    file.holdForScope(recNo);
    s.holders.insert(&file);
}

bool writeKeptBack(JournalState& s, std::unique_lock<std::recursive_mutex>& lock) {
    if (!flushJournal(s))
        return false;
    const std::set<DbfFile*> files = s.holders;
    s.keptBackWritten = s.keptBackWritten || s.keptBack > 0;
    s.keptBack = 0;
    lock.unlock();  // the writes meet the barrier, which asks here
    bool written = true;
    std::vector<std::string> failed;
    for (DbfFile* file : files)
        if (!file->writeKeptBack()) {
            written = false;
            failed.push_back(file->path());
        }
    lock.lock();
    s.unwritten.insert(failed.begin(), failed.end());
    return written;
}

}  // namespace xb::journal
