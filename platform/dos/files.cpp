#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos/dos.hpp"

namespace dos {

std::FILE* fopen(std::string_view name, const char* mode) {
    bool creates = std::strchr(mode, 'w') || std::strchr(mode, 'a');
    std::string host = creates ? resolve_new(name) : resolve(name);
    std::string m;
    for (const char* p = mode; *p; ++p)
        if (*p != 't') m += *p;
    return std::fopen(host.c_str(), m.c_str());
}

char* fgets(char* buf, int size, std::FILE* stream) {
    char* r = std::fgets(buf, size, stream);
    if (!r) return r;
    size_t n = std::strlen(buf);
    if (n >= 2 && buf[n - 1] == '\n' && buf[n - 2] == '\r') {
        buf[n - 2] = '\n';
        buf[n - 1] = 0;
    }
    return r;
}

int open(std::string_view name, int flags, int mode) {
    int f = 0;
    switch (flags & 3) {
        case WRONLY: f = O_WRONLY; break;
        case RDWR: f = O_RDWR; break;
        default: f = O_RDONLY; break;
    }
    if (flags & CREAT) f |= O_CREAT;
    if (flags & TRUNC) f |= O_TRUNC;
    if (flags & EXCL) f |= O_EXCL;
    if (flags & APPEND) f |= O_APPEND;
    std::string host = (flags & CREAT) ? resolve_new(name) : resolve(name);
    return ::open(host.c_str(), f | O_CLOEXEC, mode);
}

long read(int handle, void* buffer, unsigned long size) {
    return static_cast<long>(::read(handle, buffer, size));
}
long write(int handle, const void* buffer, unsigned long size) {
    return static_cast<long>(::write(handle, buffer, size));
}
long lseek(int handle, long offset, int whence) {
    return static_cast<long>(::lseek(handle, offset, whence));
}
int close(int handle) { return ::close(handle); }
long filelength(int handle) {
    struct stat st;
    return ::fstat(handle, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

int remove(std::string_view name) { return std::remove(resolve(name).c_str()); }
int rename(std::string_view from, std::string_view to) {
    return std::rename(resolve(from).c_str(), resolve_new(to).c_str());
}

int fnsplit(const char*, char* drive, char* dir, char* name, char* ext) {
    for (char* p : {drive, dir, name, ext})
        if (p) *p = 0;
    return 0;
}

}  // namespace dos
