// TEXIN: converts an 8-bit BMP picture into a simple uncompressed BM,
// mapping its colours onto a PAL palette with weights from the [TEXOUT-RGB]
// section of BRELK.INI.
//
// Exit codes: 0 written, 10 usage, 20 a missing input, 30 a BM that cannot
// be written, 40 a picture that cannot be read (nothing is written for it),
// 50 no memory, 70 no BRELK.INI.
#pragma once

namespace texin {

constexpr int EXIT_USAGE = 10;
constexpr int EXIT_MISSING = 20;
constexpr int EXIT_CANNOT_WRITE = 30;
constexpr int EXIT_BAD_PICTURE = 40;
constexpr int EXIT_NO_MEMORY = 50;
constexpr int EXIT_NO_INI = 70;

// The whole program; argv[0] is the program's name.
int texin_main(int argc, const char* const* argv);

}  // namespace texin
