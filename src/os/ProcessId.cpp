#include "os/ProcessId.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

namespace os {

namespace {

// 0 until asked; a fork's child starts over from 0.
std::atomic<pid_t> known{0};

void forgetInChild() { known.store(0, std::memory_order_relaxed); }

}  // namespace

pid_t processId() {
    pid_t pid = known.load(std::memory_order_relaxed);
    if (pid != 0)
        return pid;
    // Registered before the id is first kept: no fork can come between.
    static const bool watching = (pthread_atfork(nullptr, nullptr, forgetInChild), true);
    (void)watching;
    pid = getpid();
    known.store(pid, std::memory_order_relaxed);
    return pid;
}

}  // namespace os
