#include "os/MappedCopy.h"

#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <cstring>

namespace os {

namespace {

// The access under way on this thread, if any: where to return to and the
// mapped pages it touches.
struct Guard {
    sigjmp_buf jump;
    const char* from;
    const char* to;
};

thread_local Guard* activeGuard = nullptr;
struct sigaction previousAction;

void onBusError(int signal, siginfo_t* info, void* context) {
    Guard* guard = activeGuard;
    const char* at = static_cast<const char*>(info->si_addr);
    if (guard && at >= guard->from && at < guard->to)
        siglongjmp(guard->jump, 1);
    // Not one of our accesses: as if this handler had never been installed.
    if (previousAction.sa_flags & SA_SIGINFO) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    // The default action, on the faulting access that runs again on return.
    ::signal(SIGBUS, SIG_DFL);
}

bool installHandler() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onBusError;
    // NODEFER: the jump out of the handler leaves SIGBUS unblocked.
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &previousAction) == 0;
}

// Installs the handler on the first access. One flag for every kind of
// access (a second installation would take this handler for the previous
// one), tested inline, where call_once would be a library call each time.
void ensureHandler() {
    static const bool installed = installHandler();
    (void)installed;
}

// Runs access over the mapped bytes [at, at + n): false when it faulted there.
template <class Access>
bool guarded(const void* at, size_t n, Access access) {
    ensureHandler();
    // The whole pages, should the access touch a little around the bytes.
    constexpr uintptr_t page = 4096;
    const uintptr_t from = reinterpret_cast<uintptr_t>(at);
    Guard guard;
    guard.from = reinterpret_cast<const char*>(from & ~(page - 1));
    guard.to = reinterpret_cast<const char*>((from + n + page - 1) & ~(page - 1));
    if (sigsetjmp(guard.jump, 0) != 0) {
        activeGuard = nullptr;
        return false;
    }
    activeGuard = &guard;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    access();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    activeGuard = nullptr;
    return true;
}

}  // namespace

bool CopyFromMapping(void* dest, const void* src, size_t n) {
    return guarded(src, n, [&] { std::memcpy(dest, src, n); });
}

bool LoadFromMapping(const uint64_t* src, uint64_t* value) {
    return guarded(src, sizeof *value, [&] { *value = __atomic_load_n(src, __ATOMIC_ACQUIRE); });
}

bool AddToMapping(uint64_t* dest, uint64_t n) {
    return guarded(dest, sizeof n, [&] { __atomic_fetch_add(dest, n, __ATOMIC_SEQ_CST); });
}

bool CopyBetweenLoads(void* dest, const void* src, size_t n, const uint64_t* stamp, uint64_t* before,
                      uint64_t* after) {
    // Only the stamp and the bytes are touched within the guarded pages.
    const char* from = reinterpret_cast<const char*>(stamp);
    const size_t span = static_cast<size_t>(static_cast<const char*>(src) + n - from);
    // Captured by value: the guard runs the access from a frame of its own
    // (a function that saves a jump buffer is never inlined), where each
    // captured reference would cost a second load.
    return guarded(from, span, [=] {
        *before = __atomic_load_n(stamp, __ATOMIC_ACQUIRE);
        std::memcpy(dest, src, n);
        std::atomic_thread_fence(std::memory_order_acquire);  // the copy is read before the second load
        *after = __atomic_load_n(stamp, __ATOMIC_ACQUIRE);
    });
}

}  // namespace os
