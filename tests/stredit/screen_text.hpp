// Reading text back from a screenshot: each 8 x 8 cell is matched against
// the glyphs of the screen font, looking at the pixels of one colour.
#pragma once

#include <string>

#include "platform/bgi/font.hpp"
#include "tests/support/png.hpp"

namespace test {

// The glyph whose set pixels are exactly the pixels of `colour` in the cell
// at (x, y), or '?' when none matches. An empty cell reads as a blank.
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
        for (int r = 0; r < 8 && same; ++r) same = bgi::font8x8[g][r] == rows[r];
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

}  // namespace test
