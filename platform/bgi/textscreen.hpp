// The text screen in the window: a pseudo-terminal that becomes the
// program's standard input, output and error (so the programs it starts run
// on it too), read into a terminal emulator of 80 x 25 cells and drawn in
// the 8 x 16 font with the PC's text colours. Keys typed into the window
// while it shows go to the terminal, as a terminal's keyboard sends them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bgi::text {

constexpr int kWidth = 640;
constexpr int kHeight = 400;

// Moves standard input, output and error onto a new pseudo-terminal; false,
// with nothing changed, when none can be had.
bool start();
bool active();
// Puts the standard streams back and ends the terminal (at the program's end).
void stop();

// The terminal's slave side, for a child that takes it as its controlling
// terminal; nullptr while inactive.
const char* slave_path();
// The master side, readable when programs wrote something; -1 while inactive.
int master_fd();

// Reads what the programs wrote so far into the emulator.
void read_output();
// Bytes as if a program had written them (read_output's own step).
void feed(const char* bytes, std::size_t size);
// True when the cells or the cursor changed since the last render.
bool changed();
// Draws the cells into kWidth x kHeight ARGB pixels, `pitch` pixels a row.
void render(std::uint32_t* pixels, int pitch);

// A key typed into the window: a PC character code, or 0 and the extended code.
void type_key(int ch, int ext);
// A character typed (text input), as its Unicode value.
void type_char(unsigned long code);

}  // namespace bgi::text
