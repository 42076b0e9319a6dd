// The two-room level the levmap tests draw, and where its points land on
// the screen.
#pragma once

#include <cmath>
#include <string>

namespace levmap_test {

inline constexpr int kBlack = 0, kBlue = 1, kLightRed = 12, kWhite = 15, kYellow = 14,
                     kLightGreen = 10, kLightCyan = 11;

// Two rooms side by side on layer 0, joined by the wall at x = 32; a third
// on layer 2, far away.
inline const std::string kLev =
    "LEV 2.1\nLEVELNAME PAIR\nTEXTURES 3\n TEXTURE: WALL.BM\n TEXTURE: FLOOR.BM\n"
    " TEXTURE: SKY.BM\nNUMSECTORS 3\n"
    "SECTOR 0\n NAME west\n AMBIENT 20\n FLOOR TEXTURE 1 0 0 4\n FLOOR ALTITUDE 0.00\n"
    " CEILING TEXTURE 2 0 0 4\n CEILING ALTITUDE -16.00\n LAYER 0\n VERTICES 4\n"
    "  X: 0.00 Z: 0.00\n  X: 32.00 Z: 0.00\n  X: 32.00 Z: 32.00\n  X: 0.00 Z: 32.00\n WALLS 4\n"
    "  WALL LEFT: 0 RIGHT: 1 MID: 0 0 0 0 ADJOIN: -1 MIRROR: -1\n"
    "  WALL LEFT: 1 RIGHT: 2 MID: 0 0 0 0 ADJOIN: 1 MIRROR: 3\n"
    "  WALL LEFT: 2 RIGHT: 3 MID: 0 0 0 0 ADJOIN: -1 MIRROR: -1\n"
    "  WALL LEFT: 3 RIGHT: 0 MID: 0 0 0 0 ADJOIN: -1 MIRROR: -1\n"
    "SECTOR 1\n NAME east\n AMBIENT 31\n FLOOR TEXTURE 0 0 0 4\n FLOOR ALTITUDE 4.00\n"
    " CEILING TEXTURE 0 0 0 4\n CEILING ALTITUDE -8.50\n LAYER 0\n VERTICES 4\n"
    "  X: 32.00 Z: 0.00\n  X: 64.00 Z: 0.00\n  X: 64.00 Z: 32.00\n  X: 32.00 Z: 32.00\n"
    " WALLS 4\n"
    "  WALL LEFT: 0 RIGHT: 1 ADJOIN: -1 MIRROR: -1\n"
    "  WALL LEFT: 1 RIGHT: 2 ADJOIN: -1 MIRROR: -1\n"
    "  WALL LEFT: 2 RIGHT: 3 ADJOIN: -1 MIRROR: -1\n"
    "  WALL LEFT: 3 RIGHT: 0 ADJOIN: 0 MIRROR: 1\n"
    "SECTOR 2\n NAME attic\n LAYER 2\n VERTICES 3\n  X: 500 Z: 500\n  X: 600 Z: 500\n"
    "  X: 600 Z: 600\n WALLS 3\n  WALL LEFT: 0 RIGHT: 1 ADJOIN: -1\n"
    "  WALL LEFT: 1 RIGHT: 2 ADJOIN: -1\n  WALL LEFT: 2 RIGHT: 0 ADJOIN: -1\n";

// Layer 0 is 64 x 32: the scale is min(608 / 64, 408 / 32) = 9.5, the
// centre (32, 16) at (319.5, 235.5).
inline int sx(double x) {
    return static_cast<int>(std::lround(319.5 + (x - 32) * 9.5));
}
inline int sy(double z) {
    return static_cast<int>(std::lround(235.5 - (z - 16) * 9.5));
}

}  // namespace levmap_test
