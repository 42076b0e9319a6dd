// Drawing a sprite cell on the graphics screen: placed by its insertion
// point relative to an anchor, mirrored when its frame says so, transparent
// pixels shown as a checker of 4 x 4 squares (counted from the cell's
// top-left corner, the dark colour first) and a frame in colour 255 one
// pixel clear of the cell all round.
#pragma once

#include "sprite/sprite.hpp"

namespace viewer {

struct Checker {
    int dark = 0;
    int bright = 15;
};

// The cell's left and top edge on the screen for the anchor (ax, ay).
long cell_left(const sprite::Frame& frame, long ax);
long cell_top(const sprite::Frame& frame, long ay);

// Draws the cell with its frame; only what lies on the screen is visited.
void draw_cell(const sprite::Cell& cell, const sprite::Frame& frame, long ax, long ay,
               const Checker& checker);

// A small cross in colour 255 on the anchor point.
void draw_anchor(long ax, long ay);

}  // namespace viewer
