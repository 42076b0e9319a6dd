// TEXOUT: converts an uncompressed BM (simple, or each cell of a multiple
// one) into 8-bit BMP pictures coloured from a PAL palette.
//
// Exit codes: 0 done (also for a compressed BM, refused with a message),
// 10 usage, 20 a missing input, 30 a BMP that cannot be written, 40 a BM
// whose sizes do not fit the buffers (nothing is written for it), 50 no
// memory.
#pragma once

namespace texout {

constexpr int EXIT_USAGE = 10;
constexpr int EXIT_MISSING = 20;
constexpr int EXIT_CANNOT_WRITE = 30;
constexpr int EXIT_DOES_NOT_FIT = 40;
constexpr int EXIT_NO_MEMORY = 50;

// The whole program; argv[0] is the program's name.
int texout_main(int argc, const char* const* argv);

}  // namespace texout
