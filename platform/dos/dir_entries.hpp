// A host directory's entries read without the C library's directory stream:
// one buffer on the stack instead of an allocation for every listing.
// Internal to platform/dos.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

namespace dos::detail {

// Calls f(name, type) for each entry of host directory `dir` but "." and
// "..", in the directory's own order; type is a DT_ value (DT_UNKNOWN where
// the file system does not tell). A reading error ends the entries, as
// readdir ends them. False when the directory cannot be opened.
template <class F>
bool for_each_entry(const char* dir, F&& f) {
    int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(dirent64) char buf[8192];
    ssize_t n;
    while ((n = ::getdents64(fd, buf, sizeof buf)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buf + at);
            at += e->d_reclen;
            const std::string_view name = e->d_name;
            if (name != "." && name != "..") f(name, e->d_type);
        }
    }
    ::close(fd);
    return true;
}

}  // namespace dos::detail
