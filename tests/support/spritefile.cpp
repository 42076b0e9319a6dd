/*
 * Builds sprite files by appending blocks to a byte vector and linking them through offsets. A WAX
 * grows from the bottom up: cells first, then the frames, sequences and actions that point at
 * them, since each step needs the offsets returned by the one before.
 */
#include "tests/support/spritefile.hpp"

namespace test {

// Stores the low 32 bits of v, least significant byte first, and fills any gap it opens with
// zeros.
void put_int(Bytes& b, std::size_t at, long v) {
    if (b.size() < at + 4) b.resize(at + 4, 0);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

long append(Bytes& f, const Bytes& s) {
    const long at = static_cast<long>(f.size());
    f.insert(f.end(), s.begin(), s.end());
    return at;
}

namespace {
Bytes cell_header(int width, int height, int compressed) {
    Bytes h(24, 0);
    put_int(h, 0, width);
    put_int(h, 4, height);
    put_int(h, 8, compressed);
    return h;
}
}  // namespace

Bytes plain_cell(int width, int height, const Bytes& columns) {
    Bytes c = cell_header(width, height, 0);
    c.insert(c.end(), columns.begin(), columns.end());
    return c;
}

// Run codes span 129 to 255 and literal counts 1 to 128, so the two never overlap; this is why
// zero runs stop at 127. For example, 0 0 0 5 6 becomes 131, 2, 5, 6.
Bytes coded_column(const Bytes& bottom_up) {
    Bytes code;
    for (std::size_t i = 0; i < bottom_up.size();) {
        std::size_t j = i;
        if (bottom_up[i] == 0) {
            while (j < bottom_up.size() && bottom_up[j] == 0 && j - i < 127) ++j;
            code.push_back(static_cast<std::uint8_t>(128 + (j - i)));
        } else {
            while (j < bottom_up.size() && bottom_up[j] != 0 && j - i < 128) ++j;
            code.push_back(static_cast<std::uint8_t>(j - i));
            code.insert(code.end(), bottom_up.begin() + i, bottom_up.begin() + j);
        }
        i = j;
    }
    return code;
}

Bytes coded_cell(int width, int height, const std::vector<Bytes>& codes) {
    Bytes c = cell_header(width, height, 1);
    // Offsets count from the start of the cell, past the 24-byte header and the table. Two codes
    // of 3 and 5 bytes start at 32 and 35, and the total stored at 12 is 40.
    long at = 24 + 4L * static_cast<long>(codes.size());
    for (std::size_t x = 0; x < codes.size(); ++x) {
        put_int(c, 24 + 4 * x, at);
        at += static_cast<long>(codes[x].size());
    }
    for (const auto& code : codes) c.insert(c.end(), code.begin(), code.end());
    put_int(c, 12, static_cast<long>(c.size()));
    return c;
}

Bytes fme(int insert_x, int insert_y, int flip, const Bytes& cell) {
    Bytes f(32, 0);
    put_int(f, 0, insert_x);
    put_int(f, 4, insert_y);
    put_int(f, 8, flip);
    put_int(f, 12, 32);
    f.insert(f.end(), cell.begin(), cell.end());
    return f;
}

WaxFile::WaxFile() {
    put_int(bytes, 0, 0x00100100);
}

long WaxFile::frame(int insert_x, int insert_y, int flip, long cell) {
    Bytes f(32, 0);
    put_int(f, 0, insert_x);
    put_int(f, 4, insert_y);
    put_int(f, 8, flip);
    put_int(f, 12, cell);
    return append(bytes, f);
}

// The 144 bytes hold 16 of header and 32 offsets; slots not filled stay 0 and end the list.
long WaxFile::sequence(const std::vector<long>& frames) {
    Bytes s(144, 0);
    for (std::size_t i = 0; i < frames.size(); ++i) put_int(s, 16 + 4 * i, frames[i]);
    return append(bytes, s);
}

long WaxFile::action(int frame_rate, const std::vector<long>& views) {
    Bytes a(156, 0);
    put_int(a, 0, 100);
    put_int(a, 4, 100);
    put_int(a, 8, frame_rate);
    for (std::size_t i = 0; i < views.size(); ++i) put_int(a, 28 + 4 * i, views[i]);
    return append(bytes, a);
}

// Fills the table in the header already written, so it can come last. At most 32 actions fit: a
// 33rd would land on byte 160, where the appended blocks begin.
void WaxFile::actions(const std::vector<long>& actions) {
    for (std::size_t i = 0; i < actions.size(); ++i) put_int(bytes, 32 + 4 * i, actions[i]);
}

}  // namespace test
