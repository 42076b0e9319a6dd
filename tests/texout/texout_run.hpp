// Running the built TEXOUT in a temporary directory.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/support.hpp"
#include "tests/texture/bm_files.hpp"

namespace texout_test {

inline const std::string kBanner = "\n\nTEXOUT v 2.50 ";

// Runs texout with args in dir. An empty key script by default: a key wait
// that should not happen ends the run with 99.
inline test::RunResult texout(const test::TempDir& dir, const std::vector<std::string>& args,
                              const std::string& keys = "") {
    return test::run_in(dir.path(), "texout", args, keys);
}

// The colour table TEXOUT makes of a palette (components times 4, 8 bits).
inline bmtest::Bytes colour_table(const bmtest::Bytes& pal) {
    bmtest::Bytes t;
    for (int i = 0; i < 256; ++i) {
        t.push_back(static_cast<std::uint8_t>(pal[3 * i + 2] * 4));
        t.push_back(static_cast<std::uint8_t>(pal[3 * i + 1] * 4));
        t.push_back(static_cast<std::uint8_t>(pal[3 * i] * 4));
        t.push_back(0);
    }
    return t;
}

// The 1078 bytes before TEXOUT's pixel data, written out field by field.
inline bmtest::Bytes bmp_headers(long w, long h, long n, const bmtest::Bytes& pal) {
    bmtest::Bytes b = {'B', 'M'};
    bmtest::put32(b, n + 1078);
    bmtest::put32(b, 0);
    bmtest::put32(b, 1078);
    bmtest::put32(b, 40);
    bmtest::put32(b, w);
    bmtest::put32(b, h);
    bmtest::put16(b, 1);
    bmtest::put16(b, 8);
    bmtest::put32(b, 0);
    bmtest::put32(b, n);
    bmtest::put32(b, 0);
    bmtest::put32(b, 0);
    bmtest::put32(b, 256);
    bmtest::put32(b, 256);
    bmtest::append(b, colour_table(pal));
    return b;
}

// A palette whose components stay within 0 to 63.
inline bmtest::Bytes test_palette() {
    return bmtest::palette([](int i) { return std::tuple{i % 64, (i * 7) % 64, 63 - i % 64}; });
}

}  // namespace texout_test
