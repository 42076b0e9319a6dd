// Batches of any bytes through the command interpreter, with a process
// starter that only records: nothing is executed. The current directory
// becomes the root of this process (nothing outside it can be touched), so
// it runs only in a directory made for it, named batch-sandbox, with
// BRELK_FUZZ_SANDBOX=1 and its corpus given by relative paths inside it (see
// ./run fuzz). The batches play in /play, as the user nobody when started
// as root. Needs root or user namespaces.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/command_builtins.hpp"
#include "platform/dos/command_exec.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/system.hpp"

namespace {

namespace fs = std::filesystem;

dos::cmd::Io g_io;

int record(const std::vector<std::string>& argv, const std::vector<std::string>&,
           const dos::cmd::Io&, std::string&) {
    // Only programs found in the sandbox can be started.
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/') __builtin_trap();
    return 0;
}

void put(const fs::path& path, const std::string& text, bool executable) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    if (executable) ::chmod(path.c_str(), 0755);
}

struct Fixture {
    const char* path;
    const char* text;  // nullptr: a directory
    bool executable;
};

const Fixture kFixtures[] = {
    {"/play/BRELK.INI", "[DOS-DRIVES]\nC=.\n", false},
    {"/play/pullfile", "", true},
    {"/play/TOOL.EXE", "", true},
    {"/play/OTHER.BAT", "echo other\r\ntool a b\r\n", false},
    {"/play/sub", nullptr, false},
    {"/play/sub/X.TXT", "x", false},
};

// True when the playground holds its fixtures alone, each of its size.
bool untouched() {
    std::error_code ec;
    std::size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator("/play", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        ++entries;
    if (ec || entries != sizeof kFixtures / sizeof kFixtures[0]) return false;
    for (const Fixture& f : kFixtures) {
        struct stat st;
        if (::lstat(f.path, &st) != 0) return false;
        if (f.text ? !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(std::strlen(f.text))
                   : !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

// The playground's fixed contents, made anew before an input when the one
// before changed them.
void lay_out() {
    if (untouched()) return;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/play", ec)) fs::remove_all(e.path(), ec);
    for (const Fixture& f : kFixtures) {
        if (f.text)
            put(f.path, f.text, f.executable);
        else
            fs::create_directory(f.path, ec);
    }
}

void enter_sandbox() {
    const char* allowed = std::getenv("BRELK_FUZZ_SANDBOX");
    if (!allowed || std::string(allowed) != "1" ||
        fs::current_path().filename().string().rfind("batch-sandbox", 0) != 0) {
        std::fprintf(stderr, "batch_fuzz: run it through ./run fuzz, in its sandbox\n");
        std::abort();
    }
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (::chroot(".") != 0) {
        // Not root: a user namespace of our own may chroot all the same.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || ::chroot(".") != 0) {
            std::perror("batch_fuzz: no sandbox (chroot)");
            std::abort();
        }
    }
    // As nobody, the batches cannot remove the fuzzer's directories, which
    // belong to root, and write only in /play and /found.
    if (::getuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        std::perror("batch_fuzz: cannot become nobody");
        std::abort();
    }
    ::unsetenv("BRELK_COMMAND_LOG");
    // Programs are looked for in the playground only.
    ::setenv("PATH", "/play", 1);
    g_io.in = null;
    g_io.out = null;
    g_io.err = null;
    dos::cmd::set_program_starter(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The fuzzer's first call, with no input, comes before it reads its
    // seeds: only the next one enters the sandbox.
    if (size == 0) return 0;
    static bool entered = (enter_sandbox(), true);
    (void)entered;
    lay_out();
    if (::chdir("/play") != 0) return 0;
    dos::reset_drives();
    dos::cmd::run_batch_lines({reinterpret_cast<const char*>(data), size}, g_io);
    // The fuzzer's directories are named relative to the root.
    if (::chdir("/") != 0) std::abort();
    return 0;
}
