// Sprite cells laid out by the tests (tests/support/spritefile.hpp) from
// pictures given as functions, coded or plain as the format tables say.
#pragma once

#include <functional>

#include "tests/support/spritefile.hpp"

namespace pictures_test {

// Colours of a w x h picture by (x, y from the top).
using Figure = std::function<std::uint8_t(int x, int y)>;

// Columns from the left, each from the bottom pixel up.
inline test::Bytes columns(int w, int h, const Figure& p) {
    test::Bytes b;
    for (int x = 0; x < w; ++x)
        for (int y = h - 1; y >= 0; --y) b.push_back(p(x, y));
    return b;
}

inline test::Bytes cell(int w, int h, const Figure& p, bool coded) {
    const test::Bytes cols = columns(w, h, p);
    if (!coded) return test::plain_cell(w, h, cols);
    std::vector<test::Bytes> codes;
    for (int x = 0; x < w; ++x)
        codes.push_back(
            test::coded_column(test::Bytes(cols.begin() + x * h, cols.begin() + (x + 1) * h)));
    return test::coded_cell(w, h, codes);
}

// The smaller of the two, plain at a tie.
inline test::Bytes smaller_cell(int w, int h, const Figure& p) {
    test::Bytes plain = cell(w, h, p, false), coded = cell(w, h, p, true);
    return coded.size() < plain.size() ? coded : plain;
}

}  // namespace pictures_test
