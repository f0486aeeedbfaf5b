#pragma once
// A forked child that runs a function and talks to the parent over two pipes,
// one byte at a time, so tests can order steps between processes.
//
// A forked child shares its parent's X connection: whatever it sends or
// reads there (an hourglass, a processed event, a flush) breaks the
// parent's. So a process on Qt's X platform forks no child that runs test
// code: a test that forks starts with
//
//     TEST_F(RebuildTest, TwoWorkstationsWait) {
//         RUN_OFFSCREEN_TO_FORK();
//         ChildProcess first(...), second(...);
//
// which, in a process on Qt's X platform, runs this one test again in a
// fresh process of its own on the offscreen platform (forked by a child
// that does nothing but exec it), takes that run's result and ends the test
// here; elsewhere it does nothing. A ChildProcess made in a process on Qt's
// X platform throws, naming the line the test lacks.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

#define RUN_OFFSCREEN_TO_FORK()              \
    if (ChildProcess::RanOffscreenInstead()) \
    return

class ChildProcess {
public:
    // body runs in the child, which then ends without running any test code:
    // status 0 when body returns, 2 when it raises.
    explicit ChildProcess(const std::function<void(ChildProcess&)>& body) {
        if (OnXPlatform())
            throw std::logic_error("a test that forks on Qt's X platform starts with RUN_OFFSCREEN_TO_FORK()");
        if (pipe(toChild_) != 0 || pipe(toParent_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild_[1]);
            close(toParent_[0]);
            inChild_ = true;
            try {
                body(*this);
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        close(toChild_[0]);
        close(toParent_[1]);
    }
    ~ChildProcess() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            Wait();
        }
        close(inChild_ ? toChild_[0] : toChild_[1]);
        close(inChild_ ? toParent_[1] : toParent_[0]);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // Either side: send one signal byte to the other, or wait for one.
    // Receive is false when the other side has gone.
    void Send(char c = 'x') { (void)!write(inChild_ ? toParent_[1] : toChild_[1], &c, 1); }
    bool Receive() {
        char c;
        return read(inChild_ ? toChild_[0] : toParent_[0], &c, 1) == 1;
    }
    void KillHard() { kill(pid_, SIGKILL); }
    // Child: tells the parent it stands where the test wants it killed, and
    // waits there.
    [[noreturn]] void ReadyToBeKilled() {
        Send();
        for (;;)
            pause();
    }
    // Parent: kills the child once it is ready, and reaps it. False when the
    // child ended without saying it was ready.
    bool KillWhenReady() {
        if (!Receive())
            return false;
        KillHard();
        Wait();
        return true;
    }
    // The child's exit status, or -1 when it was killed.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Whether Qt's X platform is loaded in this process. It is loaded only
    // by an application started on that platform, which then talks to an X
    // server; whether the connection is still open is not looked at: a
    // fork is kept from it either way.
    static bool OnXPlatform() {
        void* xcb = dlopen("libQt6XcbQpa.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (xcb)
            dlclose(xcb);
        return xcb != nullptr;
    }
    // On Qt's X platform: runs the current test alone in a fresh offscreen
    // process (which forks freely), fails the test when that run fails, and
    // is true. Elsewhere false. RUN_OFFSCREEN_TO_FORK() calls it.
    static bool RanOffscreenInstead() {
        if (!OnXPlatform())
            return false;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter =
            std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
        std::vector<std::string> settings{"QT_QPA_PLATFORM=offscreen"};
        for (char** entry = environ; *entry; ++entry)
            if (std::string(*entry).rfind("QT_QPA_PLATFORM=", 0) != 0)
                settings.emplace_back(*entry);
        std::vector<char*> env;
        for (std::string& setting : settings)
            env.push_back(setting.data());
        env.push_back(nullptr);
        char* const argv[] = {const_cast<char*>("offscreen-run"), const_cast<char*>(filter.c_str()),
                              const_cast<char*>("--gtest_brief=1"), nullptr};
        // The child does nothing but exec, so it never speaks on the
        // connection it inherits. It starts in "/": the folder a test before
        // stood in may be gone.
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir("/") == 0)
                execve("/proc/self/exe", argv, env.data());
            _exit(127);
        }
        int status = -1;
        EXPECT_TRUE(pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the test's own offscreen run failed (its output is above)";
        return true;
    }

private:
    int toChild_[2] = {-1, -1};
    int toParent_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool inChild_ = false;
    bool reaped_ = false;
};
