// The table of built-in commands and the ones that read or show: drive
// change, cd, dir, sort, type, echo, rem.
#include "platform/dos/command_builtins.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/command_wild.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "platform/dos/output.hpp"

namespace dos::cmd {

namespace {

// Runs the commands that read or show, and finds the handler for a command name in a table shared
// with the handlers that work on files. A handler receives the parsed command, as separate words
// and as the raw tail of the line, together with the descriptors to use, and returns 0 or 1.
// Results go through put to io.out and complaints through say to io.err, so redirected output
// stays free of messages. Input is read to its end by read_all, or passed on block by block by
// copy_fd.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Uses the tail and not the words, so that a directory name with blanks needs no quotes: a tail of
// " my dir " asks for "my dir". Without a name it prints the current directory.
int cd_command(const Command& c, const Io& io) {
    // The rest of the line is the directory, blanks and all, as DOS's cd takes it.
    std::string_view dir = trim(c.tail);
    if (dir.empty()) {
        put(io.out, getcwd() + "\n");
        return 0;
    }
    if (!chdir(dir)) {
        say(io, "Invalid directory");
        return 1;
    }
    return 0;
}

// One separator is dropped and further leading blanks are kept, while trailing blanks go: a tail
// of "  hi " prints " hi". The check for a blank tail comes first, which also ensures there is a
// character for remove_prefix to take.
int echo_command(const Command& c, const Io& io) {
    std::string_view text = c.tail;
    if (trim(text).empty()) {
        put(io.out, "ECHO is on\n");
        return 0;
    }
    // Batch files switch echoing; lines of a batch are never echoed here.
    if (iequal(trim(text), "on") || iequal(trim(text), "off")) return 0;
    // The separator after "echo" (or the full stop of "echo.") is not printed.
    text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::string line(text);
    line += '\n';
    return put(io.out, line) ? 0 : 1;
}

int rem_command(const Command&, const Io&) {
    return 0;
}

// Copies one open file to the output.
bool copy_fd(int from, int to) {
    char buf[32768];
    for (;;) {
        ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the file and counts as success; a negative count is a read error.
        if (n <= 0) return n == 0;
        if (!put(to, std::string_view(buf, static_cast<size_t>(n)))) return false;
    }
}

// Regular files only (and NUL), opened without blocking.
int open_file_to_read(const std::string& name) {
    return dos::open(name, RDONLY);
}

// A file that cannot be opened or copied does not stop the ones after it, but the result is then
// 1.
int type_command(const Command& c, const Io& io) {
    if (c.words.size() < 2) {
        say(io, "Required parameter missing");
        return 1;
    }
    int result = 0;
    for (size_t i = 1; i < c.words.size(); ++i) {
        int fd = open_file_to_read(c.words[i]);
        if (fd < 0) {
            say(io, "File not found - " + c.words[i]);
            result = 1;
            continue;
        }
        if (!copy_fd(fd, io.out)) result = 1;
        ::close(fd);
    }
    return result;
}

// Lines compared without regard to case from column `column` on, as DOS's
// sort orders them.
bool line_less(const std::string& a, const std::string& b, size_t column) {
    // Clamping the start gives a line shorter than the column an empty rest, which sorts before
    // any other. With column 2, "abX" and "cda" compare as "X" and "a", so "cda" comes first.
    size_t i = std::min(column, a.size()), j = std::min(column, b.size());
    for (; i < a.size() && j < b.size(); ++i, ++j) {
        // Compared as unsigned, so that codes above 127 come after ASCII whether or not char is
        // signed.
        unsigned char x = static_cast<unsigned char>(fold(a[i]));
        unsigned char y = static_cast<unsigned char>(fold(b[j]));
        if (x != y) return x < y;
    }
    // When one rest is the beginning of the other, the shorter goes first: "ab" before "abc".
    return (a.size() - i) < (b.size() - j);
}

// Holds the whole input in memory, from the named file or else from io.in, because no line can be
// written before the last one is read.
int sort_command(const Command& c, const Io& io) {
    bool reverse = false;
    size_t column = 0;
    std::string file;
    for (size_t i = 1; i < c.words.size(); ++i) {
        const std::string& w = c.words[i];
        if (iequal(w, "/R")) {
            reverse = true;
        } else if (w.size() > 2 && w[0] == '/' && w[1] == '+') {
            // The switch counts columns from 1 and line_less from 0: "/+3" gives 2. Zero, a
            // negative number or text that is no number gives 0, the whole line.
            long n = std::strtol(w.c_str() + 2, nullptr, 10);
            column = n > 1 ? static_cast<size_t>(n - 1) : 0;
        } else if (file.empty()) {
            file = w;
        } else {
            say(io, "Invalid parameter - " + w);
            return 1;
        }
    }
    std::string text;
    if (file.empty()) {
        text = read_all(io.in);
    } else {
        int fd = open_file_to_read(file);
        if (fd < 0) {
            say(io, "File not found - " + file);
            return 1;
        }
        text = read_all(fd);
        ::close(fd);
    }
    std::vector<std::string> lines;
    size_t start = 0;
    // A last line without a line end still counts, and a final '\n' adds no empty line: "a\r\nb"
    // and "a\nb\n" both give "a" and "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
        // Swapping the arguments, not negating the result, keeps the ordering strict as
        // stable_sort requires. Lines that compare equal stay in input order, also with /R.
        return reverse ? line_less(b, a, column) : line_less(a, b, column);
    });
    std::string out;
    // Each line ends in a plain '\n', whatever the input used.
    for (const std::string& line : lines) {
        out += line;
        out += '\n';
    }
    return put(io.out, out) ? 0 : 1;
}

// Each file specification gets its own listing, built up as one string and written at once. One
// that matches nothing makes the result 1, and the rest are still listed.
int dir_command(const Command& c, const Io& io) {
    bool bare = false;
    std::vector<std::string> specs;
    for (size_t i = 1; i < c.words.size(); ++i) {
        const std::string& w = c.words[i];
        if (is_switch(w)) {
            if (iequal(w, "/B")) bare = true;  // other switches change nothing here
        } else {
            specs.push_back(w);
        }
    }
    if (specs.empty()) specs.push_back("*.*");
    int result = 0;
    for (const std::string& filespec : specs) {
        std::vector<Entry> entries = expand(filespec, true);
        if (entries.empty()) {
            say(io, "File not found");
            result = 1;
            continue;
        }
        std::string out;
        if (!bare) out = " Directory of " + filespec + "\n\n";
        size_t files = 0;
        for (const Entry& e : entries) {
            // One name a line: a name holding a line end or another control
            // byte would read back as other names, or change the terminal.
            if (has_control_bytes(e.name)) {
                // The skipped name goes to the error stream; it is not counted and leaves the
                // result as it is.
                say(io, "Name left out of the listing - " + e.name);
                continue;
            }
            if (bare) {
                out += e.name + "\n";
                continue;
            }
            char size[32];
            struct stat st;
            if (e.is_dir) {
                std::snprintf(size, sizeof size, "%s", "<DIR>");
            } else {
                // An entry that stat cannot read is still listed and counted, with size 0.
                long long bytes = ::stat(e.host.c_str(), &st) == 0 ? st.st_size : 0;
                std::snprintf(size, sizeof size, "%lld", bytes);
                ++files;
            }
            char line[64];
            // Just the size column passes through the fixed buffer; the name is appended to the
            // string, so a long one is not cut.
            std::snprintf(line, sizeof line, "  %14s  ", size);
            out += line + e.name + "\n";
        }
        if (!bare) {
            char line[64];
            std::snprintf(line, sizeof line, "%10zu file(s)\n", files);
            out += line;
        }
        if (!put(io.out, out)) result = 1;
    }
    return result;
}

struct Builtin {
    std::string_view name;
    Handler handler;
};

// Names are unique, so their order does not matter to find_builtin; an alias is one more entry
// with the same handler.
constexpr Builtin kBuiltins[] = {
    {"cd", cd_command},      {"chdir", cd_command},  {"copy", copy_command},
    {"del", del_command},    {"erase", del_command}, {"deltree", deltree_command},
    {"dir", dir_command},    {"echo", echo_command}, {"md", md_command},
    {"mkdir", md_command},   {"move", move_command}, {"rd", rd_command},
    {"rmdir", rd_command},   {"rem", rem_command},   {"ren", ren_command},
    {"rename", ren_command}, {"sort", sort_command}, {"type", type_command},
};

}  // namespace

// A write may take just part of the text, as pipes do, so the rest is tried again until nothing is
// left. An empty text succeeds without a write.
bool put(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            detail::mark_failed(fd);  // a file written through `>` stays as it was
            return false;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void say(const Io& io, std::string_view line) {
    // The names in a complaint come from files and listings: no control byte
    // of theirs reaches the terminal.
    std::string text = printable(line);
    // Added after printable, since a line end is itself a control byte.
    text += '\n';
    put(io.err, text);
}

// A read error ends the text just as the end of the file does; the caller gets what was read up to
// then.
std::string read_all(int fd) {
    std::string text;
    char buf[32768];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

// The search starts at 1 to pass over the leading "/": "/B" can be a switch, "/tmp/x" and "/"
// cannot. The disk is asked last, when the spelling already fits.
bool is_switch(std::string_view word) {
    return word.size() >= 2 && word[0] == '/' &&
           word.find_first_of("/\\*?", 1) == std::string_view::npos && !exists(word);
}

Handler find_builtin(std::string_view name) {
    for (const Builtin& b : kBuiltins)
        if (iequal(name, b.name)) return b.handler;
    return nullptr;
}

// Needs a command with at least one word, as words[0] is read before the count is checked. "C:"
// matches; "C:\" and "C: x" do not.
bool is_drive_change(const Command& c) {
    const std::string& w = c.words[0];
    return c.words.size() == 1 && w.size() == 2 && w[1] == ':' &&
           std::isalpha(static_cast<unsigned char>(w[0]));
}

// Meant to follow is_drive_change, which establishes that the first word begins with a letter.
int drive_change(const Command& c, const Io& io) {
    if (!set_drive(c.words[0][0])) {
        say(io, "Drive " + c.words[0] + " is not ready");
        return 1;
    }
    return 0;
}

}  // namespace dos::cmd
