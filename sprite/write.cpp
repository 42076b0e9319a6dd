// Cells, frames and sprites into bytes.
#include "sprite/write.hpp"

#include <limits>

namespace sprite {

namespace {

// Stores v as four bytes, lowest first: 300 becomes 44, 1, 0, 0. The cast keeps the low 32 bits,
// so a negative insertion point goes out as the two's complement pattern that read_int turns back
// into the same int. Nothing here grows out, so it must already hold at + 4 bytes.
void put(std::vector<std::uint8_t>& out, std::size_t at, long long v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<std::uint8_t>(u >> (8 * k));
}

// One column (bottom pixel first) as groups.
void code_column(const std::uint8_t* column, int height, std::vector<std::uint8_t>& out) {
    // Only i = j moves i on. The pixel at i always passes the first test of its own inner loop, so
    // each pass takes at least one pixel and no group of 0 is written.
    for (int i = 0; i < height;) {
        int j = i;
        if (column[i] == 0) {
            while (j < height && column[j] == 0 && j - i < 127) ++j;
            // The cap of 127 keeps the group byte within 255: 200 transparent pixels become 255
            // (127 of them) and 201 (the other 73).
            out.push_back(static_cast<std::uint8_t>(128 + (j - i)));
        } else {
            while (j < height && column[j] != 0 && j - i < 128) ++j;
            // A literal count stops at 128 because decode_column takes 129 and up as transparent
            // runs.
            out.push_back(static_cast<std::uint8_t>(j - i));
            out.insert(out.end(), column + i, column + j);
        }
        i = j;
    }
}

}  // namespace

std::vector<std::uint8_t> encode_cell(const Cell& cell) {
    const std::size_t pixels = static_cast<std::size_t>(cell.width) * cell.height;
    // The column table gets its room before any column is coded, so offsets counted from the cell
    // header stay right as the columns are appended.
    std::vector<std::uint8_t> coded(kCellHeaderSize + 4 * static_cast<std::size_t>(cell.width));
    for (int x = 0; x < cell.width; ++x) {
        // The size before the column is appended is where that column starts: with a width of 10
        // the first offset is 24 + 40 = 64.
        put(coded, kCellHeaderSize + 4 * static_cast<std::size_t>(x),
            static_cast<long long>(coded.size()));
        code_column(cell.pixels.data() + static_cast<std::size_t>(x) * cell.height, cell.height,
                    coded);
        // No smaller than plain already: stop coding.
        if (coded.size() >= kCellHeaderSize + pixels) break;
    }
    std::vector<std::uint8_t> out;
    // The same bound as the loop's early exit, and coded never shrinks, so columns cut short by
    // the break cannot be chosen. A tie goes to plain.
    if (coded.size() < kCellHeaderSize + pixels) {
        out = std::move(coded);
        put(out, 8, 1);
        put(out, 12, static_cast<long long>(out.size()));
    } else {
        // The zeroed header already marks the cell as plain, with 0 for its compression and its
        // size.
        out.assign(kCellHeaderSize, 0);
        out.insert(out.end(), cell.pixels.begin(), cell.pixels.end());
    }
    put(out, 0, cell.width);
    put(out, 4, cell.height);
    put(out, 16, 0);
    put(out, 20, 0);
    return out;
}

namespace {

// Fills the first 16 bytes of the header and leaves the rest as the caller zeroed them. The cell
// argument is a byte offset in the file, not the index in frame.cell.
void frame_header(std::vector<std::uint8_t>& out, std::size_t at, const Frame& frame,
                  long long cell) {
    put(out, at, frame.insert_x);
    put(out, at + 4, frame.insert_y);
    put(out, at + 8, frame.flip ? 1 : 0);
    put(out, at + 12, cell);
}

}  // namespace

std::vector<std::uint8_t> encode_fme(const Frame& frame, const Cell& cell) {
    std::vector<std::uint8_t> out(kFrameHeaderSize, 0);
    frame_header(out, 0, frame, kFrameHeaderSize);
    const std::vector<std::uint8_t> c = encode_cell(cell);
    out.insert(out.end(), c.begin(), c.end());
    return out;
}

WaxHeader read_wax_header(Bytes file) {
    WaxHeader h;
    // A failed read_int leaves its target alone, so the non-zero default must be cleared first for
    // a short file to give 0.
    h.version = 0;
    read_int(file, 0, h.version);
    read_int(file, 16, h.xscale);
    read_int(file, 20, h.yscale);
    read_int(file, 24, h.xtra_light);
    return h;
}

std::vector<std::uint8_t> encode_wax(const Wax& wax, const WaxHeader& header) {
    const std::size_t actions = wax.actions.size(), sequences = wax.sequences.size(),
                      frames = wax.frames.size(), cells = wax.cells.size();
    // These checks come before any output because the indices are later multiplied into offsets
    // and used to subscript cell_offsets unchecked.
    if (actions == 0 || actions > kMaxActions) return {};
    for (const Action& a : wax.actions) {
        if (a.views.empty() || a.views.size() > kMaxViews) return {};
        for (int s : a.views)
            if (s < 0 || static_cast<std::size_t>(s) >= sequences) return {};
    }
    for (const auto& s : wax.sequences) {
        if (s.empty() || s.size() > kMaxFrames) return {};
        for (int f : s)
            if (f < 0 || static_cast<std::size_t>(f) >= frames) return {};
    }
    for (const Frame& f : wax.frames)
        if (f.cell < 0 || static_cast<std::size_t>(f.cell) >= cells) return {};
    // The tables have fixed entry sizes, so their places follow from the counts: 2 actions, 3
    // sequences and 4 frames put the sequences at 472, the frames at 904 and the cells at 1032.
    const std::size_t action_at = kWaxHeaderSize;
    const std::size_t sequence_at = action_at + actions * kActionSize;
    const std::size_t frame_at = sequence_at + sequences * kSequenceSize;
    const std::size_t cell_at = frame_at + frames * kFrameHeaderSize;
    std::vector<std::uint8_t> out(cell_at, 0);
    // Coded cells vary in size, so each offset is known only once the cells before it are
    // appended; the frame headers are therefore filled in last.
    std::vector<std::size_t> cell_offsets;
    for (const Cell& c : wax.cells) {
        cell_offsets.push_back(out.size());
        const std::vector<std::uint8_t> bytes = encode_cell(c);
        out.insert(out.end(), bytes.begin(), bytes.end());
        // Offsets are read back as signed ints. The checks above imply at least one cell, so this
        // test also covers the tables.
        if (out.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    }
    put(out, 0, header.version);
    put(out, 4, static_cast<long long>(sequences));
    put(out, 8, static_cast<long long>(frames));
    put(out, 12, static_cast<long long>(cells));
    put(out, 16, header.xscale);
    put(out, 20, header.yscale);
    put(out, 24, header.xtra_light);
    for (std::size_t a = 0; a < actions; ++a) {
        const std::size_t at = action_at + a * kActionSize;
        // The 32 slots from byte 32 end exactly at the header's 160 bytes; unused ones stay 0.
        put(out, 32 + 4 * a, static_cast<long long>(at));
        const Action& action = wax.actions[a];
        put(out, at, action.world_width);
        put(out, at + 4, action.world_height);
        put(out, at + 8, action.frame_rate);
        for (std::size_t v = 0; v < action.views.size(); ++v)
            put(out, at + 28 + 4 * v,
                static_cast<long long>(sequence_at + action.views[v] * kSequenceSize));
    }
    for (std::size_t s = 0; s < sequences; ++s) {
        const std::size_t at = sequence_at + s * kSequenceSize;
        for (std::size_t f = 0; f < wax.sequences[s].size(); ++f)
            put(out, at + 16 + 4 * f,
                static_cast<long long>(frame_at + wax.sequences[s][f] * kFrameHeaderSize));
    }
    // Frames with the same cell index get the same offset, so a shared cell is stored once.
    for (std::size_t f = 0; f < frames; ++f)
        frame_header(out, frame_at + f * kFrameHeaderSize, wax.frames[f],
                     static_cast<long long>(cell_offsets[wax.frames[f].cell]));
    return out;
}

}  // namespace sprite
