/*
 * Starts a program in a child process on a new pseudo-terminal and drives it from the master side.
 * Output read from the master gathers in out_, and pos_ marks how far the waits have consumed it,
 * so successive waits move forward through one stream. The parent keeps its own slave descriptor
 * open to query the terminal's settings; once wait_exit has reaped the child, drain saves those
 * settings, closes the slave and collects the remaining output. A status_ of 0 or more means the
 * child has been reaped, and its pid is not signalled after that.
 */
#include "tests/keyboard/pty.hpp"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "tests/support/support.hpp"

extern char** environ;

namespace test {
namespace {

constexpr int kPatienceMs = 10000;  // only a guard against a hung program

}  // namespace

PtyProgram::PtyProgram(const std::vector<std::string>& argv,
                       const std::map<std::string, std::optional<std::string>>& env) {
    if (argv.empty()) throw std::runtime_error("no program");
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // Taken before the fork, so the program cannot have changed the settings yet.
    tcgetattr(slave_, &initial_);

    // Later assignments win: first the inherited environment, then the defaults for tests, then
    // the caller's env. A nullopt stays in the map as a mark and is left out when the strings are
    // built. Splitting at the first '=' keeps later ones in the value: "A=b=c" gives A with "b=c".
    std::map<std::string, std::optional<std::string>> vars;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    vars["BRELK_VIDEO"] = "headless";
    vars["BRELK_AUDIO"] = "none";
    vars["BRELK_KEYS"] = std::nullopt;
    vars["BRELK_KEYS_FILE"] = std::nullopt;
    vars["TERM"] = "xterm";
    for (const auto& [k, v] : env) vars[k] = v;
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : vars)
        if (v) env_strings.push_back(k + "=" + *v);
    // Built before the fork, so the child has only system calls and the exec left to do.
    const test::ExecVectors vectors(argv, std::move(env_strings));

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A process must lead a session without a terminal before TIOCSCTTY can give it one. With
        // the controlling terminal in place, a typed Ctrl+C can raise SIGINT in the program.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        close(master_);
        // A slave_ of 0 to 2 is itself one of the standard descriptors and must stay open.
        if (slave_ > 2) close(slave_);
        vectors.exec();
        // Reached when exec fails; 127 is the shell's status for a command not found. _exit skips
        // the parent's exit handlers and buffered output copied by the fork.
        _exit(127);
    }
}

PtyProgram::~PtyProgram() {
    if (pid_ > 0 && status_ < 0) {
        // A child not yet reaped is killed and waited for, so that no process or zombie outlives
        // the test.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

termios PtyProgram::mode() const {
    // After drain there is no slave to ask, and the settings saved there are the answer.
    if (slave_ < 0) return final_;
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

void PtyProgram::type(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take just a part of the bytes, so done moves on by what was accepted.
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

bool PtyProgram::read_more() {
    pollfd p{master_, POLLIN, 0};
    int r = poll(&p, 1, kPatienceMs);
    // A timeout and a failed poll both count as no more output.
    if (r <= 0) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    out_.append(buf, static_cast<std::size_t>(n));
    return true;
}

::testing::AssertionResult PtyProgram::wait_for(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    for (;;) {
        // The search starts at pos_ over everything gathered since, so a text split between two
        // reads is still found.
        auto at = out_.find(text, pos_);
        if (at != std::string::npos) {
            pos_ = at + text.size();
            return ::testing::AssertionSuccess();
        }
        if (std::chrono::steady_clock::now() > deadline || !read_more())
            return ::testing::AssertionFailure()
                   << ::testing::PrintToString(text) << " did not come; " << state();
    }
}

::testing::AssertionResult PtyProgram::wait_for_initial_mode() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!same_mode(mode(), initial_)) {
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure() << "the terminal was not given back; " << state();
        // The output keeps flowing meanwhile, so that the program never
        // blocks writing it.
        pollfd p{master_, POLLIN, 0};
        // A change of settings does not wake poll, so the short wait of 10 ms lets the loop look
        // at the mode again soon.
        if (poll(&p, 1, 10) > 0) {
            char buf[4096];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) out_.append(buf, static_cast<std::size_t>(n));
        }
    }
    return ::testing::AssertionSuccess();
}

std::string PtyProgram::state() const {
    std::string s = "the program ";
    // WNOWAIT leaves an ended child to be reaped by wait_exit. With WNOHANG, si_pid stays 0 while
    // the child has not ended.
    siginfo_t info{};
    if (status_ >= 0)
        s += "ended with " + std::to_string(status_);
    else if (pid_ > 0 &&
             waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
             info.si_pid == 0)
        s += "still runs";
    else
        s += "has ended";
    return s + "; it wrote " + ::testing::PrintToString(out_) + " (read up to " +
           std::to_string(pos_) + ")";
}

std::string PtyProgram::next_line() {
    std::size_t start = pos_;
    if (!wait_for("\n")) return {};
    // wait_for left pos_ just after the newline. For "1702\r\n" from 0, pos_ is 6, the substring
    // is "1702\r", and dropping the CR gives "1702".
    std::string line = out_.substr(start, pos_ - 1 - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void PtyProgram::terminate() {
    send(SIGTERM);
}

void PtyProgram::send(int sig) {
    if (pid_ > 0 && status_ < 0) kill(pid_, sig);
}

int PtyProgram::wait_exit() {
    if (status_ >= 0) return status_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            // A signal's end follows the shell's convention: SIGTERM, 15, gives 143.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            drain();
            break;
        }
        // Keep the terminal drained so that the program never blocks writing.
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[4096];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) out_.append(buf, static_cast<std::size_t>(n));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            status_ = 128 + SIGKILL;
            break;
        }
    }
    return status_;
}

void PtyProgram::drain() {
    // What the program wrote before its end may still be on its way to the
    // master side: with the last slave descriptor closed, the master reads
    // all of it and then fails.
    tcgetattr(slave_, &final_);
    close(slave_);
    slave_ = -1;
    while (read_more()) {
    }
}

bool same_mode(const termios& a, const termios& b) {
    // The fields are compared one by one, so padding in the structure has no say.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace test
