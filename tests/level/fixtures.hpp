// Small level files the level tests share.
#pragma once

#include <string>

namespace level_test {

// Holds one small level as text: a hall with four vertices and four walls, and a closet joined to
// it through ADJOIN. It mixes forms a reader has to accept: CRLF line ends, a comment, blank
// lines, and a sector and walls that leave fields out. Tests search it for exact pieces such as
// "VERTICES 2", so rewording it breaks them.
inline const std::string kTwoRooms =
    "LEV 2.1\r\n"
    "LEVELNAME TWO   # a comment\r\n"
    "PALETTE TWO.PAL\r\n"
    "TEXTURES 2\r\n TEXTURE: WALL.BM\r\n\r\n TEXTURE: FLOOR.BM\r\n"
    "NUMSECTORS 2\r\n"
    "SECTOR 0\r\n NAME hall\r\n AMBIENT 20\r\n FLOOR TEXTURE 1 0.00 0.00 4\r\n"
    " FLOOR ALTITUDE 2.50\r\n CEILING TEXTURE 0 0.00 0.00 4\r\n CEILING ALTITUDE -16.00\r\n"
    " LAYER 0\r\n VERTICES 4\r\n  X: 0.00 Z: 0.00\r\n  X: 32.00 Z: 0.00\r\n"
    "  X: 32.00 Z: 32.00\r\n  X: 0.00 Z: 32.00\r\n WALLS 4\r\n"
    "  WALL LEFT: 0 RIGHT: 1 MID: 0 0 0 0 TOP: 0 0 0 0 BOT: 0 0 0 0 SIGN: -1 0 0 ADJOIN: -1 "
    "MIRROR: -1 WALK: -1 FLAGS: 0 0 0 LIGHT: 0\r\n"
    "  WALL LEFT: 1 RIGHT: 2 ADJOIN: 1 MIRROR: 3 WALK: 1\r\n"
    "  WALL LEFT: 2 RIGHT: 3 ADJOIN: -1 MIRROR: -1\r\n"
    "  WALL LEFT: 3 RIGHT: 0 ADJOIN: -1 MIRROR: -1\r\n"
    "SECTOR 1\r\n NAME closet\r\n LAYER 1\r\n VERTICES 2\r\n  X: 32.00 Z: 0.00\r\n"
    "  X: 32.00 Z: 32.00\r\n WALLS 1\r\n  WALL LEFT: 1 RIGHT: 0 ADJOIN: 0 MIRROR: 1\r\n";

}  // namespace level_test
