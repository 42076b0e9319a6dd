// The runner of the command interpreter: the log, pipes, redirections,
// built-ins, batch files and programs.
#include "platform/dos/system.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "platform/dos/command_builtins.hpp"
#include "platform/dos/command_exec.hpp"
#include "platform/dos/command_lookup.hpp"
#include "platform/dos/command_parse.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/dosbox.hpp"
#include "platform/dos/names.hpp"
#include "platform/dos/paths.hpp"
#include "platform/exit/exit.hpp"
#include "platform/frame/frame.hpp"

namespace dos {

namespace {

using cmd::Command;
using cmd::Io;

// A batch that starts itself would otherwise never end.
constexpr int kMaxBatchDepth = 16;

Outcome g_outcome;

// A command that could not be found or run: said on its error stream, and
// kept for the caller.
void not_run(const Io& io, const std::string& line) {
    cmd::say(io, line);
    g_outcome.not_run = true;
    g_outcome.message = printable(line);
}

int run_line(std::string_view line, const Io& io, int depth);

// Runs the lines of a batch's text, one by one.
int run_batch_text(std::string_view text, const Io& io, int depth) {
    int result = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Ctrl+Z ends a DOS text file; a NUL ends the line.
        const size_t ctrl_z = line.find('\x1a');
        const size_t end = std::min(ctrl_z, line.find('\0'));
        const bool eof = ctrl_z != std::string_view::npos && end == ctrl_z;
        line = line.substr(0, end);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        result = run_line(line, io, depth + 1);
        if (eof || platform::pending_signal()) break;
    }
    return result;
}

void log_line(const char* line) {
    const char* path = std::getenv("BRELK_COMMAND_LOG");
    if (!path || !*path) return;
    // Appended by the writer: a link planted at the log is not written through.
    int fd = append_host_file(path);
    if (fd < 0) return;
    std::string text(line);
    text += '\n';
    cmd::put(fd, text);  // one write, so that processes sharing a log do not mix lines
    ::close(fd);
}

// The whole batch file, read before any of its lines runs, so that nothing a
// command writes (an extraction over the batch itself) changes the lines
// still to run. Only a regular file is read; a batch larger than this is no
// batch of ours.
constexpr off_t kMaxBatchBytes = off_t{64} << 20;

bool read_batch(const std::string& host, std::string& text) {
    int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxBatchBytes;
    if (ok) text.reserve(static_cast<size_t>(st.st_size));  // one allocation for the whole
    char chunk[1 << 16];
    while (ok) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(chunk, static_cast<size_t>(n));
        ok = text.size() <= static_cast<size_t>(kMaxBatchBytes);
    }
    ::close(fd);
    return ok;
}

int run_batch(const std::string& host, const Io& io, int depth) {
    if (depth >= kMaxBatchDepth) {
        cmd::say(io, "Batch files nested too deeply - " + host);
        return 1;
    }
    std::string text;
    if (!read_batch(host, text)) {
        not_run(io, "Cannot run " + host);
        return 126;
    }
    return run_batch_text(text, io, depth);
}

// "cd..", "cd\dark", "dir/b", "echo.": DOS ends a built-in's name at these.
// Nothing when the first word is no such name.
std::optional<Command> split_glued_name(const Command& c) {
    const std::string& w = c.words[0];
    size_t k = w.find_first_of(".\\/");
    if (k == 0 || k == std::string::npos) return std::nullopt;
    std::string name = w.substr(0, k);
    std::string rest = w.substr(k);
    bool is_echo = iequal(name, "echo");
    bool dotted_ok = is_echo || ((iequal(name, "cd") || iequal(name, "chdir") ||
                                  iequal(name, "md") || iequal(name, "rd")) &&
                                 rest.rfind("..", 0) == 0);
    if (!cmd::find_builtin(name) || (rest[0] == '.' && !dotted_ok)) return std::nullopt;
    Command out = c;
    out.words[0] = name;
    if (!is_echo) out.words.insert(out.words.begin() + 1, rest);
    // echo leaves out the character after its name, here the full stop.
    out.tail = rest + c.tail;
    return out;
}

int run_command(Command& given, const Io& io, int depth) {
    if (cmd::is_drive_change(given)) return cmd::drive_change(given, io);
    // A long batch line is not copied: only a glued name makes a new command.
    std::optional<Command> glued;
    cmd::Handler builtin = cmd::find_builtin(given.words[0]);
    if (!builtin && (glued = split_glued_name(given))) builtin = cmd::find_builtin(glued->words[0]);
    Command& c = glued ? *glued : given;
    if (builtin) return builtin(c, io);
    const std::string name = c.words[0];  // the words may move into the arguments

    std::optional<cmd::Program> program;
    std::vector<std::string> argv, env;
    std::string error;
    // DOSBox's private directory, its start directory, kept until it ends.
    std::shared_ptr<cmd::PrivateDir> dosbox_dir;
    {
        // The program and its words are looked up with at most one reading
        // of each directory, none of which outlives the lookup.
        detail::ListingScope scope;
        program = cmd::find_program(c.words[0]);
        if (!program) {
            not_run(io, "Bad command or file name - " + name);
            return 127;
        }
        const std::span<std::string> words(c.words.begin() + 1, c.words.end());
        if (program->kind == cmd::ProgramKind::dos) {
            auto launch = cmd::dos_program_launch(
                program->host, std::vector<std::string>(words.begin(), words.end()), error);
            if (!launch) {
                not_run(io, "Cannot run " + name + ": " + error);
                return 126;
            }
            argv = std::move(launch->argv);
            env = std::move(launch->env);
            dosbox_dir = std::move(launch->keep);
        } else if (program->kind == cmd::ProgramKind::host) {
            argv = std::move(c.words);
            argv[0] = program->host;
            cmd::to_host_arguments(std::span<std::string>(argv).subspan(1));
        }
    }
    if (program->kind == cmd::ProgramKind::batch) return run_batch(program->host, io, depth);
    if (program->kind == cmd::ProgramKind::host)
        if (cmd::InProcessMain main = cmd::in_process_main(program->host, argv)) {
            const int result = cmd::run_inside(main, argv, io);
            if (result != 0) g_outcome.program_failed = true;
            return result;
        }
    int result =
        cmd::run_program(argv, env, io, error, dosbox_dir ? dosbox_dir->path() : std::string());
    if (!error.empty()) {
        not_run(io, "Cannot run " + name + ": " + error);
    } else if (result != 0) {
        g_outcome.program_failed = true;
    }
    return result;
}

// The buffer between the two sides of a pipe: memory, else a temporary file
// without a name, which goes away with its last descriptor.
int make_buffer() {
    int fd = ::memfd_create("pipe", MFD_CLOEXEC);
    if (fd < 0) fd = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    return fd;
}

int run_line(std::string_view line, const Io& io, int depth) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty() && line.front() == '@') line.remove_prefix(1);  // batch: no echo
    // A remark or a batch label; nothing in it is looked at, not even a redirection.
    size_t first_end = line.find_first_of(" \t");
    if (iequal(line.substr(0, first_end), "rem") || (!line.empty() && line.front() == ':'))
        return 0;

    cmd::Parsed parsed = cmd::parse_line(line);
    if (!parsed.error.empty()) {
        cmd::say(io, parsed.error);
        return 1;
    }
    int result = 0;
    int feed = -1;  // the left side's output, read by the right side
    for (size_t k = 0; k < parsed.parts.size(); ++k) {
        Command& part = parsed.parts[k];
        Io pio = io;
        if (feed >= 0) pio.in = feed;
        int next = -1;
        if (k + 1 < parsed.parts.size()) {
            next = make_buffer();
            if (next < 0) {
                cmd::say(io, "Cannot make a pipe");
                result = 1;
                break;
            }
            pio.out = next;
        }
        int in_fd = -1, out_fd = -1;
        bool ok = true;
        if (part.input) {
            in_fd = dos::open(*part.input, RDONLY);  // regular files and NUL
            if (in_fd < 0) {
                cmd::say(io, "File not found - " + *part.input);
                ok = false;
            } else {
                pio.in = in_fd;
            }
        }
        if (ok && part.output) {
            // ">" replaces the file when the command is done; ">>" appends to
            // a regular file. Neither writes through a link.
            out_fd = dos::open(*part.output,
                               part.append ? WRONLY | CREAT | APPEND : WRONLY | CREAT | TRUNC);
            if (out_fd < 0) {
                cmd::say(io, "Cannot create " + *part.output);
                ok = false;
            } else {
                pio.out = out_fd;
            }
        }
        result = ok ? run_command(part, pio, depth) : 1;
        if (in_fd >= 0) ::close(in_fd);
        if (out_fd >= 0 && dos::close(out_fd) != 0) {
            cmd::say(io, "Cannot write " + *part.output);
            if (result == 0) result = 1;
        }
        if (feed >= 0) ::close(feed);
        feed = next;
        if (feed >= 0) ::lseek(feed, 0, SEEK_SET);
    }
    if (feed >= 0) ::close(feed);
    return result;
}

}  // namespace

int cmd::run_batch_lines(std::string_view text, const Io& io) {
    detail::KeptListings keep;
    return run_batch_text(text, io, 0);
}

const char* comspec() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/bin/sh";
}

Outcome last_outcome() {
    return g_outcome;
}

bool errors_join_output() {
    struct stat out, err;
    if (::fstat(1, &out) != 0 || ::fstat(2, &err) != 0) return false;
    return out.st_dev == err.st_dev && out.st_ino == err.st_ino && out.st_rdev == err.st_rdev;
}

int system(const char* line) {
    if (!line) line = comspec();
    g_outcome = {};
    log_line(line);
    // What the program wrote before must come before the command's output.
    std::fflush(nullptr);
    // What was drawn before it shows while the command runs.
    frame::show();
    int result;
    {
        detail::KeptListings keep;
        result = run_line(line, Io{}, 0);
    }
    // A termination signal during the command: the program ends here, its
    // cleanups run, and no further command of the caller's starts.
    if (platform::pending_signal()) platform::end_by_signal();
    return result;
}

}  // namespace dos
