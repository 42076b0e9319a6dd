// The waits for a child without a window: the end of the child, or the wake
// pipe that a termination signal's handler writes.
#include "platform/frame/frame.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A child that waits for a signal; SIGALRM ends it after 20 s, should
// nothing else.
pid_t waiting_child() {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        for (;;) pause();
    }
    return pid;
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        close(fd[0]);
        close(fd[1]);
    }
};

TEST(WaitChild, AWakeThatCameBeforeTheWaitEndsIt) {
    // The signal came after the caller last looked for one: its byte is in
    // the pipe before the wait begins.
    Pipe wake;
    ASSERT_EQ(write(wake.fd[1], "x", 1), 1);
    const pid_t child = waiting_child();
    ASSERT_GT(child, 0);
    int status = 0;
    errno = 0;
    EXPECT_EQ(frame::wait_child(child, &status, wake.fd[0]), -1);
    EXPECT_EQ(errno, EINTR);
    // The signal passed on ends the child, and the wait without a wake sees it.
    kill(child, SIGTERM);
    ASSERT_EQ(frame::wait_child(child, &status, -1), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

TEST(WaitChild, TheChildsEndEndsTheWaitWithItsStatus) {
    for (bool with_wake : {true, false}) {
        SCOPED_TRACE(with_wake);
        Pipe wake;
        const pid_t child = fork();
        if (child == 0) _exit(3);
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(frame::wait_child(child, &status, with_wake ? wake.fd[0] : -1), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    }
}

}  // namespace
