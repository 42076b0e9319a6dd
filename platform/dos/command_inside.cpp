// The suite's programs that run inside the interpreter's process: which
// found program is one of them, and running its main with the command's
// streams. A start of a process costs more than these programs' own work on
// most archives; a program is only taken for ours when it is our file.
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/dos/command_exec.hpp"
#include "platform/dos/paths.hpp"
#include "platform/exit/exit.hpp"
#include "platform/frame/frame.hpp"

namespace dos::cmd {

namespace {

struct Registered {
    std::string name;
    InProcessMain main;
};

std::vector<Registered>& registered() {
    static std::vector<Registered> programs;
    return programs;
}

// The directory of this process's executable, "" when it cannot be told.
const std::string& own_directory() {
    static const std::string dir = [] {
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string() : exe.parent_path().string();
    }();
    return dir;
}

// The words of a command whose program runs inside at most.
constexpr std::size_t kMaxInsideWords = std::size_t{64} << 10;

// Programs larger than this are compared by their identity alone.
constexpr off_t kMaxComparedBytes = off_t{64} << 20;

bool same_bytes(int a, int b, off_t size) {
    static thread_local char x[1 << 16], y[1 << 16];
    for (off_t at = 0; at < size;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(sizeof x, size - at));
        if (::pread(a, x, want, at) != static_cast<ssize_t>(want) ||
            ::pread(b, y, want, at) != static_cast<ssize_t>(want) || std::memcmp(x, y, want) != 0)
            return false;
        at += static_cast<off_t>(want);
    }
    return true;
}

// Whether the file at `found` is the file at `ours` or a regular file of the
// same bytes.
bool is_our_program(const std::string& found, const std::string& ours) {
    const int a = ::open(found.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (a < 0) return false;
    const int b = ::open(ours.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat sa, sb;
    bool same = b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISREG(sa.st_mode) &&
                S_ISREG(sb.st_mode);
    if (same && (sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino))
        same = sa.st_size == sb.st_size && sa.st_size <= kMaxComparedBytes &&
               same_bytes(a, b, sa.st_size);
    ::close(a);
    if (b >= 0) ::close(b);
    return same;
}

// Lines to a terminal are written one by one; output to a file goes in
// blocks, as a process of its own would write it.
void buffer_stdout_for_its_file() {
    std::setvbuf(stdout, nullptr, ::isatty(1) ? _IOLBF : _IOFBF, BUFSIZ);
}

// Standard input, output and error as the command redirects them, and as
// they were once the program is done.
class Streams {
  public:
    explicit Streams(const Io& io) {
        std::fflush(nullptr);
        const int given[3] = {io.in, io.out, io.err};
        for (int fd = 0; fd < 3; ++fd) {
            if (given[fd] == fd) continue;
            saved_[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::dup2(given[fd], fd);
        }
        if (saved_[1] >= 0) buffer_stdout_for_its_file();
    }
    ~Streams() {
        std::fflush(nullptr);
        std::clearerr(stdout);
        std::clearerr(stderr);
        for (int fd = 0; fd < 3; ++fd) {
            if (saved_[fd] < 0) continue;
            ::dup2(saved_[fd], fd);
            ::close(saved_[fd]);
        }
        if (saved_[1] >= 0) buffer_stdout_for_its_file();
    }
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;

  private:
    int saved_[3] = {-1, -1, -1};
};

}  // namespace

void run_in_process(std::string_view name, InProcessMain main) {
    for (Registered& r : registered())
        if (r.name == name) {
            r.main = main;
            return;
        }
    registered().push_back({std::string(name), main});
}

InProcessMain in_process_main(const std::string& host, const std::vector<std::string>& argv) {
    if (registered().empty() || own_directory().empty()) return nullptr;
    std::size_t words = 0;
    for (const std::string& a : argv) words += a.size() + 1;
    if (words > kMaxInsideWords) return nullptr;
    const std::string name = std::filesystem::path(host).filename().string();
    for (const Registered& r : registered())
        if (r.name == name && is_our_program(host, own_directory() + "/" + r.name)) return r.main;
    return nullptr;
}

int run_inside(InProcessMain main, std::vector<std::string>& argv, const Io& io) {
    // What the program writes is seen by the lookups of the commands after it.
    detail::programs_may_change();
    std::vector<char*> args;
    for (std::string& w : argv) args.push_back(w.data());
    args.push_back(nullptr);
    int result = 126;
    {
        Streams streams(io);
        const int done = frame::waits_keep_window() ? ::eventfd(0, EFD_CLOEXEC) : -1;
        auto work = [&] {
            // What would have ended the program's own process (an uncaught
            // exception: an abort) ends only it, with the same result.
            try {
                result = main(static_cast<int>(argv.size()), args.data());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", std::filesystem::path(argv[0]).filename().c_str(),
                             e.what());
                result = 128 + SIGABRT;
            }
            std::fflush(stdout);
            const std::uint64_t one = 1;
            if (done >= 0) (void)::write(done, &one, sizeof one);
        };
        // Without a window to keep going (no `done`) the program runs on
        // this thread.
        std::thread program;
        if (done >= 0) {
            try {
                program = std::thread(work);
            } catch (const std::system_error&) {
            }
        }
        if (!program.joinable()) {
            work();
        } else {
            // The window keeps going while the program runs; a termination
            // signal waits for its end, as for a started program.
            int wake = platform::signal_fd();
            while (!frame::wait_readable(done, wake, -1))
                if (platform::pending_signal()) wake = -1;
            program.join();
        }
        if (done >= 0) ::close(done);
    }
    detail::programs_may_change();
    return result;
}

}  // namespace dos::cmd
