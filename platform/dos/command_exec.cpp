#include "platform/dos/command_exec.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/conio/terminal.hpp"
#include "platform/dos/command_wild.hpp"
#include "platform/dos/dos.hpp"

extern char** environ;

namespace dos::cmd {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool iends_with(std::string_view s, std::string_view tail) {
    if (s.size() <= tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) !=
            std::tolower(static_cast<unsigned char>(tail[i])))
            return false;
    return true;
}

// The directory of the running program, "" when it cannot be told.
std::string program_dir() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string path(buf, static_cast<size_t>(n));
    size_t sep = path.rfind('/');
    if (sep == std::string::npos) return "";
    return sep == 0 ? "/" : path.substr(0, sep);
}

std::optional<Program> search_dir(DirectoryNames& names, std::string_view name) {
    // Each candidate names its file exactly, in any case; X.EXE and X.COM
    // also stand for the host program X, after the file of that name.
    std::vector<std::string> candidates;
    std::string n(name);
    if (iends_with(n, ".com") || iends_with(n, ".exe")) {
        candidates = {n, n.substr(0, n.size() - 4)};
    } else if (iends_with(n, ".bat")) {
        candidates = {n};
    } else {
        for (const char* ext : {".COM", ".EXE", ".BAT"}) candidates.push_back(n + ext);
        candidates.push_back(n);
    }
    for (const std::string& cand : candidates) {
        auto found = names.find(cand);
        if (!found) continue;
        std::string host = host_join(names.dir(), *found);
        struct stat st;
        if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (iends_with(host, ".bat")) return Program{host, true};
        if (::access(host.c_str(), X_OK) == 0) return Program{host, false};
    }
    return std::nullopt;
}

}  // namespace

void DirectoryNames::read() {
    read_ = true;
    DIR* d = ::opendir(dir_.empty() ? "." : dir_.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        auto [pos, inserted] = folded_.emplace(lower(entry), entry);
        if (!inserted && entry < pos->second) pos->second = entry;
        exact_.insert(std::move(entry));
    }
    ::closedir(d);
}

std::optional<std::string> DirectoryNames::find(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    if (!read_) {
        // Before the directory is read, a name that exists as written costs
        // one lookup; the first that does not brings the whole reading.
        struct stat st;
        if (::lstat(host_join(dir_, name).c_str(), &st) == 0) return name;
        read();
    }
    if (exact_.count(name)) return name;
    auto found = folded_.find(lower(name));
    if (found == folded_.end()) return std::nullopt;
    return found->second;
}

std::optional<Program> find_program(std::string_view name, DirectoryNames& here) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    bool drive = name.size() >= 2 && name[1] == ':';
    if (drive || name.find_first_of("\\/") != std::string_view::npos) {
        PathParts p = split_last(name);
        if (p.last.empty()) return std::nullopt;
        std::string dir = p.dir.empty() ? std::string(".") : resolve(p.dir);
        if (dir.empty()) return std::nullopt;
        DirectoryNames names(dir);
        return search_dir(names, p.last);
    }
    if (auto found = search_dir(here, name)) return found;
    std::vector<std::string> dirs;
    if (std::string own = program_dir(); !own.empty()) dirs.push_back(own);
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        std::string_view part = rest.substr(0, colon);
        if (!part.empty()) dirs.emplace_back(part);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    for (const std::string& dir : dirs) {
        DirectoryNames names(dir);
        if (auto found = search_dir(names, name)) return found;
    }
    return std::nullopt;
}

std::vector<std::string> host_arguments(const std::vector<std::string>& words,
                                        DirectoryNames& here) {
    auto may_exist_here = [&](const std::string& w) {
        if (here.find(w)) return true;
        bool alias = iends_with(w, ".exe") || iends_with(w, ".com");
        return alias && here.find(w.substr(0, w.size() - 4));
    };
    std::vector<std::string> args;
    for (const std::string& w : words) {
        std::string host;
        if (is_dos_form(w)) {
            // A name to be created gets its DOS (upper case) name.
            host = exists(w) || has_wildcards(w) ? resolve(w) : resolve_new(w);
        } else if (w.find('/') != std::string::npos ? exists(w) : may_exist_here(w) && exists(w)) {
            host = resolve(w);
        }
        args.push_back(host.empty() ? w : host);
    }
    return args;
}

int run_program(const std::vector<std::string>& argv, const Io& io, std::string& error) {
    if (argv.empty()) {
        error = "no program";
        return 126;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::string cwd = resolve(getcwd());

    // posix_spawn, not fork: the caller may be a large process (BRELK with
    // its screen), and a batch starts one program a line.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (io.in != 0) posix_spawn_file_actions_adddup2(&actions, io.in, 0);
    if (io.out != 1) posix_spawn_file_actions_adddup2(&actions, io.out, 1);
    if (io.err != 2) posix_spawn_file_actions_adddup2(&actions, io.err, 2);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    std::fflush(nullptr);
    // The program gets the terminal as the user had it (line input, echo),
    // and the caller's raw keys come back after it.
    terminal::suspend();

    // As the C library's system does, the caller ignores the keyboard's
    // interrupt while the program runs; the program gets it.
    struct sigaction ignore {
    }, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);

    pid_t pid = -1;
    int result = 126;
    int e = ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    if (e != 0) {
        error = std::strerror(e);
    } else {
        int status = 0;
        pid_t w;
        do w = ::waitpid(pid, &status, 0);
        while (w < 0 && errno == EINTR);
        if (w == pid && WIFEXITED(status))
            result = WEXITSTATUS(status);
        else if (w == pid && WIFSIGNALED(status))
            result = 128 + WTERMSIG(status);
        else
            error = "lost track of the program";
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    terminal::resume();
    return result;
}

}  // namespace dos::cmd
