// Palette formats of image editors.
#include "convert/palettes.hpp"

#include <cstdio>
#include <cstring>
#include <map>

#include "convert/files.hpp"
#include "picture/picture.hpp"

namespace convert {

namespace {

// Turns palettes between the formats of image editors and lists of 8-bit colours, and between
// those lists and the 6-bit colours of a PAL. palette_kind only names a format; the reader for
// that format does the parsing. A reader first clears the list it is given, then returns an empty
// string on success or a phrase saying what is wrong. After a refusal the list may be partly
// filled, so the returned text decides whether it can be used. The two text readers share
// split_lines, whose lines are views into the caller's bytes, and take_component, which eats one
// number from the front of a line.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view text) {
    std::size_t skip = 0;
    // A byte order mark some editors write.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) skip = 3;
    return bytes.size() - skip >= text.size() &&
           std::memcmp(bytes.data() + skip, text.data(), text.size()) == 0;
}

// The lines of a text, without CR LF or LF, at most max_lines of them.
std::string split_lines(std::span<const std::uint8_t> bytes, std::vector<std::string_view>& lines,
                        std::size_t max_lines) {
    if (bytes.size() > kMaxTextPalette) return "is larger than the 1048576 bytes of a palette";
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // palette_kind looks past the same mark, so it has to go here too, or the first line would not
    // compare equal to the format's name.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (text.find('\0') != std::string_view::npos) return "holds a NUL byte: no text palette";
    while (!text.empty()) {
        // Tested only while text is left, so exactly max_lines lines still pass, whether or not
        // the last one ends in LF.
        if (lines.size() == max_lines) return "has too many lines";
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // The last line has no LF. Going on would compute npos + 1, which wraps to 0, and the same
        // text would be read again.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return {};
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A decimal number of 0 to 255 at the start of s (after blanks), moving s
// past it; false when there is none or it is larger.
bool take_component(std::string_view& s, std::uint8_t& value) {
    s = trim(s);
    std::size_t n = 0;
    int v = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
        v = v * 10 + (s[n] - '0');
        // Tested after each digit, so v stays at 2559 or less and a long run of digits cannot
        // overflow it: "256" fails at its third digit, while "0000255" gives 255.
        if (v > 255) return false;
        ++n;
    }
    // A number has to end at a blank, a tab or the end of s, so "12a" is refused and not read as
    // 12.
    if (n == 0 || (n < s.size() && s[n] != ' ' && s[n] != '\t')) return false;
    value = static_cast<std::uint8_t>(v);
    s.remove_prefix(n);
    return true;
}

// The text in what holds one %lld, which takes the line's number, counted from 1.
std::string line_reason(const char* what, std::size_t line) {
    return picture::reason(what, static_cast<long long>(line));
}

}  // namespace

bool palette_kind(std::string_view name, std::span<const std::uint8_t> bytes, PaletteKind& kind) {
    // The contents are tested before the name because a JASC palette may also be called .pal and
    // would otherwise pass for a PAL. A .pal file gets the kind Pal whatever its length. When no
    // kind fits, kind keeps its old value.
    if (picture::kind_of(bytes) == picture::Kind::Png)
        kind = PaletteKind::Png;
    else if (starts_with(bytes, "GIMP Palette"))
        kind = PaletteKind::Gpl;
    else if (starts_with(bytes, "JASC-PAL"))
        kind = PaletteKind::Jasc;
    else if (has_extension(name, ".pal") || bytes.size() == texture::PAL_SIZE)
        kind = PaletteKind::Pal;
    else
        return false;
    return true;
}

std::string read_gpl(std::span<const std::uint8_t> bytes, std::vector<Rgb8>& colours) {
    colours.clear();
    std::vector<std::string_view> lines;
    if (std::string why = split_lines(bytes, lines, 100000); !why.empty()) return why;
    if (lines.empty() || trim(lines[0]) != "GIMP Palette")
        return "is not a GIMP palette (its first line is not \"GIMP Palette\")";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = trim(lines[i]);
        // These lines carry no colour and may stand anywhere after the first; every other line
        // must begin with three numbers.
        if (line.empty() || line.front() == '#' || line.starts_with("Name:") ||
            line.starts_with("Columns:"))
            continue;
        // Each call moves line past one number, so c fills in file order. What follows the third
        // number is left unread: "255 128 0 Orange" gives 255, 128, 0.
        Rgb8 c;
        if (!take_component(line, c[0]) || !take_component(line, c[1]) ||
            !take_component(line, c[2]))
            return line_reason(
                "is a damaged GIMP palette: line %lld is no colour of three "
                "numbers from 0 to 255",
                i + 1);
        // Tested before the colour is added, so 256 pass and the 257th is refused.
        if (colours.size() == texture::PAL_ENTRIES)
            return "holds more than the 256 colours of a palette";
        colours.push_back(c);
    }
    if (colours.empty()) return "is a GIMP palette without colours";
    return {};
}

std::string read_jasc(std::span<const std::uint8_t> bytes, std::vector<Rgb8>& colours) {
    colours.clear();
    std::vector<std::string_view> lines;
    if (std::string why = split_lines(bytes, lines, 100000); !why.empty()) return why;
    if (lines.size() < 3 || trim(lines[0]) != "JASC-PAL" || trim(lines[1]) != "0100")
        return "is not a JASC palette (its first lines are not \"JASC-PAL\" and \"0100\")";
    std::string_view count_text = trim(lines[2]);
    int count = 0;
    for (char ch : count_text) {
        // The size is tested before the next digit goes in, so count stays at 2569 or less and
        // cannot overflow. "999" gets through this loop and is refused by the range test below;
        // "9999" is refused here, at its fourth digit.
        if (ch < '0' || ch > '9' || count > 256) return "is a damaged JASC palette: bad count";
        count = count * 10 + (ch - '0');
    }
    if (count_text.empty() || count < 1 || count > 256)
        return "is a damaged JASC palette: its count is not 1 to 256";
    // The loop below indexes lines[3 + i] without a check and relies on this one. Lines after the
    // counted colours are ignored.
    if (lines.size() < 3 + static_cast<std::size_t>(count))
        return picture::reason("is a damaged JASC palette: %lld colours, not the %lld it counts",
                               static_cast<long long>(lines.size() - 3), count);
    for (int i = 0; i < count; ++i) {
        std::string_view line = lines[3 + i];
        Rgb8 c;
        // The fourth number is checked and then dropped: "1 2 3" and "1 2 3 255" both pass, but a
        // fifth number or a word refuses the line.
        std::uint8_t alpha = 0;
        if (!take_component(line, c[0]) || !take_component(line, c[1]) ||
            !take_component(line, c[2]) ||
            // Some editors add alpha as a fourth number.
            !(trim(line).empty() || (take_component(line, alpha) && trim(line).empty())))
            return line_reason(
                "is a damaged JASC palette: line %lld is no colour of three "
                "numbers from 0 to 255",
                4 + i);
        colours.push_back(c);
    }
    return {};
}

std::string read_palette_png(std::span<const std::uint8_t> bytes, std::vector<Rgb8>& colours) {
    colours.clear();
    picture::Picture p;
    if (std::string why = picture::decode(bytes, p); !why.empty()) return why;
    // top counts from the upper edge, while row counts from the lower one, hence the flip. A table
    // entry takes four bytes with red at offset 2, so the offsets run 2, 1, 0.
    auto colour_at = [&p](int x, int top) {
        const std::uint8_t* row = p.row(p.height - 1 - top);
        if (p.indexed) {
            const unsigned i = row[x];
            return Rgb8{p.colours[4 * i + 2], p.colours[4 * i + 1], p.colours[4 * i]};
        }
        const std::uint8_t* c = row + static_cast<std::size_t>(x) * p.colour_bytes;
        return Rgb8{c[0], c[1], c[2]};
    };
    // The grid comes before the table, so a palette picture of such a size is read by its swatches
    // too. At 256 x 256 a swatch is 16 pixels wide, and swatch 17 (column 1, row 1) is read at
    // pixel 16, 16. At 16 x 16 each pixel is a swatch.
    if (p.width == p.height && p.width >= 16 && p.width % 16 == 0) {
        const int side = p.width / 16;
        for (int i = 0; i < texture::PAL_ENTRIES; ++i)
            colours.push_back(colour_at(i % 16 * side, i / 16 * side));
        return {};
    }
    if (p.indexed) {
        for (int i = 0; i < texture::PAL_ENTRIES; ++i)
            colours.push_back({p.colours[4 * i + 2], p.colours[4 * i + 1], p.colours[4 * i]});
        return {};
    }
    std::map<Rgb8, bool> seen;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Rgb8 c = colour_at(x, y);
            // emplace tells false for a colour already in the map, so a colour is listed only
            // where it first appears.
            if (!seen.emplace(c, true).second) continue;
            if (colours.size() == texture::PAL_ENTRIES)
                return "has more than the 256 colours of a palette";
            colours.push_back(c);
        }
    return {};
}

std::vector<Rgb8> to_8_bits(const texture::Palette& pal, bool& above63) {
    above63 = false;
    std::vector<Rgb8> out;
    for (const auto& e : pal) {
        // This needs the unmasked components, since the mask below hides the excess: 63 becomes
        // 252, but 64 becomes 0.
        above63 = above63 || e.red > 63 || e.green > 63 || e.blue > 63;
        out.push_back({static_cast<std::uint8_t>((e.red & 63) * 4),
                       static_cast<std::uint8_t>((e.green & 63) * 4),
                       static_cast<std::uint8_t>((e.blue & 63) * 4)});
    }
    return out;
}

texture::Palette to_6_bits(const std::vector<Rgb8>& colours) {
    texture::Palette pal{};
    // Division drops the remainder, so 252 to 255 all give 63, and what to_8_bits made comes back
    // unchanged. Colours past the palette's size are dropped.
    for (std::size_t i = 0; i < colours.size() && i < pal.size(); ++i)
        pal[i] = {static_cast<std::uint8_t>(colours[i][0] / 4),
                  static_cast<std::uint8_t>(colours[i][1] / 4),
                  static_cast<std::uint8_t>(colours[i][2] / 4)};
    return pal;
}

std::vector<std::uint8_t> write_gpl(const std::vector<Rgb8>& colours, std::string_view name) {
    // read_gpl wants exactly this first line. A line break inside the name would start a new line,
    // which would then be read as a damaged colour, so control characters become '_'.
    std::string text = "GIMP Palette\nName: ";
    // The name on one line, of printable characters only.
    for (char ch : name.substr(0, 64)) text += ch >= ' ' && ch != 0x7F ? ch : '_';
    text += "\nColumns: 16\n#\n";
    char line[48];
    for (std::size_t i = 0; i < colours.size(); ++i) {
        std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %zu\n", colours[i][0], colours[i][1],
                      colours[i][2], i);
        text += line;
    }
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> write_jasc(const std::vector<Rgb8>& colours) {
    // read_jasc refuses a count outside 1 to 256, so only a list of that size can be read back.
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n";
    char line[32];
    for (const Rgb8& c : colours) {
        std::snprintf(line, sizeof line, "%d %d %d\r\n", c[0], c[1], c[2]);
        text += line;
    }
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> write_palette_png(const std::vector<Rgb8>& colours) {
    constexpr int kSide = 256, kSwatch = 16;
    std::vector<std::uint8_t> rows(kSide * kSide);
    // The pixel at x 40, y 20 lies in swatch column 2, row 1, and gets index 1 * 16 + 2 = 18.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            rows[y * kSide + x] = static_cast<std::uint8_t>(y / kSwatch * 16 + x / kSwatch);
    // Starts as zeros, so with fewer than 256 colours the remaining swatches are black.
    std::array<std::uint8_t, texture::PAL_SIZE> rgb{};
    for (std::size_t i = 0; i < colours.size() && i < 256; ++i)
        for (int k = 0; k < 3; ++k) rgb[3 * i + k] = colours[i][k];
    return picture::encode_png(kSide, kSide, rows, rgb);
}

}  // namespace convert
