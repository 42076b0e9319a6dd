// Stands in for the user's programs (editor, pager, COMSPEC, the game): it
// appends what it was started with to the file named by BRELK_RECORD, one
// block a run:
//   run <name of the program>
//   cwd <current directory>
//   lock <1 when brelk.run is there, else 0>
//   arg <each argument>
//   file <the first argument's content, when it names a readable file>
// Named "killer", it ends its parent with SIGTERM; named "sleeper", it
// records "pid <its process id>" and then waits until a signal ends it; named
// "arclist", it also prints BRELK_FAKE_LISTING (a lister that lets any entry
// name through).
// Named "hangup", it says "hangup waits" and waits for SIGHUP, then takes a
// second to end, as an editor writing its recovery file, and records
// "hangup kept" when done.
// Named "pullfile", it holds while BRELK_HOLD names a FIFO: it waits for a
// writer to open and close it, then removes it (so only the first one holds).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

volatile sig_atomic_t g_hangup = 0;

void on_hangup(int) {
    g_hangup = 1;
}

void wait_for_hangup(const char* record) {
    struct sigaction sa {};
    sa.sa_handler = on_hangup;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGHUP, &sa, nullptr);
    sigset_t hup, old;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hup, &old);
    std::printf("hangup waits\n");
    std::fflush(stdout);
    while (!g_hangup) sigsuspend(&old);
    sleep(1);
    if (record) std::ofstream(record, std::ios::app | std::ios::binary) << "hangup kept\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = std::filesystem::path(argv[0]).filename().string();
    const char* record = std::getenv("BRELK_RECORD");
    if (record) {
        std::ofstream out(record, std::ios::app | std::ios::binary);
        out << "run " << name << "\n";
        out << "cwd " << std::filesystem::current_path().string() << "\n";
        out << "lock " << std::filesystem::exists("brelk.run") << "\n";
        for (int i = 1; i < argc; ++i) out << "arg " << argv[i] << "\n";
        if (argc > 1) {
            std::ifstream in(argv[1], std::ios::binary);
            if (in) out << "file " << std::string(std::istreambuf_iterator<char>(in), {}) << "\n";
        }
        if (name == "sleeper") out << "pid " << getpid() << "\n";
    }
    if (name == "sleeper") {
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        for (;;) pause();
    }
    if (name == "killer") kill(getppid(), SIGTERM);
    if (name == "hangup") wait_for_hangup(record);
    if (const char* hold = std::getenv("BRELK_HOLD"); hold && name == "pullfile") {
        int fd = open(hold, O_RDONLY);
        if (fd >= 0) {
            char c;
            while (read(fd, &c, 1) > 0) {
            }
            close(fd);
            unlink(hold);
        }
    }
    if (name == "arclist") {
        const char* listing = std::getenv("BRELK_FAKE_LISTING");
        if (listing) std::fputs(listing, stdout);
    }
    return 0;
}
