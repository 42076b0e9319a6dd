// PNG pictures of the screen, and the numbered screenshots of BRELK_SCREENSHOTS.
#include "platform/bgi/screenshot.hpp"

#include <fcntl.h>
#include <png.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/bgi/bgi.hpp"
#include "platform/bgi/screen.hpp"
#include "platform/dos/dos.hpp"

namespace bgi {

// The running program's name: the file name of /proc/self/exe, else "brelk".
std::string program_name() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "brelk";
    buf[n] = '\0';
    std::string name = std::filesystem::path(buf).filename().string();
    return name.empty() ? "brelk" : name;
}

namespace {

// The next number of the shared sequence: a counter file in dir, read and
// rewritten under an exclusive lock so that concurrent processes never take
// the same number. 0 when the counter cannot be used.
int next_number(const std::string& dir) {
    std::string path = dir + "/.sequence";
    // Changed in place, so a link planted at its name is not followed and
    // only a regular file is taken.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    int number = 0;
    if (flock(fd, LOCK_EX) == 0) {
        char text[32] = {};
        ssize_t got = pread(fd, text, sizeof text - 1, 0);
        long last = got > 0 ? std::strtol(text, nullptr, 10) : 0;
        if (last < 0 || last > 999999) last = 0;
        number = static_cast<int>(last) + 1;
        int len = std::snprintf(text, sizeof text, "%d\n", number);
        if (ftruncate(fd, 0) != 0 || pwrite(fd, text, static_cast<std::size_t>(len), 0) != len)
            number = 0;
        flock(fd, LOCK_UN);
    }
    ::close(fd);
    return number;
}

}  // namespace

bool write_png(const std::string& host_path) {
    const auto& s = detail::screen();
    if (!s.on) return false;
    // Through the one writer: the picture replaces the file whole when it
    // is complete, and a link at the name is replaced, not followed.
    std::FILE* f = dos::create_host_file(host_path);
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        dos::discard(f);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        dos::discard(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height),
                 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i].red = detail::expand6(s.dac[i][0]);
        palette[i].green = detail::expand6(s.dac[i][1]);
        palette[i].blue = detail::expand6(s.dac[i][2]);
    }
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (int y = 0; y < s.height; ++y)
        png_write_row(png, s.pixels.data() + static_cast<std::size_t>(y) * s.width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

void take_screenshot() {
    const char* dir = std::getenv("BRELK_SCREENSHOTS");
    if (dir == nullptr || *dir == '\0' || !graphics_on()) return;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int number = next_number(dir);
    if (number <= 0) {
        std::fprintf(stderr, "Cannot number a screenshot in %s\n", dir);
        return;
    }
    char name[64];
    std::snprintf(name, sizeof name, "%04d-", number);
    std::string path = std::string(dir) + "/" + name + program_name() + ".png";
    // The writer's temporary name, renamed when the picture is whole, keeps
    // whoever watches the directory from reading half a picture.
    if (!write_png(path)) std::fprintf(stderr, "Cannot write the screenshot %s\n", path.c_str());
}

}  // namespace bgi
