// The settings file reader: a section's key found line by line, lines read
// in pieces as DOS read them.
#include "platform/dos/ini_scan.hpp"

#include <cstring>

#include "platform/dos/dos.hpp"

namespace dos {

namespace {

constexpr int kLineRead = 255;  // the limit on the 256-byte line buffer
constexpr int kNameBuf = 82;    // "[Section]" and "Key="

}  // namespace

IniFound ini_find(std::FILE* f, const char* section, const char* key, char* out, int size) {
    IniFound found;
    char section2[kNameBuf], key2[kNameBuf];
    std::snprintf(section2, sizeof section2, "[%s]", section ? section : "");
    std::snprintf(key2, sizeof key2, "%s=", key ? key : "");
    const size_t slen = std::strlen(key2);
    char buf1[kLineRead + 1];
    bool secfound = false;
    long n;
    while ((n = read_line(buf1, kLineRead, f)) >= 0) {
        bool ended = n > 0 && buf1[n - 1] == '\n';
        if (ended) buf1[n - 1] = 0;
        if (secfound && std::strncmp(buf1, key2, slen) == 0) {
            if (out && size > 0) {
                size_t len = strnlen(buf1 + slen, static_cast<size_t>(size - 1));
                std::memmove(out, buf1 + slen, len);
                out[len] = 0;
                found.length = static_cast<long>(len);
            } else {
                found.length = 0;
            }
            if (!ended) {
                // The piece was full: the line is whole only when it ends here.
                char next[2];
                long more = read_line(next, 2, f);
                ended = more < 0 || next[0] == '\n';
            }
            found.whole = ended && found.length == static_cast<long>(std::strlen(buf1 + slen));
            return found;
        }
        if (buf1[0] == '[') secfound = std::strcmp(buf1, section2) == 0;
    }
    return found;
}

}  // namespace dos
