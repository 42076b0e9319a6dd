// The built-in commands that change files and directories: copy, del,
// deltree, md, rd, move, ren. DOS names are resolved once; the work is done
// on the host paths.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/dos/backup.hpp"
#include "platform/dos/command_builtins.hpp"
#include "platform/dos/command_wild.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "platform/dos/output.hpp"
#include "platform/dos/paths.hpp"

namespace dos::cmd {

namespace {

constexpr size_t kCopyBlock = 60000;  // the suite's largest transfer

std::vector<std::string> arguments(const Command& c) {
    std::vector<std::string> args;
    for (size_t i = 1; i < c.words.size(); ++i)
        if (!is_switch(c.words[i])) args.push_back(c.words[i]);
    return args;
}

// False, with DOS's message, when fewer than `least` arguments were given.
bool enough(const std::vector<std::string>& args, size_t least, const Io& io) {
    if (args.size() >= least) return true;
    say(io, "Required parameter missing");
    return false;
}

enum class Kind { missing, file, dir, link, other };

Kind kind_of(const std::string& host) {
    struct stat st;
    if (host.empty() || ::lstat(host.c_str(), &st) != 0) return Kind::missing;
    if (S_ISLNK(st.st_mode)) return Kind::link;
    if (S_ISREG(st.st_mode)) return Kind::file;
    if (S_ISDIR(st.st_mode)) return Kind::dir;
    return Kind::other;  // devices such as NUL, sockets, pipes: never deleted or moved
}

bool is_regular_file(const std::string& host) {
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& host) {
    struct stat st;
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat x, y;
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

std::string host_dirname(const std::string& host) {
    size_t sep = host.rfind('/');
    if (sep == std::string::npos) return "";
    return sep == 0 ? "/" : host.substr(0, sep);
}

// The entry of host directory `dir` that DOS would take for `name`: an
// existing entry of that name in any case, else the new name as given.
std::string target_in(const std::string& dir, const std::string& name) {
    std::string exact = host_join(dir, name);
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0) return exact;
    for (const std::string& entry : host_entries(dir))
        if (iequal(entry, name)) return host_join(dir, entry);
    return exact;
}

enum class Copied { whole, in_part, failed };

// Copies inside the kernel, from both files' offsets to the source's end:
// whole, or in part where the kernel cannot go on (another file system, an
// output appended to), the offsets left where the rest starts.
Copied copy_in_kernel(int in, int out) {
    for (;;) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
        if (n > 0) continue;
        if (n == 0) return Copied::whole;
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == EBADF || errno == EPERM)
            return Copied::in_part;
        return Copied::failed;
    }
}

// Copies one file; a created target gets the source's permissions, so a
// copied program stays runnable. The target is replaced through the one
// writer (an append changes a regular file in place), so a failed copy leaves
// it as it was; no link at the target is followed.
bool copy_file(const std::string& from, const std::string& to, bool append) {
    int in = detail::open_in_place(from, O_RDONLY, false, false, 0);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0) {
        ::close(in);
        return false;
    }
    detail::before_change(to);
    int out = append ? detail::open_append(to, false, st.st_mode & 0777)
                     : detail::open_replacement(to, false, false, st.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    if (append) detail::after_created(to);
    bool ok = true;
    const Copied in_kernel = copy_in_kernel(in, out);
    if (in_kernel == Copied::failed) ok = false;
    std::vector<char> buf(in_kernel == Copied::in_part ? kCopyBlock : 0);
    while (in_kernel == Copied::in_part) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!put(out, std::string_view(buf.data(), static_cast<size_t>(n)))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (!ok) {
        detail::drop(out);
        return false;
    }
    return detail::commit(out) == 0;
}

void copied(const Io& io, size_t count) {
    char line[48];
    std::snprintf(line, sizeof line, "%9zu file(s) copied\n", count);
    put(io.out, line);
}

}  // namespace

int copy_command(const Command& c, const Io& io) {
    std::vector<std::string> args = arguments(c);
    if (!enough(args, 1, io)) return 1;
    if (args.size() > 2) {
        say(io, "Too many parameters - " + args[2]);
        return 1;
    }
    std::vector<Entry> sources;
    for (Entry& e : expand(args[0], true))
        if (is_regular_file(e.host)) sources.push_back(std::move(e));
    if (sources.empty()) {
        say(io, "File not found - " + args[0]);
        copied(io, 0);
        return 1;
    }

    // The target: a directory (the current one when none is given), a mask
    // such as *.bak, or one file, into which several sources are joined.
    std::string target = args.size() == 2 ? args[1] : std::string();
    std::string dir(1, '.'), mask, file;
    if (!target.empty()) {
        PathParts p = split_last(target);
        if (is_directory(resolve(target))) {
            dir = resolve(target);
        } else if (has_wildcards(p.last)) {
            if (!p.dir.empty()) dir = resolve(p.dir);
            mask = p.last;
            if (!is_directory(dir)) {
                say(io, "Invalid directory - " + target);
                copied(io, 0);
                return 1;
            }
        } else {
            file = resolve_new(target);
        }
    }

    size_t count = 0;
    int result = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        const Entry& src = sources[i];
        std::string to;
        if (!file.empty())
            to = file;
        else
            to = target_in(dir, mask.empty() ? src.name : apply_mask(mask, src.name));
        bool append = !file.empty() && i > 0;
        if (same_file(src.host, to)) {
            say(io, "File cannot be copied onto itself - " + src.name);
            result = 1;
            continue;
        }
        if (!copy_file(src.host, to, append)) {
            say(io, "Cannot copy " + src.name);
            result = 1;
            continue;
        }
        if (!append) ++count;
    }
    copied(io, count);
    return result;
}

int del_command(const Command& c, const Io& io) {
    std::vector<std::string> args = arguments(c);
    if (!enough(args, 1, io)) return 1;
    int result = 0;
    for (const std::string& arg : args) {
        size_t found = 0;
        for (const Entry& e : expand(arg, true)) {
            Kind k = kind_of(e.host);
            // Files only: directories stay, and so do devices such as NUL.
            if (k != Kind::file && !(k == Kind::link && is_regular_file(e.host))) continue;
            ++found;
            // What is deleted goes into the backup, scratch files excepted.
            const detail::Moved kept = detail::move_into_backup(e.host);
            int gone = kept == detail::Moved::not_kept ? ::unlink(e.host.c_str()) : 0;
            detail::forget_listing(e.host);
            if (kept == detail::Moved::failed) {
                say(io, "Cannot keep a backup of " + e.name + ", not deleted");
                result = 1;
            } else if (gone != 0) {
                say(io, "Access denied - " + e.name);
                result = 1;
            }
        }
        if (found == 0) {
            say(io, "File not found - " + arg);
            result = 1;
        }
    }
    return result;
}

int deltree_command(const Command& c, const Io& io) {
    std::vector<std::string> args = arguments(c);
    if (!enough(args, 1, io)) return 1;
    int result = 0;
    for (const std::string& arg : args) {
        for (const Entry& e : expand(arg, false)) {
            Kind k = kind_of(e.host);
            if (k == Kind::other || k == Kind::missing) continue;
            std::error_code ec;
            std::filesystem::path p = std::filesystem::absolute(e.host, ec);
            if (ec || p.lexically_normal() == p.root_path()) {
                say(io, "Cannot delete the root directory");
                result = 1;
                continue;
            }
            put(io.out, "Deleting " + e.name + "...\n");
            // A whole directory goes into the backup by one rename.
            const detail::Moved kept = detail::move_into_backup(e.host);
            if (kept == detail::Moved::failed) {
                detail::forget_listing(e.host);
                say(io, "Cannot keep a backup of " + e.name + ", not deleted");
                result = 1;
                continue;
            }
            if (kept == detail::Moved::not_kept) {
                if (k == Kind::dir)
                    std::filesystem::remove_all(e.host, ec);
                else if (::unlink(e.host.c_str()) != 0)
                    ec = std::error_code(errno, std::generic_category());
            }
            detail::forget_listing(e.host);
            if (ec) {
                say(io, "Cannot delete " + e.name);
                result = 1;
            }
        }
    }
    return result;
}

int md_command(const Command& c, const Io& io) {
    std::vector<std::string> args = arguments(c);
    if (!enough(args, 1, io)) return 1;
    int result = 0;
    for (const std::string& arg : args) {
        std::string host = resolve_new(arg);
        if (!host.empty()) detail::before_change(host);
        // resolve_new found an entry of any case already there.
        if (host.empty() || ::access(host.c_str(), F_OK) == 0 || ::mkdir(host.c_str(), 0777) != 0) {
            say(io, "Unable to create directory - " + arg);
            result = 1;
            continue;
        }
        detail::after_created(host);
    }
    return result;
}

int rd_command(const Command& c, const Io& io) {
    std::vector<std::string> args = arguments(c);
    if (!enough(args, 1, io)) return 1;
    int result = 0;
    for (const std::string& arg : args) {
        std::string host = resolve(arg);
        bool removed = kind_of(host) == Kind::dir && ::rmdir(host.c_str()) == 0;
        if (removed) detail::forget_listing(host);
        if (!removed) {
            say(io, "Invalid path, not directory, or directory not empty - " + arg);
            result = 1;
        }
    }
    return result;
}

int move_command(const Command& c, const Io& io) {
    std::vector<std::string> args = arguments(c);
    if (!enough(args, 2, io)) return 1;
    std::string dest = args.back();
    std::vector<Entry> sources;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        std::vector<Entry> found = expand(args[i], false);
        if (found.empty()) {
            say(io, "File not found - " + args[i]);
            return 1;
        }
        for (Entry& e : found) sources.push_back(std::move(e));
    }
    std::string dir = resolve(dest);
    bool into_dir = is_directory(dir);
    if (!into_dir && sources.size() > 1) {
        say(io, "Cannot move multiple files to a single file");
        return 1;
    }
    int result = 0;
    for (const Entry& src : sources) {
        Kind k = kind_of(src.host);
        std::string to = into_dir ? target_in(dir, src.name) : resolve_new(dest);
        bool ok = k == Kind::file || k == Kind::dir || k == Kind::link;
        detail::forget_listing(src.host);
        detail::forget_listing(to);
        // A file the move replaces is kept in the backup first.
        const bool replaces = ok && !same_file(src.host, to) && kind_of(to) == Kind::file;
        if (replaces && !detail::keep_host_file(to)) {
            say(io, "Cannot keep a backup of " + to + ", not moved");
            result = 1;
            continue;
        }
        if (ok && !same_file(src.host, to) && ::rename(src.host.c_str(), to.c_str()) != 0) {
            // Across file systems a file is copied (the writer keeping the
            // file it replaces) and then deleted.
            const bool across = errno == EXDEV;
            if (replaces) detail::unkeep_last();
            ok = across && k == Kind::file && copy_file(src.host, to, false) &&
                 ::unlink(src.host.c_str()) == 0;
        }
        if (!ok) {
            say(io, "Cannot move " + src.name);
            result = 1;
            continue;
        }
        put(io.out, src.host + " => " + to + " [ok]\n");
    }
    return result;
}

int ren_command(const Command& c, const Io& io) {
    std::vector<std::string> args = arguments(c);
    if (args.size() != 2) {
        say(io, args.size() < 2 ? "Required parameter missing" : "Too many parameters");
        return 1;
    }
    const std::string& mask = args[1];
    if (mask.find_first_of("\\/:") != std::string::npos) {
        say(io, "Invalid parameter - " + mask);
        return 1;
    }
    std::vector<Entry> sources = expand(args[0], false);
    if (sources.empty()) {
        say(io, "Duplicate file name or file not found");
        return 1;
    }
    int result = 0;
    for (const Entry& src : sources) {
        Kind k = kind_of(src.host);
        std::string name = has_wildcards(mask) ? apply_mask(mask, src.name) : mask;
        // A name taken in another case by another entry is a duplicate; the
        // same entry may change the case of its name.
        std::string dir = host_dirname(src.host);
        std::string held = target_in(dir, name);
        std::string to = host_join(dir, name);
        bool taken = kind_of(held) != Kind::missing && !same_file(src.host, held);
        bool movable = k == Kind::file || k == Kind::dir || k == Kind::link;
        detail::forget_listing(src.host);
        if (name.empty() || taken || !movable || ::rename(src.host.c_str(), to.c_str()) != 0) {
            say(io, "Duplicate file name or file not found - " + src.name);
            result = 1;
        }
    }
    return result;
}

}  // namespace dos::cmd
