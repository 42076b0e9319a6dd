// Text in a picture of the screen, matched against the glyphs of the screen
// fonts (whose tables are checked against Debian's console fonts): text read
// back cell by cell, and text looked for at a place in given colours.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bgi/font.hpp"
#include "tests/support/png.hpp"

namespace test {

// 256 glyphs of `height` rows of 8 pixels, the leftmost pixel the top bit.
struct Font {
    const std::uint8_t* rows;
    int height;
    std::uint8_t row(unsigned char glyph, int r) const { return rows[glyph * height + r]; }
};
inline const Font kFont8x8{&bgi::font8x8[0][0], 8};
inline const Font kFont8x16{&bgi::font8x16[0][0], 16};

// The glyph whose set pixels are exactly the pixels of `colour` in the 8 x 8
// cell at (x, y), or '?' when none matches. An empty cell reads as a blank.
inline char glyph_at(const Image& image, int x, int y, int colour) {
    unsigned char rows[8];
    for (int r = 0; r < 8; ++r) {
        rows[r] = 0;
        for (int c = 0; c < 8; ++c)
            if (image.at(x + c, y + r) == colour) rows[r] |= static_cast<unsigned char>(0x80 >> c);
    }
    bool empty = true;
    for (unsigned char r : rows) empty = empty && r == 0;
    if (empty) return ' ';
    for (int g = 1; g < 256; ++g) {
        bool same = true;
        for (int r = 0; r < 8 && same; ++r)
            same = kFont8x8.row(static_cast<unsigned char>(g), r) == rows[r];
        if (same) return static_cast<char>(g);
    }
    return '?';
}

// The text of `cells` cells from (x, y) to the right, trailing blanks removed.
inline std::string text_at(const Image& image, int x, int y, int cells, int colour) {
    std::string s;
    for (int i = 0; i < cells; ++i) s += glyph_at(image, x + 8 * i, y, colour);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// True when text drawn at (x, y) in the font shows in the picture, whole:
// every pixel of its glyphs passes `fore` and every other pixel of its cells
// passes `back`.
inline bool shows_text_where(const Image& image, int x, int y, std::string_view text,
                             const Font& font, const std::function<bool(int, int)>& fore,
                             const std::function<bool(int, int)>& back) {
    const int cells = static_cast<int>(text.size());
    if (x < 0 || y < 0 || x + 8 * cells > image.width || y + font.height > image.height)
        return false;
    for (int i = 0; i < cells; ++i)
        for (int r = 0; r < font.height; ++r)
            for (int c = 0; c < 8; ++c) {
                const int px = x + 8 * i + c, py = y + r;
                const bool set = (font.row(static_cast<unsigned char>(text[i]), r) >> (7 - c)) & 1;
                if (!(set ? fore(px, py) : back(px, py))) return false;
            }
    return true;
}

// The same on colour numbers in the 8 x 8 font: glyph pixels in colour fore,
// the rest of the cells in colour back or, without back, in any other colour.
inline bool shows_text(const Image& image, int x, int y, std::string_view text, int fore,
                       std::optional<int> back = std::nullopt) {
    return shows_text_where(
        image, x, y, text, kFont8x8, [&](int px, int py) { return image.at(px, py) == fore; },
        [&](int px, int py) {
            return back ? image.at(px, py) == *back : image.at(px, py) != fore;
        });
}

// The same on the picture's colours, in any font.
inline bool shows_text(const Image& image, int x, int y, std::string_view text, Rgb fore, Rgb back,
                       const Font& font = kFont8x8) {
    return shows_text_where(
        image, x, y, text, font, [&](int px, int py) { return image.colour(px, py) == fore; },
        [&](int px, int py) { return image.colour(px, py) == back; });
}

}  // namespace test
