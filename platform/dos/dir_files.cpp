// Many files of one directory: its regular files from one listing, and the
// files opened one after another, the directory resolved once.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"

namespace dos {

std::vector<std::string> list_regular_files(std::string_view path) {
    std::vector<std::string> names;
    const std::string host = resolve(path);
    if (host.empty()) return names;
    DIR* d = ::opendir(host.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        const std::string_view entry = e->d_name;
        // NUL names the null device whatever the directory holds.
        if (entry == "." || entry == ".." || iequal(entry, "NUL")) continue;
        // The listing tells the type; a link, or a file system that does
        // not say, is looked up (through the link).
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            regular = ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) names.emplace_back(entry);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

DirectoryFiles::DirectoryFiles(std::string_view dir) {
    // Held open, the directory spares each open the walk down to it.
    const std::string host = resolve(dir);
    if (!host.empty()) dir_ = ::open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

DirectoryFiles::~DirectoryFiles() {
    if (dir_ >= 0) ::close(dir_);
}

int DirectoryFiles::open(std::string_view name, std::string_view path, long& length) const {
    length = -1;
    // The name as written is what the lookup takes first when it is there;
    // NUL, and a name that is not there as written, go through it.
    const bool direct = dir_ >= 0 && !name.empty() &&
                        name.find_first_of("/\\") == std::string_view::npos && name != "." &&
                        name != ".." && !iequal(name, "NUL");
    int fd = -1;
    if (direct) {
        fd = ::openat(dir_, std::string(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT) return -1;
    }
    if (fd < 0) {
        fd = dos::open(path, RDONLY | BINARY);
        if (fd < 0) return -1;
    }
    // Regular files only, as open takes them; O_NONBLOCK does nothing to one.
    struct stat st;
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        const int e = !stated ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = e;
        return -1;
    }
    length = static_cast<long>(st.st_size);
    return fd;
}

}  // namespace dos
