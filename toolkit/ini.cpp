// Settings files: [SECTION] headers and KEY=VALUE lines, matched exactly and
// with case. Lines are read in pieces of at most 254 characters (a 256-byte
// buffer read with a limit of 255), and a longer line counts as several.
//
// The writers build the new file through the one writer of platform/dos,
// which puts it in place of the old one only when every line was read and
// written, so a failure leaves the settings file as it was and never half
// written; they return 0 when the file was replaced and -1 when it was not.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.hpp"
#include "platform/dos/ini_scan.hpp"
#include "toolkit/ini.hpp"

namespace {

constexpr int kLineRead = 255;  // fgets limit on the 256-byte line buffer
constexpr int kNameBuf = 82;    // "[Section]" and "Key=" and a written key line
constexpr int kNumBuf = 20;     // the numbers' text

const char* text_or_empty(const char* s) {
    return s ? s : "";
}

// Copies at most size - 1 characters and terminates.
void copy_cut(char* out, const char* in, int size) {
    if (!out || size <= 0) return;
    size_t n = strnlen(in, static_cast<size_t>(size - 1));
    std::memmove(out, in, n);
    out[n] = 0;
}

void drop_line_end(char* line) {
    size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') line[n - 1] = 0;
}

// The header "[Section]" and the key prefix "Key=" in their 82-byte buffers.
struct Names {
    char section2[kNameBuf];
    char key2[kNameBuf];
    size_t slen;
    Names(const char* section, const char* key) {
        std::snprintf(section2, sizeof section2, "[%s]", text_or_empty(section));
        std::snprintf(key2, sizeof key2, "%s=", text_or_empty(key));
        slen = std::strlen(key2);
    }
};

// A written line: the text cut to 80 characters, then the line end, so that
// an over-long header or setting never runs into the next line.
void make_line(char (&out)[kNameBuf], const char* a, const char* b, const char* c) {
    std::snprintf(out, sizeof out - 1, "%s%s%s", a, b, c);
    std::strcat(out, "\n");
}

// atol of a 32-bit long: blanks, a sign, digits; then the low 16 bits.
int to_int16(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    std::uint32_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) v = v * 10u + static_cast<std::uint32_t>(*s - '0');
    if (negative) v = 0u - v;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFFu));
}

bool put(std::FILE* f, const char* data, size_t n) {
    return std::fwrite(data, 1, n, f) == n;
}
bool put(std::FILE* f, const char* text) {
    return put(f, text, std::strlen(text));
}

// Copies pieces from `in` to `out`: `count` of them, or all when count < 0.
// `ended` tells whether the last piece copied ended its line.
bool copy_pieces(std::FILE* in, std::FILE* out, long count, bool& ended) {
    char buf1[kLineRead + 1];
    long n;
    for (long copied = 0;
         (count < 0 || copied < count) && (n = dos::read_line(buf1, kLineRead, in)) >= 0;
         ++copied) {
        if (!put(out, buf1, static_cast<size_t>(n))) return false;
        ended = n > 0 && buf1[n - 1] == '\n';
    }
    return true;
}

// Outcomes of the scan pass.
enum Outcome { kNoSection = 0, kNoKey = 1, kKeyFound = 2 };

// Where the new key line goes: the outcome, and the line after which it is
// written (the section's header, or the line before the old key line).
struct Place {
    Outcome out = kNoSection;
    long atline = -1;
};

// The scan pass over the existing file: the first matching key line within
// the section, else the end of the section. False when it cannot be read.
bool find_place(const char* IniFile, const char* Section, const char* Key, Place& place) {
    std::FILE* in = dos::fopen(IniFile, "rt");
    if (!in) return false;
    Names names(Section, Key);
    char buf1[kLineRead + 1];
    long line = 0;
    bool secfound = false;
    while (place.out == kNoSection && dos::fgets(buf1, kLineRead, in)) {
        ++line;
        drop_line_end(buf1);
        if (secfound && std::strncmp(buf1, names.key2, names.slen) == 0) {
            place.atline = line - 1;
            place.out = kKeyFound;
        }
        if (buf1[0] == '[') {
            if (std::strcmp(buf1, names.section2) == 0) {
                secfound = true;
                place.atline = line;
            } else if (secfound) {
                place.out = kNoKey;
            }
        }
    }
    if (secfound && place.out == kNoSection) place.out = kNoKey;
    std::fclose(in);
    return true;
}

// Skips the rest of the old key line, all of it when it is longer than a piece.
void skip_line(std::FILE* in) {
    char buf1[kLineRead + 1];
    long n;
    while ((n = dos::read_line(buf1, kLineRead, in)) >= 0 && !(n > 0 && buf1[n - 1] == '\n')) {
    }
}

// The copy pass: the old file's lines with the key line put in its place,
// or the section added at the end with a line end before it.
bool copy_with_key(std::FILE* in, std::FILE* next, const Place& place, const char* header_line,
                   const char* key_line) {
    bool ended = true;
    if (place.out == kNoSection)
        return copy_pieces(in, next, -1, ended) && put(next, "\n") && put(next, header_line) &&
               put(next, key_line);
    bool ok = copy_pieces(in, next, place.atline, ended);
    // The header as the file's last line without a line end: end it first.
    if (ok && !ended) {
        int c = std::getc(in);
        if (c == EOF)
            ok = put(next, "\n");
        else
            std::ungetc(c, in);
    }
    ok = ok && put(next, key_line);
    if (ok && place.out == kKeyFound) skip_line(in);
    return ok && copy_pieces(in, next, -1, ended);
}

}  // namespace

int fexists(const char* filename) {
    return (filename && dos::exists(filename)) ? 1 : 0;
}

int ReadIniString(const char* Section, const char* Key, const char* Default, char* Returned,
                  int Size, const char* IniFile) {
    if (!Returned || Size <= 0) return 0;
    const char* def = text_or_empty(Default);
    std::FILE* f = fexists(IniFile) ? dos::fopen(IniFile, "rt") : nullptr;
    if (!f) {
        copy_cut(Returned, def, Size);
        return 0;
    }
    dos::IniFound found = dos::ini_find(f, Section, Key, Returned, Size);
    std::fclose(f);
    if (found.length >= 0) return static_cast<int>(found.length);
    copy_cut(Returned, def, Size);
    return 0;
}

int ReadIniInt(const char* Section, const char* Key, int Default, const char* IniFile) {
    char def[kNumBuf], the_int[kNumBuf];
    std::snprintf(def, sizeof def, "%d", Default);
    if (ReadIniString(Section, Key, def, the_int, kNumBuf, IniFile) != 0) return to_int16(the_int);
    return Default;
}

float ReadIniFloat(const char* Section, const char* Key, float Default, const char* IniFile) {
    char def[kNumBuf], the_float[kNumBuf];
    std::snprintf(def, sizeof def, "%f", static_cast<double>(Default));
    if (ReadIniString(Section, Key, def, the_float, kNumBuf, IniFile) == 0) return Default;
    double v = std::strtod(the_float, nullptr);
    // Beyond float's range atof's result becomes an infinity, not undefined behaviour.
    if (v > FLT_MAX) return HUGE_VALF;
    if (v < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(v);
}

int WriteIniString(const char* Section, const char* Key, const char* Value, const char* IniFile) {
    if (!IniFile || !*IniFile) return -1;
    char header_line[kNameBuf], key_line[kNameBuf];
    make_line(header_line, "[", text_or_empty(Section), "]");
    make_line(key_line, text_or_empty(Key), "=", text_or_empty(Value));

    Place place;
    bool existed = fexists(IniFile);
    if (existed && !find_place(IniFile, Section, Key, place)) return -1;

    std::FILE* in = existed ? dos::fopen(IniFile, "rt") : nullptr;
    if (existed && !in) return -1;
    // The one writer: the settings file is replaced only when `next` closes whole.
    std::FILE* next = dos::fopen(IniFile, "wt");
    if (!next) {
        if (in) std::fclose(in);
        return -1;
    }
    bool ok = in ? copy_with_key(in, next, place, header_line, key_line)
                 : put(next, header_line) && put(next, key_line);
    if (in) {
        ok = ok && !std::ferror(in);
        std::fclose(in);
    }
    if (!ok || std::ferror(next)) {
        dos::discard(next);
        return -1;
    }
    return std::fclose(next) == 0 ? 0 : -1;
}

int WriteIniInt(const char* Section, const char* Key, int Value, const char* IniFile) {
    char the_int[kNumBuf];
    std::snprintf(the_int, sizeof the_int, "%d", Value);
    return WriteIniString(Section, Key, the_int, IniFile);
}

int WriteIniFloat(const char* Section, const char* Key, float Value, const char* IniFile) {
    char the_float[kNumBuf];
    std::snprintf(the_float, sizeof the_float, "%f", static_cast<double>(Value));
    return WriteIniString(Section, Key, the_float, IniFile);
}
