// Batches of any bytes through the command interpreter, with a process
// starter that only records: nothing is executed. The current directory
// becomes the root of this process (nothing outside it can be touched), so
// it runs only in a directory made for it, named batch-sandbox, with
// BRELK_FUZZ_SANDBOX=1 and its corpus given by relative paths inside it (see
// ./run fuzz). The batches play in /play, as the user nobody when started
// as root; starting any process from then on is a fault the fuzzer reports.
// Needs root or user namespaces.
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/backup.hpp"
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

void put(const char* path, const char* text, bool executable) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::size_t size = std::strlen(text);
    if (size != 0 && ::write(fd, text, size) != static_cast<ssize_t>(size)) std::abort();
    if (executable) ::fchmod(fd, 0755);
    ::close(fd);
}

// Whatever is at path (a file, a link, a tree) removed: most often a file
// or an empty directory, one system call.
void remove_entry(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
    if (::rmdir(path.c_str()) == 0 || errno == ENOENT) return;
    std::error_code ec;
    fs::remove_all(path, ec);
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

// Every change in the playground, told by the kernel: an entry made, removed
// or renamed in /play or in one of its fixed directories, a file written or
// its mode changed (a new directory is itself an entry made in /play). Only
// the entries named are laid out anew: reading and rebuilding the whole
// playground before every input cost more than most inputs.
constexpr std::uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF |
                                   IN_MOVE_SELF;

struct Watches {
    int fd = -1;
    std::vector<std::pair<int, std::string>> dirs;  // watch, directory watched
};
Watches g_watch;

// Puts back one entry of the playground: its fixture (a directory with the
// fixtures inside it), or nothing when none has that path.
bool restore(const std::string& path) {
    remove_entry(path);
    bool dir = false;
    for (const Fixture& f : kFixtures) {
        const std::string_view fixture = f.path;
        if (fixture == path) {
            if (f.text)
                put(f.path, f.text, f.executable);
            else
                dir = ::mkdir(f.path, 0755) == 0;
        } else if (!f.text || fixture.size() <= path.size() ||
                   fixture.compare(0, path.size(), path) != 0 || fixture[path.size()] != '/') {
            continue;
        } else if (f.text) {
            put(f.path, f.text, f.executable);
        } else {
            dir = ::mkdir(f.path, 0755) == 0;
        }
    }
    return dir;
}

// What the watch saw so far dropped (the putting back itself); false when
// it cannot be read.
bool drop_events() {
    alignas(inotify_event) char buf[4096];
    while (::read(g_watch.fd, buf, sizeof buf) > 0) {
    }
    return errno == EAGAIN;
}

// Watches the playground's directories as they are now; what the watch saw
// so far is dropped. False when the kernel cannot watch them.
bool watch_afresh() {
    if (g_watch.fd < 0) g_watch.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (g_watch.fd < 0) return false;
    g_watch.dirs.clear();
    for (const char* dir : {"/play", "/play/sub"}) {
        int wd = ::inotify_add_watch(g_watch.fd, dir, kChanges);
        if (wd < 0) return false;
        g_watch.dirs.emplace_back(wd, dir);
    }
    return drop_events();
}

// The paths the changes since the last call name; false when they cannot be
// told (the kernel's queue overflowed, an unknown watch).
bool changed_paths(std::vector<std::string>& paths) {
    alignas(inotify_event) char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(g_watch.fd, buf, sizeof buf);
        if (n < 0) return errno == EAGAIN;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) return false;
            auto dir = std::find_if(g_watch.dirs.begin(), g_watch.dirs.end(),
                                    [&](const auto& d) { return d.first == e->wd; });
            if (dir == g_watch.dirs.end()) continue;  // a watch dropped before
            if (e->len == 0 || e->name[0] == 0) {
                // The directory itself: /play cannot be replaced, the others are.
                if (dir->second == "/play") return false;
                paths.push_back(dir->second);
            } else {
                paths.push_back(dir->second + "/" + e->name);
            }
        }
    }
}

// The playground's fixed contents, put back before each input where the one
// before changed them.
void lay_out() {
    static unsigned runs = 0;
    const bool check = ++runs % 1024 == 0;
    static std::vector<std::string> paths;
    paths.clear();
    const bool known = g_watch.fd >= 0 && changed_paths(paths);
    bool made_dir = false;
    if (known) {
        std::sort(paths.begin(), paths.end());
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        for (const std::string& path : paths) made_dir |= restore(path);
    } else {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/play", ec)) fs::remove_all(e.path(), ec);
        for (const Fixture& f : kFixtures) restore(f.path);
    }
    // A directory put back is watched anew; the events of the putting back
    // are dropped.
    if (!known || made_dir ? !watch_afresh() : !paths.empty() && !drop_events()) {
        std::fprintf(stderr, "batch_fuzz: cannot watch the playground\n");
        std::abort();
    }
    // Now and then, and after every full laying out, the whole playground is
    // checked: this also checks the putting back above.
    if ((check || !known) && !untouched()) {
        std::fprintf(stderr, "batch_fuzz: the playground was not put back\n");
        std::abort();
    }
}

bool g_sandboxed = false;

// A process started behind the recording starter's back (a command that
// would run for real) is a fault: the calls that make one end the run. The
// interpreter's posix_spawn comes here first and the fuzzer keeps the
// input; any other way is stopped by the system call filter below, which
// ends the process.
void on_forbidden_call(int) {
    static const char message[] = "batch_fuzz: a process was started without the starter\n";
    if (::write(2, message, sizeof message - 1) < 0) {
    }
    std::abort();
}

void forbid_processes() {
#if defined(__x86_64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#else
#error "batch_fuzz: no system call filter for this architecture"
#endif
    const std::uint32_t forbidden[] = {
        SYS_clone,  SYS_execve, SYS_execveat,
#ifdef SYS_clone3
        SYS_clone3,
#endif
#ifdef SYS_fork
        SYS_fork,
#endif
#ifdef SYS_vfork
        SYS_vfork,
#endif
    };
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (std::uint32_t nr : forbidden) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nr, 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    struct sigaction sa {};
    sa.sa_handler = on_forbidden_call;
    sigemptyset(&sa.sa_mask);
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    if (::sigaction(SIGSYS, &sa, nullptr) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::perror("batch_fuzz: cannot forbid starting processes");
        std::abort();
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
    forbid_processes();
    g_sandboxed = true;
}

}  // namespace

using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                      const posix_spawnattr_t*, char* const[], char* const[]);

static int spawn_unless_sandboxed(const char* name, pid_t* pid, const char* path,
                                  const posix_spawn_file_actions_t* actions,
                                  const posix_spawnattr_t* attr, char* const argv[],
                                  char* const envp[]) {
    if (g_sandboxed) on_forbidden_call(0);
    auto real = reinterpret_cast<Spawn>(::dlsym(RTLD_NEXT, name));
    return real ? real(pid, path, actions, attr, argv, envp) : ENOSYS;
}

extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
    return spawn_unless_sandboxed("posix_spawn", pid, path, actions, attr, argv, envp);
}

extern "C" int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                            const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
    return spawn_unless_sandboxed("posix_spawnp", pid, file, actions, attr, argv, envp);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The fuzzer's first call, with no input, comes before it reads its
    // seeds: only the next one enters the sandbox.
    if (size == 0) return 0;
    static bool entered = (enter_sandbox(), true);
    (void)entered;
    // The sandbox starts no process: what the backup drops goes at once.
    static bool deleting_here = (dos::detail::set_backup_limits({.delete_here = true}), true);
    (void)deleting_here;
    lay_out();
    if (::chdir("/play") != 0) return 0;
    dos::reset_drives();
    dos::cmd::run_batch_lines({reinterpret_cast<const char*>(data), size}, g_io);
    // The fuzzer's directories are named relative to the root.
    if (::chdir("/") != 0) std::abort();
    return 0;
}
