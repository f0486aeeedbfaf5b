#include "xbengine/DurableScope.h"

#include "os/FileIo.h"
#include "os/ProcessId.h"
#include "xbengine/Journal.h"
#include "xbengine/NsxFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace xb {

namespace {

// A caller's mark for a scratch table's file, which is never flushed, in a
// scope or out of one; its name never changes while it is open.
constexpr uint64_t ScratchNoted = UINT64_MAX;
// Added to the scope's number: the file is known not to be a scratch table's.
constexpr uint64_t KnownCompany = uint64_t(1) << 62;

struct ScopeState {
    std::mutex mutex;
    int depth = 0;
    uint64_t scope = 0;  // the outermost scope open, numbered from 1
    // One descriptor per touched file, keyed by device and inode, so a file
    // reached through two work areas is flushed once. An engine file's own
    // descriptor is flushed, and taken over should the file close inside
    // the scope (closeDeferred); a plain file's is duplicated, as its
    // caller closes it at will.
    struct Noted {
        int fd;
        bool owned;
    };
    std::map<std::pair<dev_t, ino_t>, Noted> noted;
    uint64_t flushes = 0;
    std::chrono::steady_clock::duration flushWait{};
};

ScopeState& state() {
    static ScopeState s;
    return s;
}

thread_local int outsideDepth = 0;  // OutsideScope objects alive on this thread

// Threads that flush files side by side at the end of a scope. They are made
// once and kept, so a document pays no thread start per file it touched.
class FlushPool {
public:
    ~FlushPool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

    // Flushes every fd, this thread taking its share; true when all succeeded.
    bool run(const std::vector<int>& fds) {
        if (fds.empty())
            return true;
        // A forked child has none of the workers, and the pool's lock may
        // have been held by one of them at the fork: it flushes alone.
        if (owner_ != os::processId()) {
            bool ok = true;
            for (int fd : fds)
                ok = os::SyncFile(fd) && ok;
            return ok;
        }
        auto batch = std::make_shared<Batch>();
        batch->fds = fds;
        batch->left = fds.size();
        {
            std::lock_guard lock(mutex_);
            while (workers_.size() < std::min(fds.size() - 1, maxWorkers)) {
                try {
                    workers_.emplace_back([this] { work(); });
                } catch (const std::system_error&) {
                    break;  // no thread to spare: fewer helpers
                }
            }
            queue_.push_back(batch);
        }
        wake_.notify_all();
        while (takeOne(*batch)) {
        }
        std::unique_lock lock(batch->mutex);
        batch->done.wait(lock, [&] { return batch->left == 0; });
        return batch->ok;
    }

private:
    static constexpr size_t maxWorkers = 15;

    struct Batch {
        std::vector<int> fds;
        std::atomic<size_t> next{0};
        std::mutex mutex;
        std::condition_variable done;
        size_t left = 0;
        bool ok = true;
    };

    // Flushes the batch's next file; false when none is left to take.
    static bool takeOne(Batch& batch) {
        const size_t i = batch.next.fetch_add(1);
        if (i >= batch.fds.size())
            return false;
        const bool synced = os::SyncFile(batch.fds[i]);
        std::lock_guard lock(batch.mutex);
        batch.ok = batch.ok && synced;
        if (--batch.left == 0)
            batch.done.notify_all();
        return true;
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            std::shared_ptr<Batch> batch = queue_.front();
            lock.unlock();
            const bool took = takeOne(*batch);
            lock.lock();
            if (!took && !queue_.empty() && queue_.front() == batch)
                queue_.pop_front();
        }
    }

    const pid_t owner_ = os::processId();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Batch>> queue_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

bool syncAll(const std::vector<int>& fds) {
    static FlushPool pool;
    return pool.run(fds);
}

}  // namespace

bool syncOrDefer(int fd, uint64_t* noted) {
    // A scratch table's copy on disk is never read again after a stop
    // (Journal.h): no flush of it is waited for, inside a scope or outside.
    // A file is taken for one by its name, until a scope has noted it.
    if (noted && *noted == ScratchNoted)
        return true;
    if (noted && !(*noted & KnownCompany) && ScratchFile(fd)) {
        *noted = ScratchNoted;
        return true;
    }
    ScopeState& s = state();
    if (outsideDepth == 0) {
        std::lock_guard lock(s.mutex);
        if (s.depth > 0) {
            if (noted && (*noted & ~KnownCompany) == s.scope)
                return true;
            struct stat st {};
            if (fstat(fd, &st) == 0) {
                const auto key = std::make_pair(st.st_dev, st.st_ino);
                auto found = s.noted.find(key);
                if (found == s.noted.end()) {
                    const int kept = noted ? fd : os::DuplicateFile(fd);
                    if (kept >= 0)
                        found = s.noted.emplace(key, ScopeState::Noted{kept, !noted}).first;
                }
                if (found != s.noted.end()) {
                    if (noted)
                        *noted = s.scope | KnownCompany;
                    return true;
                }
            }
            // Cannot note it: flush now rather than lose durability.
        }
    }
    return os::SyncFile(fd);
}

void closeDeferred(int fd) {
    if (fd < 0)
        return;
    ScopeState& s = state();
    {
        std::lock_guard lock(s.mutex);
        for (auto& [key, entry] : s.noted) {
            if (entry.fd == fd && !entry.owned) {
                entry.owned = true;  // closed once flushed
                return;
            }
        }
    }
    os::CloseFile(fd);
}

void beginDurableScope() {
    ScopeState& s = state();
    std::lock_guard lock(s.mutex);
    if (++s.depth == 1) {
        ++s.scope;
        JournalBegin();
    }
}

OutsideScope::OutsideScope() { ++outsideDepth; }

OutsideScope::~OutsideScope() { --outsideDepth; }

bool outsideScope() { return outsideDepth > 0; }

bool inDurableScope() {
    if (outsideDepth > 0)
        return false;
    ScopeState& s = state();
    std::lock_guard lock(s.mutex);
    return s.depth > 0;
}

bool endDurableScope() {
    ScopeState& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.depth == 0)
            return true;
        if (s.depth > 1) {
            --s.depth;
            return true;
        }
    }
    // The undo of every change reaches the disk, then the records the
    // tables kept back go to their files and the gathered index changes
    // after them, all while the scope is still open, their files noted for
    // the flush below.
    const auto waitStart = std::chrono::steady_clock::now();
    const bool written = JournalWriteKeptBack();
    const bool gathered = written && NsxFile::EndGathers();
    std::map<std::pair<dev_t, ino_t>, ScopeState::Noted> noted;
    std::vector<int> fds;
    {
        std::lock_guard lock(s.mutex);
        s.depth = 0;
        noted.swap(s.noted);
        for (const auto& [key, entry] : noted)
            fds.push_back(entry.fd);
        s.flushes += fds.size();
    }
    bool committed = false;
    if (gathered) {
        // The write-back of every file starts before the wait for any, so
        // the disk gets all of the document's pages in one go.
        for (int fd : fds)
            sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        // The files reach the disk side by side: the waits overlap, and the
        // device can serve their cache flushes together. (One syncfs of the
        // folder's file system instead is slower: it writes back and waits
        // for every other program's changes there too, and on ext4 without
        // a journal it writes inode blocks after its wait for the device, so
        // a file's new length would need one more flush anyway.)
        // Only once the data is on disk may its undo go.
        committed = syncAll(fds) && JournalCommit();
    }
    std::lock_guard lock(s.mutex);
    if (committed) {
        for (const auto& [key, entry] : noted)
            if (entry.owned)
                os::CloseFile(entry.fd);
    } else {
        // The rollback that follows flushes them (again) before its journal goes.
        s.noted.swap(noted);
    }
    s.flushWait += std::chrono::steady_clock::now() - waitStart;
    return committed;
}

bool rollbackDurableScope() {
    ScopeState& s = state();
    std::vector<int> fds, owned;
    {
        std::lock_guard lock(s.mutex);
        s.depth = 0;
        for (const auto& [key, entry] : s.noted) {
            fds.push_back(entry.fd);
            if (entry.owned)
                owned.push_back(entry.fd);
        }
        s.noted.clear();
    }
    // What the tables kept back goes out first, its undo on the disk before
    // it, so the undo finds the scope's appends in the files and marks them
    // deleted (their numbers are never handed out again); what was gathered
    // follows (it follows the tables as they are), and the undo then writes
    // the tags back with the records. A file that cannot be written keeps
    // its mark and is built again. What cannot be written for want of its
    // undo on the disk is dropped, and so is what the index files gathered
    // for it: a record the tables never took must leave no key behind.
    if (JournalWriteKeptBack())
        NsxFile::EndGathers();
    else
        NsxFile::DropGathers(JournalDropKeptBack());
    // What the scope wrote and left to its end to flush (index pages the
    // undo leaves as they are among them) reaches the disk before the
    // journal's head can go.
    const bool written = syncAll(fds);
    for (int fd : owned)
        os::CloseFile(fd);
    const bool ended = JournalRollback(written);
    // The marks of dropped gathers, held while the undo wrote, go now: the
    // tags stand as before the scope, as the tables do.
    NsxFile::EndGathers();
    return ended;
}

uint64_t durableScopeFlushes() {
    ScopeState& s = state();
    std::lock_guard lock(s.mutex);
    return s.flushes;
}

double durableScopeFlushSeconds() {
    ScopeState& s = state();
    std::lock_guard lock(s.mutex);
    return std::chrono::duration<double>(s.flushWait).count();
}

}  // namespace xb
