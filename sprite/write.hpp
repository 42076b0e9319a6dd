// Writing cells, FME frames and WAX sprites as the readers of sprite.hpp
// read them back. A cell is run-length coded when that is smaller than
// plain: transparent pixels in runs of up to 127, the others as literal
// groups of up to 128, column by column.
#pragma once

#include <cstdint>
#include <vector>

#include "sprite/sprite.hpp"

namespace sprite {

// A cell's header and data; DataSize holds the cell's size when coded, 0
// when plain.
std::vector<std::uint8_t> encode_cell(const Cell& cell);

// An FME: the frame header (the cell at offset 32) and its cell.
std::vector<std::uint8_t> encode_fme(const Frame& frame, const Cell& cell);

// The header fields of a WAX that its structures do not give.
struct WaxHeader {
    int version = 0x00100100;
    int xscale = 0;
    int yscale = 0;
    int xtra_light = 0;
};
// Reads them from a WAX file's first 32 bytes (zero where it is shorter).
WaxHeader read_wax_header(Bytes file);

// A WAX: the header, the actions, the sequences, the frames and the cells,
// each of the Wax's structures once and in its order, every offset naming
// it. Empty when the Wax breaks a limit of the format (no action, more than
// 32 actions, views or frames, an index out of range, more than 2 GiB).
std::vector<std::uint8_t> encode_wax(const Wax& wax, const WaxHeader& header);

}  // namespace sprite
