/*
 * Runs a program under ptrace and counts its system calls, killing it at a chosen one. The child
 * asks to be traced and stops itself before exec; the parent sets its options at that stop, then
 * resumes the child from stop to stop until it ends. The last wait status becomes the exit code.
 */
#include "tests/support/traced.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace test {

TracedRun run_traced(const std::vector<std::string>& argv, const RunOptions& options,
                     long kill_at) {
    TracedRun result;
    if (argv.empty()) return result;
    std::vector<std::string> env_strings = child_environment(options);
    const ExecVectors vectors(argv, std::move(env_strings));

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Setup failures surface as exit codes: 126 for the directory, 125 for tracing, 127 for
        // exec.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
        raise(SIGSTOP);
        vectors.exec();
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);  // the SIGSTOP before exec
    // TRACESYSGOOD marks system call stops with 0x80, which tells them from the plain SIGTRAP
    // after exec; EXITKILL ends the child if the tracer dies.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    bool entering = true;
    int deliver = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
        deliver = 0;
        if (waitpid(pid, &status, 0) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (!WIFSTOPPED(status)) continue;
        int sig = WSTOPSIG(status);
        if (sig == (SIGTRAP | 0x80)) {
            // A call stops twice, on entry and on return, and only entries count. The first entry
            // makes the count 1, so a kill_at of 0 matches none.
            if (entering && ++result.syscalls == kill_at) {
                kill(pid, SIGKILL);
                result.killed = true;
                while (waitpid(pid, &status, 0) >= 0 && !WIFEXITED(status) && !WIFSIGNALED(status))
                    ;
                break;
            }
            entering = !entering;
        } else if (sig != SIGTRAP) {
            deliver = sig;  // the program's own signals reach it as before
        }
    }
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exit_code = 128 + WTERMSIG(status);
    return result;
}

}  // namespace test
