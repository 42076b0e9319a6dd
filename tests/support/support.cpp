/*
 * Gives system tests their footing: scratch directories, whole-file reads and writes, and child
 * processes started with a controlled environment. A launch merges the environment with
 * child_environment, fixes the argument vectors in ExecVectors, then forks through fork_child.
 * From there run feeds and drains the pipes itself until both outputs close or time is up, while
 * start hands the caller a Started that has to go to finish, which reaps the child. Both rely on
 * the child leading its own process group, since a timeout kills the group. LoadRecord and run_in
 * supply environment entries for such launches.
 */
#include "tests/support/support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace test {

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id keeps parallel test processes apart and the random number changes with
        // the attempt, so a name already taken just leads to another try.
        auto candidate = fs::temp_directory_path() /
                         ("brelk-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            // Resolves symbolic links, so path_ compares equal to the working directory a child
            // reports.
            path_ = fs::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing, which a destructor
    // must not do.
    fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, so a caller cannot tell it from an empty file.
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::string s = read_file(path);
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

void write_file(const fs::path& path, const std::string& content) {
    // A bare name such as "a.txt" has no parent, so no directory is made for it.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& content) {
    write_file(path, std::string(content.begin(), content.end()));
}

fs::path program(const std::string& name) {
    return fs::path(BRELK_BIN_DIR) / name;
}

std::vector<std::string> child_environment(const RunOptions& options) {
    std::map<std::string, std::optional<std::string>> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Splits at the first '=' only: "A=b=c" gives the key "A" and the value "b=c".
        auto eq = entry.find('=');
        if (eq == std::string::npos) continue;
        env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // These overwrite what was inherited and come before the options' entries, so a test can still
    // replace them or, with nullopt, drop them from the result.
    env["BRELK_VIDEO"] = "headless";
    env["BRELK_AUDIO"] = "none";
    for (const auto& [key, value] : options.env) env[key] = value;
    std::vector<std::string> out;
    for (const auto& [key, value] : env)
        if (value) out.push_back(key + "=" + *value);
    return out;
}

ExecVectors::ExecVectors(std::vector<std::string> argv, std::vector<std::string> env)
    : argv_strings(std::move(argv)), env_strings(std::move(env)) {
    // The pointers refer to the strings' own buffers, so argv_strings and env_strings must not
    // change from here on. A copied object would still point into the first one, which is why
    // copying is deleted.
    for (auto& s : argv_strings) args.push_back(s.data());
    args.push_back(nullptr);
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
}

void ExecVectors::exec() const {
    execve(args[0], args.data(), envp.data());
}

namespace {

// Forks a child in a process group of its own with in, out and err as its
// standard streams, in the options' directory and file size limit, that
// executes the vectors.
pid_t fork_child(const ExecVectors& vectors, const RunOptions& options, int in, int out, int err) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Makes the child's pid its group id too, so kill(-pid) also reaches descendants that stay
        // in the group.
        setpgid(0, 0);
        // dup2 does not carry over close-on-exec: descriptors 0 to 2 survive the exec, while the
        // pipe ends they came from close there.
        dup2(in, 0);
        dup2(out, 1);
        dup2(options.error_to_output ? out : err, 2);
        // The directory changes before the exec, so a relative argv[0] is looked up from cwd.
        // Setup failures end with 126 and a failed exec with 127; _exit keeps the child from
        // flushing its copy of the parent's stdio buffers.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        if (options.file_size_limit >= 0) {
            // An ignored signal stays ignored across execve, so the program sees a failed write
            // instead of dying of SIGXFSZ.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        vectors.exec();
        _exit(127);
    }
    return pid;
}

}  // namespace

RunResult run(const std::vector<std::string>& argv, const RunOptions& options) {
    RunResult result;
    // Nothing is started for an empty argv; the result keeps its exit_code of -1.
    if (argv.empty()) return result;

    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");

    std::vector<std::string> env_strings = child_environment(options);
    const ExecVectors vectors(argv, std::move(env_strings));

    const pid_t pid = fork_child(vectors, options, in_pipe[0], out_pipe[1], err_pipe[1]);
    // The parent must drop its copies of the child's ends: while it held a write end, the reads
    // below would never see end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);

    // Writing to a child that has closed its standard input would otherwise kill the test process;
    // now write fails and the loop closes the pipe.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    if (options.input.empty()) {
        close(in_pipe[1]);
        in_pipe[1] = -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_s);
    bool out_open = true, err_open = true;
    char buf[65536];
    while (out_open || err_open) {
        std::vector<pollfd> fds;
        if (out_open) fds.push_back({out_pipe[0], POLLIN, 0});
        if (err_open) fds.push_back({err_pipe[0], POLLIN, 0});
        if (in_pipe[1] >= 0) fds.push_back({in_pipe[1], POLLOUT, 0});
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // Less than a millisecond left counts as none. When poll times out it leaves every revents
        // at zero, so the next pass ends up here.
        if (left <= 0) {
            kill(-pid, SIGKILL);
            break;
        }
        int n = poll(fds.data(), fds.size(), static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        for (auto& p : fds) {
            // Tests for any event, not just POLLIN, because a closed pipe may report only POLLHUP,
            // and the read is what finds its end.
            if (!p.revents) continue;
            if (p.fd == in_pipe[1]) {
                ssize_t w = write(in_pipe[1], options.input.data() + written,
                                  options.input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                if (w < 0 || written == options.input.size()) {
                    close(in_pipe[1]);
                    in_pipe[1] = -1;
                }
                continue;
            }
            ssize_t r = read(p.fd, buf, sizeof buf);
            // End of file comes once no process holds the write end. With error_to_output the
            // child's copy of err_pipe closes at the exec, so that stream ends early and err stays
            // empty.
            if (r <= 0) {
                if (p.fd == out_pipe[0]) out_open = false;
                if (p.fd == err_pipe[0]) err_open = false;
            } else if (p.fd == out_pipe[0]) {
                result.out.append(buf, static_cast<size_t>(r));
            } else {
                result.err.append(buf, static_cast<size_t>(r));
            }
        }
    }
    if (in_pipe[1] >= 0) close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);

    // Reaps the child after a timeout as well; SIGKILL is signal 9, so a killed run gives 128 + 9
    // = 137.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exit_code = 128 + WTERMSIG(status);
    return result;
}

// Ignores the options' input and timeout_s: the caller writes to started.input and gives the time
// limit to finish. Started has no destructor, so without finish the descriptors stay open and the
// child unreaped.
Started start(const std::vector<std::string>& argv, const RunOptions& options) {
    Started started;
    int in_pipe[2];
    if (argv.empty() || pipe2(in_pipe, O_CLOEXEC)) throw std::runtime_error("pipe failed");
    std::vector<std::string> env_strings = child_environment(options);
    const ExecVectors vectors(argv, std::move(env_strings));
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) throw std::runtime_error("cannot open /dev/null");
    const pid_t pid = fork_child(vectors, options, in_pipe[0], null, null);
    close(null);
    close(in_pipe[0]);
    started.pid = pid;
    started.input = in_pipe[1];
    // A pidfd can be polled with a time limit, which waitpid does not offer.
    started.pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    return started;
}

bool has_ended(const Started& program) {
    pollfd p{program.pidfd, POLLIN, 0};
    // A zero timeout makes poll answer at once, and the exit status stays in place for finish to
    // collect.
    return poll(&p, 1, 0) == 1;
}

int finish(Started& program, int timeout_s) {
    // Closed before the wait, so a program reading to the end of its input can finish. A caller
    // that closes input earlier must set it to -1, or this closes that number a second time.
    if (program.input >= 0) close(program.input);
    program.input = -1;
    pollfd p{program.pidfd, POLLIN, 0};
    int ready;
    do ready = poll(&p, 1, timeout_s * 1000);
    while (ready < 0 && errno == EINTR);
    bool ended = ready == 1;
    if (!ended) kill(-program.pid, SIGKILL);
    int status = 0;
    while (waitpid(program.pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(program.pidfd);
    program.pidfd = -1;
    // Unlike run, a timeout gives -1 here and not 137, though the status holds the SIGKILL.
    if (!ended) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::map<std::string, std::optional<std::string>> LoadRecord::env() const {
    // The loader takes LD_DEBUG_OUTPUT as a file name prefix and writes there instead of to
    // standard error, which keeps its record out of the captured err.
    return {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", (dir_ / "ld").string()}};
}

std::vector<std::string> LoadRecord::libraries() const {
    // One file a process, ld.PID; each library opened names itself "file=NAME [n];".
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
        std::istringstream lines(read_file(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            auto at = line.find("file=");
            if (at == std::string::npos) continue;
            // Skips the five characters of "file=" and cuts at a blank or bracket: "file=libc.so.6
            // [0];" gives "libc.so.6". Repeated names are kept, and files come in no fixed order.
            std::string name = line.substr(at + 5);
            name = name.substr(0, name.find_first_of(" \t["));
            if (!name.empty()) names.push_back(name);
        }
    }
    return names;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // Only '\n' ends a line, so a "\r" before it stays in the string; "a\n\nb" keeps its empty
    // middle line.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

fs::path find_ci(const fs::path& dir, const std::string& name) {
    auto upper = [](std::string s) {
        // The cast matters for bytes above 127: toupper is undefined for negative values other
        // than EOF.
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    for (const auto& e : fs::directory_iterator(dir))
        if (upper(e.path().filename().string()) == upper(name)) return e.path();
    return {};
}

QuietStdout::QuietStdout() {
    // Sends text already buffered to the real output before descriptor 1 is switched.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDOUT_FILENO);
    close(null);
}

QuietStdout::~QuietStdout() {
    // Flushes while descriptor 1 still leads to /dev/null; after the dup2, the silenced text would
    // show up in the log.
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
}

RunResult run_in(const fs::path& dir, const std::string& name, const std::vector<std::string>& args,
                 const std::string& keys) {
    std::vector<std::string> argv = {program(name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.cwd = dir;
    options.env["BRELK_KEYS"] = keys;
    // Unset, so that a value from the test's own environment does not reach the program beside
    // BRELK_KEYS.
    options.env["BRELK_KEYS_FILE"] = std::nullopt;
    return run(argv, options);
}

}  // namespace test
