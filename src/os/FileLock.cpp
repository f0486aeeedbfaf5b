/*
 * Takes, releases and tests byte-range locks on a descriptor it does not own, using Linux's
 * open-file-description fcntl commands. Lock either blocks with F_OFD_SETLKW when timeoutMs is
 * negative, or polls F_OFD_SETLK with growing sleeps until a deadline. Before a lock really waits,
 * the process-wide wait hook runs once, so that a holder of out-of-order locks can let them go
 * first. The hook is one relaxed atomic function pointer shared by every thread.
 */
#include "os/FileLock.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace os {

namespace {

struct flock makeRange(short type, uint64_t start, uint64_t length) {
    struct flock range;
    std::memset(&range, 0, sizeof range);
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(start);
    range.l_len = static_cast<off_t>(length);
    range.l_pid = 0;  // must be 0 for open-file-description locks
    return range;
}

// Shared maps to a read lock and Exclusive to a write lock, which is why each needs a descriptor
// opened for reading or for writing.
short lockType(LockKind kind) { return kind == LockKind::Shared ? F_RDLCK : F_WRLCK; }

// fcntl reports a range held by another description with either of these two codes.
bool isConflict(int error) { return error == EAGAIN || error == EACCES; }

// Set on the thread of a document's writes, run on any thread that waits.
std::atomic<void (*)()> waitHook{nullptr};

}  // namespace

void SetLockWaitHook(void (*hook)()) { waitHook.store(hook, std::memory_order_relaxed); }

void LockWaitBegins() {
    if (auto hook = waitHook.load(std::memory_order_relaxed))
        hook();
}

bool FileLock::Lock(uint64_t start, uint64_t length, LockKind kind, int timeoutMs) const {
    struct flock range = makeRange(lockType(kind), start, length);
    if (timeoutMs < 0) {
        // Tried first when a hook is set: it runs only when the lock has to wait.
        if (waitHook.load(std::memory_order_relaxed)) {
            // A non-blocking try comes first, so the hook runs only when the lock is really held
            // elsewhere; any error other than a conflict returns false at once.
            int result;
            while ((result = fcntl(fd_, F_OFD_SETLK, &range)) != 0 && errno == EINTR) {
            }
            if (result == 0)
                return true;
            if (!isConflict(errno))
                return false;
            LockWaitBegins();
        }
        // Blocks until granted; a signal restarts the wait rather than failing it.
        while (fcntl(fd_, F_OFD_SETLKW, &range) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::microseconds(200);
    bool told = timeoutMs == 0;  // a single try never waits
    for (;;) {
        if (fcntl(fd_, F_OFD_SETLK, &range) == 0)
            return true;
        if (!isConflict(errno) && errno != EINTR)
            return false;
        // An interrupted try is not a conflict, so it neither runs the hook nor uses up its single
        // call.
        if (!told && errno != EINTR) {
            told = true;
            LockWaitBegins();
        }
        auto now = Clock::now();
        // With timeoutMs 0 the deadline is the start time, so one failed try returns false here.
        if (now >= deadline)
            return false;
        // Poll with short sleeps, growing to 10 ms, never past the deadline.
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(pause, left));
        // The sleeps run 200, 400, 800, 1600, 3200, 6400 µs, then 10 ms each.
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
}

void FileLock::Unlock(uint64_t start, uint64_t length) const {
    struct flock range = makeRange(F_UNLCK, start, length);
    // The result is not checked.
    fcntl(fd_, F_OFD_SETLK, &range);
}

bool FileLock::LockedByOther(uint64_t start, uint64_t length, LockKind kind) const {
    struct flock range = makeRange(lockType(kind), start, length);
    if (fcntl(fd_, F_OFD_GETLK, &range) != 0)
        return false;
    // GETLK rewrites l_type to F_UNLCK when nothing conflicts; locks held through this same
    // description never count. A failed query reads as not locked.
    return range.l_type != F_UNLCK;
}

}  // namespace os
