// A small DOS program for tests, made as bytes: it stores its command tail
// (the bytes at offset 81h of its PSP, their count at 80h) in TAIL.TXT in
// the current directory and, when TESTLEVL.GOB opens there, makes
// GOBSEEN.TXT; then it ends with exit code 0. As a .COM image or as an .EXE
// with an MZ header.
#pragma once

#include <cstdint>
#include <vector>

namespace test {

std::vector<std::uint8_t> tail_program_com();
std::vector<std::uint8_t> tail_program_exe();

}  // namespace test
