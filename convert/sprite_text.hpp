// sprite.txt: a WAX sprite described in plain text that a person can edit,
// as waxout writes it and waxin reads it. Lines (blanks between words, `#`
// to the line's end a comment, blank lines anywhere, CR LF or LF):
//
//   WAX VERSION SCALE_X SCALE_Y LIGHT     the header's fields, once, first
//   ACTION A WIDTH HEIGHT RATE            action A (0, 1, ... in order):
//                                         world size and frames a second
//   VIEW V                                view V of the action (0, 1, ...),
//     FRAME NAME.png X Y FLIP             its frames: a picture in the
//                                         file's directory, the insertion
//                                         point and flip (0 or 1)
//   VIEW V SAME W                         the sequence of view W of this
//   VIEW V SAME A W                       action, or of action A's view W
//                                         (one given before)
//
// Numbers are decimal ints (VERSION may be 0x hexadecimal). At most 32
// actions, 32 views an action and 32 frames a view; a view has a frame or
// is SAME. Picture names are 1 to 64 letters, digits, '-', '_' or '.', not
// starting with '.', ending in .png or .bmp (any case): names of the
// directory only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sprite/write.hpp"

namespace convert {

constexpr std::size_t kMaxSpriteText = 1L << 20;

struct FrameLine {
    std::string picture;
    int insert_x = 0;
    int insert_y = 0;
    bool flip = false;
};

struct ViewLines {
    // A view given by its frames, or the same as another: same_action and
    // same_view (>= 0) name a view given before.
    std::vector<FrameLine> frames;
    int same_action = -1;
    int same_view = -1;
};

struct ActionLines {
    int world_width = 0;
    int world_height = 0;
    int frame_rate = 0;
    std::vector<ViewLines> views;
};

struct SpriteText {
    sprite::WaxHeader header;
    std::vector<ActionLines> actions;
};

// Reads a sprite.txt; empty, or what is wrong ("line N: ...").
std::string read_sprite_text(std::span<const std::uint8_t> bytes, SpriteText& out);
// The text of a sprite, read back to the same SpriteText.
std::string write_sprite_text(const SpriteText& text);

// A picture name as read above.
bool is_picture_name(std::string_view name);

}  // namespace convert
