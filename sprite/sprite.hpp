// Sprite frames and multi-view sprites of the game, read from bytes in
// memory: cells (the pixels, plain or run-length coded), FME frames (a cell
// with its insertion point) and WAX sprites (actions x views x frames).
//
// Every offset and count comes from the file and is checked against its
// size before use; a cell holds at most kMaxCellPixels pixels, the cells of
// a WAX together kMaxSpritePixels. Structures
// that several offsets name are read once and shared by index. In a WAX each
// offset names one kind of structure: an offset used as two kinds (a
// sequence pointing back at an action, say) is refused, so no reading can
// loop or see a structure as what it is not.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sprite {

using Bytes = std::span<const std::uint8_t>;

constexpr long kMaxCellPixels = 4L * 1024 * 1024;
constexpr long kMaxSpritePixels = 16 * kMaxCellPixels;  // all the cells of a WAX
constexpr int kCellHeaderSize = 24;
constexpr int kFrameHeaderSize = 32;
constexpr int kWaxHeaderSize = 160;
constexpr int kActionSize = 156;
constexpr int kSequenceSize = 144;
constexpr int kMaxActions = 32;
constexpr int kMaxViews = 32;
constexpr int kMaxFrames = 32;

// A cell's pixels, column by column from the left, each column from the
// bottom pixel up, as the file stores them. Colour 0 is transparent.
struct Cell {
    int width = 0;
    int height = 0;
    bool compressed = false;
    std::vector<std::uint8_t> pixels;  // width * height

    // The colour at column x, row y counted from the top.
    std::uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(x) * height + (height - 1 - y)];
    }
};

// Reads the cell whose header starts at offset `at` of file. Compressed
// column offsets count from that header. Empty on success, else what is wrong.
std::string read_cell(Bytes file, long at, Cell& out);

// An FME frame header: where the cell lies relative to the anchor point.
struct Frame {
    int insert_x = 0;
    int insert_y = 0;
    bool flip = false;
    int cell = 0;  // index into the cells of its file (always 0 in an FME)
};

struct Fme {
    Frame frame;
    Cell cell;
};

// A whole FME file.
std::string read_fme(Bytes file, Fme& out);

struct Action {
    int world_width = 0;
    int world_height = 0;
    int frame_rate = 0;      // frames a second, as stored
    std::vector<int> views;  // sequence indices, one a view
};

struct Wax {
    std::vector<Action> actions;
    std::vector<std::vector<int>> sequences;  // frame indices
    std::vector<Frame> frames;
    std::vector<Cell> cells;
};

// A whole WAX file.
std::string read_wax(Bytes file, Wax& out);

// A little-endian int at offset at of file; false when it does not fit.
bool read_int(Bytes file, long at, int& value);

}  // namespace sprite
