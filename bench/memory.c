/* Runs a program and reports on descriptor 3 the largest resident set, in
 * KiB, of it and of the children it waited for. A program forked from the
 * bench itself would count the bench's own memory as its own until it execs;
 * forked from this small program it counts only this one's few pages.
 *   bench_memory PROGRAM [ARG...]
 * Ends as the program ended (its exit code, or its signal). */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 126;
    if (fcntl(3, F_SETFD, FD_CLOEXEC) != 0) return 126;
    /* The bench's time limit is this process's alarm: the program takes it. */
    unsigned left = alarm(0);
    pid_t pid = fork();
    if (pid < 0) return 126;
    if (pid == 0) {
        alarm(left);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) return 126;
    dprintf(3, "%ld\n", usage.ru_maxrss);
    close(3);
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}
