// Sprite files laid out byte by byte in tests from the format tables,
// independently of the suite's reader: cells plain or run-length coded, FME
// frames and WAX sprites whose structures the test places and shares.
#pragma once

#include <cstdint>
#include <vector>

namespace test {

using Bytes = std::vector<std::uint8_t>;

void put_int(Bytes& b, std::size_t at, long v);
// Appends s to f and returns its offset.
long append(Bytes& f, const Bytes& s);

// A cell header and its pixels, column by column from the left, each column
// bottom pixel first.
Bytes plain_cell(int width, int height, const Bytes& columns);
// A column's code, the column bottom pixel first: transparent pixels (0) in
// runs of up to 127, other pixels as literal groups of up to 128.
Bytes coded_column(const Bytes& bottom_up);
// A coded cell: the header, the column offsets, then each column's code.
Bytes coded_cell(int width, int height, const std::vector<Bytes>& codes);
// An FME: the frame header with the cell right after it (offset 32).
Bytes fme(int insert_x, int insert_y, int flip, const Bytes& cell);

// A WAX under construction: the 160-byte header first, then whatever the
// test appends; offsets of 0 end a list.
struct WaxFile {
    Bytes bytes = Bytes(160, 0);
    WaxFile();
    long cell(const Bytes& cell) { return append(bytes, cell); }
    long frame(int insert_x, int insert_y, int flip, long cell);
    long sequence(const std::vector<long>& frames);
    long action(int frame_rate, const std::vector<long>& views);
    void actions(const std::vector<long>& actions);
};

}  // namespace test
