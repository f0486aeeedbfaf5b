/*
 * Checks that os::processId() matches getpid() in both a parent and its forked child, differs
 * between them, and still returns the parent's id after the child has exited.
 */
#include "os/ProcessId.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ProcessIdTest, AForkedChildKnowsItsOwnIdNotItsParents) {
    const pid_t parent = os::processId();  // kept before the fork
    ASSERT_EQ(parent, getpid());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(os::processId() == getpid() && os::processId() != parent ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(os::processId(), parent);
}

}  // namespace
