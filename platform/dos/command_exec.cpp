// Starting the interpreter's programs: their environment, their argument
// vector and the child process with its redirections, waited for.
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
#include "platform/dos/paths.hpp"
#include "platform/exit/exit.hpp"
#include "platform/frame/frame.hpp"

extern char** environ;

namespace dos::cmd {

namespace {

// The environment of a child: this process's, with `extra` taking the place
// of variables of the same names.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view var = *e;
        bool replaced = false;
        for (const std::string& x : extra) {
            size_t eq = x.find('=');
            if (eq != std::string::npos && var.substr(0, eq + 1) == x.substr(0, eq + 1))
                replaced = true;
        }
        if (!replaced) env.emplace_back(var);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

}  // namespace

void to_host_arguments(std::span<std::string> words) {
    for (std::string& w : words) {
        // Each word resolved once; only a new name is resolved again.
        detail::Resolved r = detail::resolve_full(w, false);
        std::string host;
        if (detail::exists(r) || (is_dos_form(w) && has_wildcards(w)))
            host = std::move(r.host);
        else if (is_dos_form(w))
            host = resolve_new(w);  // a name to be created gets its DOS (upper case) name
        if (!host.empty()) w = std::move(host);
    }
}

namespace {
ProgramStarter g_starter = nullptr;
}  // namespace

void set_program_starter(ProgramStarter starter) {
    g_starter = starter;
}

int run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const Io& io, std::string& error, const std::string& dir) {
    if (argv.empty()) {
        error = "no program";
        return 126;
    }
    detail::programs_may_change();
    if (g_starter) return g_starter(argv, env, io, error);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> environment;
    std::vector<char*> envp;
    if (!env.empty()) {
        environment = child_environment(env);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    std::string cwd = dir.empty() ? resolve(getcwd()) : dir;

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
    short flags = POSIX_SPAWN_SETSIGDEF;
    // On the window's text screen the program gets that terminal as its
    // own (a session of its own, the terminal opened as its input), so that
    // it reads keys and gets Ctrl+C there.
    if (const char* tty = frame::child_terminal(); tty && io.in == 0) {
        flags |= POSIX_SPAWN_SETSID;
        posix_spawn_file_actions_addopen(&actions, 0, tty, O_RDWR, 0);
    }
    posix_spawnattr_setflags(&attr, flags);

    std::fflush(nullptr);
    // The program gets the terminal as the user had it (line input, echo),
    // and the caller's raw keys come back after it.
    terminal::suspend();

    // As the C library's system does, the caller ignores the keyboard's
    // interrupt while the program runs; the program gets it. A termination
    // signal sent to the caller is passed on to the program, and the caller
    // ends once the program has.
    struct sigaction ignore {
    }, old_int{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int);

    pid_t pid = -1;
    int result = 126;
    frame::child_starting();
    int e = ::posix_spawn(&pid, args[0], &actions, &attr, args.data(),
                          env.empty() ? environ : envp.data());
    if (e != 0) {
        error = std::strerror(e);
    } else {
        int status = 0;
        bool passed_on = false;
        pid_t w;
        for (;;) {
            if (int sig = platform::pending_signal(); sig && !passed_on) {
                ::kill(pid, sig);
                passed_on = true;
            }
            // The window (if any) keeps going while the program runs; a
            // termination signal wakes the wait until it is passed on.
            w = frame::wait_child(pid, &status, passed_on ? -1 : platform::signal_fd());
            if (w >= 0 || errno != EINTR) break;
        }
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
    terminal::resume();
    return result;
}

}  // namespace dos::cmd
