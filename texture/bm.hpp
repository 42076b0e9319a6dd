// The BM texture format as TEXLOOK, TEXOUT and TEXIN read and write it.
//
// A BM file is a 32-byte BM_HEADER followed by the data area; every data
// offset counts from the first byte after the header. All numbers are
// little-endian and every record is read and written field by field.
//
// Three kinds: compressed (COMPRESSION != 0, whatever WIDTH holds), multiple
// (WIDTH == 1; TEXLOOK also wants HEIGHT != 1) and simple. Simple and cell
// pixels are stored column by column from the left, each column bottom row
// first: pixel (x, y from the bottom) is data byte x * HEIGHT + y.
//
// The readers take handles of platform/dos; short files leave the caller's
// zero-filled buffers as they were.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace texture {

// The one image buffer of each texture program, and the largest image.
constexpr long BM_BUFFER_SIZE = 140000;
// Large transfers go in pieces of at most this many bytes.
constexpr long TRANSFER_PIECE = 60000;
// The pixel count of a cell is a 16-bit quantity.
constexpr long MAX_CELL_PIXELS = 65535;

constexpr int BM_HEADER_SIZE = 32;
constexpr int BM_CELL_HEADER_SIZE = 28;

struct BM_HEADER {
    std::array<std::uint8_t, 4> BM_MAGIC{};
    std::int16_t WIDTH = 0;
    std::int16_t HEIGHT = 0;
    std::int16_t WIDTH2 = 0;
    std::int16_t CELLS = 0;
    std::uint8_t FLAGS = 0;
    std::uint8_t LOG2_HEIGHT = 0;
    std::int16_t COMPRESSION = 0;
    std::int32_t DATASIZE = 0;
    std::array<std::uint8_t, 12> reserved{};
};

// The header of one cell of a multiple BM; its 28 bytes lie over bytes 4 to
// 31 of the reader's copy of BM_HEADER.
struct BM_CELL_HEADER {
    std::int16_t WIDTH = 0;
    std::int16_t HEIGHT = 0;
    std::array<std::uint8_t, 24> rest{};
};

// First data byte of a multiple BM: 0 plain ("Multiple"), else animated.
using ANIMATION = std::uint8_t;

// CELL_TABLE follows ANIMATION and is skipped: 9 bytes when ANIMATION is 0,
// else 4 * CELLS + 1 (none when that is not positive).
long cell_table_size(ANIMATION animation, int cells);

// COLUMN_STARTS of a compressed BM: WIDTH int32 data offsets at data offset
// DATASIZE. Read through CompressedBm below.
using COLUMN_STARTS = std::span<const std::uint8_t>;

// ---- Records ----------------------------------------------------------------

BM_HEADER parse_bm_header(std::span<const std::uint8_t, BM_HEADER_SIZE> bytes);
std::array<std::uint8_t, BM_HEADER_SIZE> serialize_bm_header(const BM_HEADER& header);
BM_CELL_HEADER parse_cell_header(std::span<const std::uint8_t, BM_CELL_HEADER_SIZE> bytes);
// Places the 28 cell header bytes over bytes 4 to 31 of header: from then on
// WIDTH and HEIGHT (and the rest) are the cell's.
void overlay_cell_header(BM_HEADER& header,
                         std::span<const std::uint8_t, BM_CELL_HEADER_SIZE> bytes);

// The header TEXIN writes for a simple W x H BM: magic "BM \x1E", WIDTH2 = W,
// CELLS = H, FLAGS 0x36 and LOG2_HEIGHT for heights 2, 4, ... 1024 (else 0),
// DATASIZE = W * H in 32 bits, the rest zero.
BM_HEADER simple_bm_header(std::int16_t width, std::int16_t height);

// ---- Kinds ------------------------------------------------------------------

enum class BmKind { Simple, Multiple, Compressed };
// TEXLOOK: multiple when WIDTH is 1 and HEIGHT is not (a 1 x 1 BM is simple).
BmKind texlook_kind(const BM_HEADER& header);
// TEXOUT: multiple whenever WIDTH is 1 (a 1 x 1 BM is multiple).
BmKind texout_kind(const BM_HEADER& header);

// Offset of pixel (x, y from the bottom) in an uncompressed image, in 32 bits.
inline long pixel_offset(int x, int y, int height) {
    return static_cast<long>(x) * height + y;
}
// WIDTH * HEIGHT of a simple BM or of a cell (after overlay_cell_header).
inline long pixel_count(const BM_HEADER& header) {
    return static_cast<long>(header.WIDTH) * header.HEIGHT;
}
// A simple BM fits bm_buffer: sizes not negative, WIDTH * HEIGHT <= 140000.
bool simple_fits(const BM_HEADER& header);
// A cell fits: sizes not negative, WIDTH * HEIGHT <= 65535.
bool cell_fits(const BM_HEADER& header);

// ---- Buffers and transfers ----------------------------------------------------

// A zero-filled block (farcalloc); nullptr when it cannot be allocated.
std::unique_ptr<std::uint8_t[]> allocate_buffer(long size);
// A block whose bytes are all written before they are read (a whole file
// read into it, a picture's every pixel): not filled, its memory made at
// once and on large pages where the host has them. nullptr when it cannot be
// allocated.
std::unique_ptr<std::uint8_t[]> allocate_unfilled_buffer(long size);

// Reads up to size bytes in pieces of at most piece bytes; stops at the end
// of the file. Returns the bytes read (0 on a failed handle).
long read_pieces(int handle, std::uint8_t* buffer, long size, long piece = TRANSFER_PIECE);
// Writes size bytes in pieces of at most piece bytes. False on any failure.
bool write_pieces(int handle, const std::uint8_t* buffer, long size, long piece = TRANSFER_PIECE);

// ---- Reading ------------------------------------------------------------------

// Reads the 32-byte header; a short file leaves the missing fields zero.
BM_HEADER read_bm_header(int handle);
// Reads the data area of a simple BM, up to 140000 bytes (pieces of 60000),
// into buffer, which must hold BM_BUFFER_SIZE bytes. Returns the bytes read.
long read_simple_data(int handle, std::uint8_t* buffer);

// Multiple BM, after the header: ANIMATION (0 on a short file), then the
// skipped CELL_TABLE.
ANIMATION read_animation(int handle);
void skip_cell_table(int handle, ANIMATION animation, int cells);
// Reads a cell's 28-byte header over bytes 4..31 of header, as a plain read
// into that copy does: the bytes the file no longer holds keep what the last
// cell header put there (a missing cell repeats the last header read).
void read_cell_header(int handle, BM_HEADER& header);
// Reads one cell: read_cell_header, then, when cell_fits, its WIDTH * HEIGHT
// pixels into buffer (which must hold MAX_CELL_PIXELS bytes; the bytes the
// file no longer holds keep what the previous cell left in the buffer).
// Returns false (pixels not read, the file left after the cell header) for a
// cell that does not fit.
bool read_cell(int handle, BM_HEADER& header, std::uint8_t* buffer);

// ---- Compressed BM ----------------------------------------------------------

// The column decoder of a compressed BM over the data area as read (TEXLOOK
// passes the 80000 bytes of its buffer that it reads into). Nothing outside
// `data` is read: a column whose COLUMN_STARTS entry lies outside the data is
// empty, and a run that reaches past the data's end stops the column there.
class CompressedBm {
  public:
    CompressedBm(std::span<const std::uint8_t> data, const BM_HEADER& header);

    // WIDTH, or 0 when it is negative.
    int columns() const { return columns_; }
    using PixelSink = std::function<void(int row, std::uint8_t value)>;
    // Decodes column c, emitting each pixel bottom row first (row 0 first).
    // Runs alternate as the stored control bytes dictate: a literal run is
    // always followed by a repeat run, and a repeat run by a literal run
    // unless its control byte was 0xFF. The bound is tested before each run.
    // A column stops after 65536 pixels, more than any 16-bit height holds.
    // A repeat run whose control byte is below 0x80 emits nothing and moves
    // the row back by 128 - b, so rows of damaged data may be negative: a
    // sink that stores pixels must check them.
    void decode_column(int c, const PixelSink& sink) const;

  private:
    // The COLUMN_STARTS entry i, false when it lies outside the data.
    bool column_start(int i, std::int32_t& value) const;

    std::span<const std::uint8_t> data_;
    std::int32_t datasize_;
    int columns_;
};

}  // namespace texture
