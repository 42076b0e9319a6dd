// One measured run of a program: fork, exec with an argument vector, wait4.
#include "bench/spawn.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// Starts a program in a forked child, waits for it and returns its wall time, status and, on
// request, peak memory. The argument and environment arrays are built before the fork, because the
// child may not allocate. For a memory run the launcher is put in front of the program and sends
// its figure back through a pipe, so set_memory_launcher has to come first.
extern char** environ;

namespace bench {
namespace {

// The child's environment: ours with the spawn's changes.
std::vector<std::string> environment(const Spawn& spawn) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        // A key named in spawn.env is dropped here even when it has no value, which is how a
        // variable gets unset.
        if (spawn.env.count(key) == 0) out.push_back(entry);
    }
    for (const auto& [key, value] : spawn.env)
        if (value) out.push_back(key + "=" + *value);
    return out;
}

// The pointers lead into the strings themselves, so the vector passed in must outlive the result
// and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

std::string g_launcher;

// Only async-signal-safe calls between fork and exec. `report`: the pipe
// the memory launcher writes to, as its descriptor 3 (-1: none).
[[noreturn]] void child(const Spawn& spawn, char** argv, char** envp, int report) {
    if (report >= 0 && ::dup2(report, 3) != 3) ::_exit(126);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(spawn.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(spawn.err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The output files are already open, so their relative paths count from the caller's
    // directory, while a relative argv[0] is looked up from cwd. The alarm set next survives the
    // exec and ends an overlong program with SIGALRM.
    if (!spawn.cwd.empty() && ::chdir(spawn.cwd.c_str()) != 0) ::_exit(126);
    ::alarm(static_cast<unsigned>(spawn.timeout_s));
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

}  // namespace

void set_memory_launcher(std::string path) {
    g_launcher = std::move(path);
}

Outcome run(const Spawn& spawn, bool memory) {
    if (spawn.argv.empty()) throw std::runtime_error("nothing to run");
    std::vector<std::string> args = spawn.argv;
    if (memory) {
        if (g_launcher.empty()) throw std::runtime_error("no memory launcher");
        args.insert(args.begin(), g_launcher);
    }
    std::vector<std::string> env = environment(spawn);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    int report[2] = {-1, -1};
    if (memory && ::pipe2(report, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) child(spawn, argv.data(), envp.data(), report[1]);
    // With the parent's write end closed, the read below gets end of file instead of blocking when
    // the launcher ended without reporting; the peak is then 0.
    if (memory) ::close(report[1]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
    }
    auto end = std::chrono::steady_clock::now();

    Outcome o;
    o.seconds = std::chrono::duration<double>(end - start).count();
    if (memory) {
        char text[32] = {};
        ssize_t n;
        while ((n = ::read(report[0], text, sizeof text - 1)) < 0 && errno == EINTR) {
        }
        ::close(report[0]);
        o.peak_kib = n > 0 ? std::strtol(text, nullptr, 10) : 0;
    }
    // A death by signal 9 becomes 137, as in a shell. 126 and 127 are the child's and the
    // launcher's own failure codes, so a program that itself exits with either is also reported as
    // not started.
    if (WIFEXITED(status))
        o.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        o.status = 128 + WTERMSIG(status);
    if (o.status == 127 || o.status == 126)
        throw std::runtime_error("cannot start " + spawn.argv[0]);
    return o;
}

}  // namespace bench
