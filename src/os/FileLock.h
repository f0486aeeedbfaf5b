#pragma once
// Byte-range locks on an open file description (Linux F_OFD_SETLK). They hold
// between processes and between two opens of one file in the same process,
// and vanish when the descriptor is closed or its process dies.
//
// A lock that has to wait first runs the process's wait hook (see
// SetLockWaitHook): a process that holds locks out of any order lets them go
// before it waits for one, so that it never waits while holding them.
#include <cstdint>

namespace os {

enum class LockKind { Shared, Exclusive };

class FileLock {
public:
    // fd is not owned.
    explicit FileLock(int fd) : fd_(fd) {}

    // Takes the lock on [start, start+length). Waits up to timeoutMs
    // milliseconds (0 tries once, negative waits forever). False on time-out.
    // A length of 0 reaches past the end of any file. A shared lock needs a
    // descriptor open for reading, an exclusive one a descriptor open for writing.
    bool Lock(uint64_t start, uint64_t length, LockKind kind, int timeoutMs) const;
    void Unlock(uint64_t start, uint64_t length) const;
    // True when another open file description holds a lock that would
    // conflict with taking `kind` on the range.
    bool LockedByOther(uint64_t start, uint64_t length, LockKind kind) const;

private:
    int fd_;
};

// The hook a lock runs before it waits (null: none). Callers that wait in
// other ways (polling with tries of their own, a question to the user) call
// LockWaitBegins before they wait.
void SetLockWaitHook(void (*hook)());
void LockWaitBegins();

}  // namespace os
