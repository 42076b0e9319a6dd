// Drawing one sprite cell at its insertion point: mirrored as its frame
// says, transparent pixels as a checker, a frame round it.
#include "viewer/cell_draw.hpp"

#include <algorithm>

#include "platform/bgi/bgi.hpp"

namespace viewer {
namespace {

// Narrows a long coordinate to int; the bound also leaves draw_anchor room to add or subtract 3.
int clamp(long v) {
    return static_cast<int>(std::clamp<long>(v, -100000, 100000));
}

}  // namespace

long cell_left(const sprite::Frame& frame, long ax) {
    return ax + frame.insert_x;
}

long cell_top(const sprite::Frame& frame, long ay) {
    return ay + frame.insert_y;
}

void draw_cell(const sprite::Cell& cell, const sprite::Frame& frame, long ax, long ay,
               const Checker& checker) {
    const long left = cell_left(frame, ax), top = cell_top(frame, ay);
    const long mx = bgi::getmaxx(), my = bgi::getmaxy();
    // Cell columns that land on the screen: with left 310, mx 319 and width 20, x runs 0 to 9. A
    // cell wholly off the screen gives x_hi < x_lo, so nothing is drawn.
    const long x_lo = std::max(0L, -left), x_hi = std::min<long>(cell.width - 1, mx - left);
    const long y_lo = std::max(0L, -top), y_hi = std::min<long>(cell.height - 1, my - top);
    for (long y = y_lo; y <= y_hi; ++y)
        for (long x = x_lo; x <= x_hi; ++x) {
            // Only the source column is mirrored, so clipping and checker keep screen order: at
            // width 8, x 0 reads column 7.
            const long sx = frame.flip ? cell.width - 1 - x : x;
            int colour = cell.at(static_cast<int>(sx), static_cast<int>(y));
            if (colour == 0) colour = ((x / 4 + y / 4) % 2) ? checker.bright : checker.dark;
            bgi::putpixel(static_cast<int>(left + x), static_cast<int>(top + y), colour);
        }
    bgi::setcolor(255);
    // These edges were not clipped by the loops above, so each is clamped before it becomes an
    // int.
    bgi::rectangle(clamp(left - 1), clamp(top - 1), clamp(left + cell.width),
                   clamp(top + cell.height));
}

void draw_anchor(long ax, long ay) {
    bgi::setcolor(255);
    const int x = clamp(ax), y = clamp(ay);
    bgi::line(x - 3, y, x + 3, y);
    bgi::line(x, y - 3, x, y + 3);
}

}  // namespace viewer
