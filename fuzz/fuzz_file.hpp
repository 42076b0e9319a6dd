// Fuzz helper: the input bytes as a file, for readers that take a file name.
// The file lies in memory (/dev/shm, a tmpfs), so that a run costs no disk
// work and the readers and writers see an ordinary file.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// A file of this process in the temporary directory, rewritten per input.
inline const std::string& scratch(const char* suffix) {
    static std::string path = [&] {
        struct stat st;
        const char* tmp = std::getenv("TMPDIR");
        std::string dir =
            ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0
                ? "/dev/shm"
                : (tmp && *tmp ? tmp : "/tmp");
        return dir + "/brelk-fuzz-" + std::to_string(getpid()) + suffix;
    }();
    // Gone with the process when it ends normally.
    static const bool removed_at_exit = std::atexit([] { ::unlink(path.c_str()); }) == 0;
    (void)removed_at_exit;
    return path;
}

inline const std::string& write_input(const std::uint8_t* data, std::size_t size,
                                      const char* suffix) {
    const std::string& path = scratch(suffix);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

}  // namespace fuzz
