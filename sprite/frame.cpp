// FME frames and WAX sprites. A WAX is walked from its header down, with a
// table from each offset to what was read there.
#include <map>
#include <string>
#include <utility>

#include "sprite/sprite.hpp"

namespace sprite {
namespace {

// The one bounds check covers all 32 header bytes, so the results of the four read_int calls need
// no test. cell_offset is passed on unchecked; each caller has to check it.
std::string read_frame_header(Bytes file, long at, Frame& frame, int& cell_offset) {
    int flip = 0;
    if (at < 0 || at > static_cast<long>(file.size()) - kFrameHeaderSize)
        return "a frame header lies outside the file";
    read_int(file, at, frame.insert_x);
    read_int(file, at + 4, frame.insert_y);
    read_int(file, at + 8, flip);
    read_int(file, at + 12, cell_offset);
    frame.flip = flip != 0;
    return {};
}

enum class Kind { Action, Sequence, Frame, Cell };

const char* kind_name(Kind k) {
    switch (k) {
        case Kind::Action:
            return "an action";
        case Kind::Sequence:
            return "a sequence";
        case Kind::Frame:
            return "a frame";
        default:
            return "a cell";
    }
}

// Walks actions, sequences, frames and cells in that order, each level calling the next.
// Sequences, frames and cells go into the lists of out_ and are named by index. The first error
// text returned stops the whole walk.
class WaxReader {
  public:
    WaxReader(Bytes file, Wax& out) : file_(file), out_(out) {}

    std::string read() {
        if (static_cast<long>(file_.size()) < kWaxHeaderSize) return "the file is too short";
        for (int a = 0; a < kMaxActions; ++a) {
            int offset = 0;
            // The 32 slots of 4 bytes start at 32 and end at 160, exactly kWaxHeaderSize, so the
            // size check above covers them. A zero slot ends the list.
            read_int(file_, 32 + 4L * a, offset);
            if (offset == 0) break;
            Action action;
            if (std::string why = read_action(offset, action); !why.empty()) return why;
            out_.actions.push_back(std::move(action));
        }
        if (out_.actions.empty()) return "the sprite has no action";
        return {};
    }

  private:
    // The index already given to the structure at offset, or -1 when it is
    // new; an error when the offset is outside the file or of another kind.
    std::string place(long offset, Kind kind, long size, int& index) {
        index = -1;
        // Nothing may overlap the file header, and the full fixed size has to fit, which lets
        // callers read their fields without further checks.
        if (offset < kWaxHeaderSize || offset > static_cast<long>(file_.size()) - size)
            return std::string(kind_name(kind)) + " lies outside the file";
        // A new offset is recorded at once with index -1, before its contents are read. If a
        // structure below points back at it, the kinds differ and the walk stops there.
        auto [it, fresh] = seen_.try_emplace(offset, kind, -1);
        if (!fresh) {
            if (it->second.first != kind)
                return "offset " + std::to_string(offset) + " is used as " +
                       kind_name(it->second.first) + " and as " + kind_name(kind);
            index = it->second.second;
        }
        return {};
    }
    // Call only after place has entered the offset and the finished structure has its index.
    void remember(long offset, int index) { seen_[offset].second = index; }

    std::string read_action(long offset, Action& action) {
        // Actions are not shared: two header slots with the same offset give two entries in
        // out_.actions, though their views name the same sequences.
        int ignored = -1;
        if (std::string why = place(offset, Kind::Action, kActionSize, ignored); !why.empty())
            return why;
        read_int(file_, offset, action.world_width);
        read_int(file_, offset + 4, action.world_height);
        read_int(file_, offset + 8, action.frame_rate);
        for (int v = 0; v < kMaxViews; ++v) {
            int seq = 0;
            // The view slots run from 28 to 28 + 4 * 32 = 156, the kActionSize that place has
            // checked.
            read_int(file_, offset + 28 + 4L * v, seq);
            if (seq == 0) break;
            int index = -1;
            if (std::string why = read_sequence(seq, index); !why.empty()) return why;
            action.views.push_back(index);
        }
        if (action.views.empty()) return "an action has no view";
        return {};
    }

    std::string read_sequence(long offset, int& index) {
        if (std::string why = place(offset, Kind::Sequence, kSequenceSize, index); !why.empty())
            return why;
        // Already read through another view, so its index is reused.
        if (index >= 0) return {};
        std::vector<int> frames;
        for (int f = 0; f < kMaxFrames; ++f) {
            int frame = 0;
            // The slots end at 16 + 4 * 32 = 144, which is kSequenceSize.
            read_int(file_, offset + 16 + 4L * f, frame);
            if (frame == 0) break;
            int frame_index = -1;
            if (std::string why = read_frame(frame, frame_index); !why.empty()) return why;
            frames.push_back(frame_index);
        }
        if (frames.empty()) return "a sequence has no frame";
        // The index is the list's size before the push: the first sequence gets 0.
        index = static_cast<int>(out_.sequences.size());
        out_.sequences.push_back(std::move(frames));
        remember(offset, index);
        return {};
    }

    std::string read_frame(long offset, int& index) {
        if (std::string why = place(offset, Kind::Frame, kFrameHeaderSize, index); !why.empty())
            return why;
        if (index >= 0) return {};
        Frame frame;
        int cell_offset = 0;
        // Cannot fail here, since place has checked the same 32 bytes.
        read_frame_header(file_, offset, frame, cell_offset);
        if (std::string why = read_cell_at(cell_offset, frame.cell); !why.empty()) return why;
        index = static_cast<int>(out_.frames.size());
        out_.frames.push_back(frame);
        remember(offset, index);
        return {};
    }

    std::string read_cell_at(long offset, int& index) {
        if (std::string why = place(offset, Kind::Cell, kCellHeaderSize, index); !why.empty())
            return why;
        if (index >= 0) return {};
        Cell cell;
        if (std::string why = read_cell(file_, offset, cell); !why.empty()) return why;
        // Overlapping coded cells can each unpack to the largest size.
        pixels_ += static_cast<long long>(cell.width) * cell.height;
        // Only newly read cells are counted, so a cell shared by many frames counts once. The test
        // follows unpacking, so the total can pass the limit by at most one cell, itself bounded
        // by kMaxCellPixels.
        if (pixels_ > kMaxSpritePixels) return "the sprite's cells are too large";
        index = static_cast<int>(out_.cells.size());
        out_.cells.push_back(std::move(cell));
        remember(offset, index);
        return {};
    }

    Bytes file_;
    Wax& out_;
    // Maps each offset to its kind and its index in the matching list of out_.
    std::map<long, std::pair<Kind, int>> seen_;
    long long pixels_ = 0;
};

}  // namespace

std::string read_fme(Bytes file, Fme& out) {
    out = Fme{};
    int cell_offset = 0;
    if (std::string why = read_frame_header(file, 0, out.frame, cell_offset); !why.empty())
        return "the file is too short";
    // This also refuses zero and negative offsets.
    if (cell_offset < kFrameHeaderSize) return "the cell lies inside the frame header";
    return read_cell(file, cell_offset, out.cell);
}

std::string read_wax(Bytes file, Wax& out) {
    out = Wax{};
    std::string why = WaxReader(file, out).read();
    // A failed walk may have filled some lists already; the caller gets an empty Wax instead.
    if (!why.empty()) out = Wax{};
    return why;
}

}  // namespace sprite
