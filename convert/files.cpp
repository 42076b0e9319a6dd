// The converters' files, names and batches.
#include "convert/files.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "companions/args.hpp"

#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"

namespace convert {

// Gives the converters their common groundwork: arguments, input and palette reading, result
// writing, name building and directory batches. File errors are printed where they are found and
// passed up as a bool or an exit code; fail returns the code it was given, so a caller can report
// and return in one statement. picture_writer_main joins the pieces into a whole program:
// arguments, then the palette, then a batch or a single conversion.
int fail(const char* program, int code, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", program, text.c_str());
    return code;
}

void warn(const char* program, const std::string& text) {
    std::fprintf(stderr, "%s: warning: %s\n", program, text.c_str());
}

bool read_input(const char* program, std::string_view name, std::vector<std::uint8_t>& out,
                long max) {
    const std::string shown = dos::printable(std::string(name));
    // Tested apart from the read so that a missing file gets its own message; the 0 given to fail
    // is unused, since the caller picks the exit code.
    if (!dos::is_regular_file(name)) {
        fail(program, 0, shown + " cannot be read (no such file)");
        return false;
    }
    if (!dos::read_whole_file(name, out, max)) {
        fail(program, 0,
             shown + " cannot be read (or is larger than " + std::to_string(max) + " bytes)");
        return false;
    }
    return true;
}

// Empty bytes count as a failure, because an encoder such as cell_png returns nothing when it
// cannot make a picture.
int write_result(const char* program, std::string_view name, std::span<const std::uint8_t> bytes) {
    if (!bytes.empty() && dos::write_whole_file(name, bytes)) return 0;
    return fail(program, EXIT_CANNOT_WRITE, "cannot write " + dos::printable(name));
}

bool read_palette(const char* program, std::string_view name, texture::Palette& pal) {
    std::vector<std::uint8_t> bytes;
    if (!read_input(program, name, bytes, kMaxInput)) return false;
    pal = texture::Palette{};
    // As the texture programs read one: the first 768 bytes, the rest black.
    for (std::size_t i = 0; i < bytes.size() && i < texture::PAL_SIZE; ++i) {
        auto& e = pal[i / 3];
        (i % 3 == 0 ? e.red : i % 3 == 1 ? e.green : e.blue) = bytes[i];
    }
    return true;
}

// An empty dir gives the bare name, and a dir that already ends in either slash gets no second
// one.
std::string join(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (out.empty()) return std::string(name);
    const char separator = dos::is_dos_form(dir) ? '\\' : '/';
    if (out.back() != '/' && out.back() != '\\') out += separator;
    out += name;
    return out;
}

// The result points into path, so it must not outlive it.
std::string_view base_name(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Cuts at the last dot only, "A.B.WAX" giving "A.B"; a name whose only dot comes first is kept
// whole. The result points into name.
std::string_view stem(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// ext comes without its dot and follows the case of the stem: "wall.BM" gives "wall.png",
// "WALL.BM" gives "WALL.PNG". A stem with no lower-case letter, such as "001", also gets upper
// case.
std::string with_extension(std::string_view name, std::string_view ext) {
    std::string out(stem(name));
    const bool lower =
        std::any_of(out.begin(), out.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    out += '.';
    for (char c : ext) out += lower ? c : (c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    return out;
}

// ext includes its dot here, unlike in with_extension; ASCII case is ignored.
bool has_extension(std::string_view name, std::string_view ext) {
    if (name.size() < ext.size()) return false;
    const std::string_view end = name.substr(name.size() - ext.size());
    return std::equal(end.begin(), end.end(), ext.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? a | 0x20 : a) == (b >= 'A' && b <= 'Z' ? b | 0x20 : b);
    });
}

// One bad file does not stop the rest: it is counted, and any failure makes the final code
// EXIT_DAMAGED whatever code convert returned. A directory with no matching file returns 0.
int batch(const char* program, std::string_view in_dir, std::string_view out_dir,
          std::initializer_list<std::string_view> extensions,
          const std::function<std::string(std::string_view)>& out_name,
          const std::function<int(const std::string&, const std::string&)>& convert) {
    if (!dos::make_directory(out_dir))
        return fail(program, EXIT_CANNOT_WRITE,
                    "cannot make the directory " + dos::printable(std::string(out_dir)));
    int failed = 0, done = 0;
    for (const std::string& name : dos::list_regular_files(in_dir)) {
        // Comes before the name check, so files of other kinds are passed over without counting as
        // failures.
        if (!std::any_of(extensions.begin(), extensions.end(),
                         [&](std::string_view e) { return has_extension(name, e); }))
            continue;
        if (!is_plain_name(name)) {
            fail(program, 0, dos::printable(name) + " has a name a batch does not take, skipped");
            ++failed;
            continue;
        }
        if (convert(join(in_dir, name), join(out_dir, out_name(name))) != 0)
            ++failed;
        else
            ++done;
    }
    std::printf("%s: %d converted, %d failed\n", program, done, failed);
    return failed ? EXIT_DAMAGED : 0;
}

bool is_plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
        // control characters.
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    });
}

// Erasing the option closes the gap, so callers can then read the remaining arguments by position.
// Only the first occurrence goes.
bool take_option(std::vector<std::string>& args, std::string_view name) {
    const auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

bool arguments(const char* program, int argc, char** argv, std::vector<std::string>& args) {
    if (companions::refuses_dash(program, argc, argv)) return false;
    args.assign(argv + 1, argv + argc);
    return true;
}

// The whole text must be a number. "12x" returns false but has already set value to 12, so value
// is good only after true.
bool parse_int(std::string_view text, int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

int picture_writer_main(const char* program, int argc, char** argv, const char* usage,
                        std::string_view extension,
                        int (*convert_one)(const std::string&, const texture::Palette&,
                                           const std::string&)) {
    std::vector<std::string> args;
    if (!arguments(program, argc, argv, args) || args.size() != 3) {
        std::fputs(usage, stderr);
        return EXIT_USAGE;
    }
    texture::Palette pal;
    // Read once, before any conversion, and shared by every file of a batch.
    if (!read_palette(program, args[1], pal)) return EXIT_UNREADABLE;
    if (dos::is_directory(args[0]))
        return batch(
            program, args[0], args[2], {extension},
            [](std::string_view name) { return with_extension(name, "png"); },
            [&](const std::string& in, const std::string& out) {
                return convert_one(in, pal, out);
            });
    return convert_one(args[0], pal, args[2]);
}

}  // namespace convert
