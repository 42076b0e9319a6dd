// What a command word names: the one lookup order of the interpreter.
//
// For a word W with an extension, only that name (and, for X.EXE and X.COM,
// the host program X, as the resolver finds it). For W without one, in each
// directory of the search order (the current directory, then BRELK's
// directory, the start directory holding the BRELK.INI read, when there is
// one, then PATH), the first of W.COM, W.EXE, W.BAT and W that is a regular
// file and can be run. A word with a directory in it is looked up in that
// directory only. Names compare without regard to case, an exact-case match
// first: each candidate is tried as written (the extension in W's case) and
// in upper case, one stat each, and a directory is listed only when none of
// them is there.
//
// What a found file is: a .BAT runs in the interpreter; a DOS program (first
// bytes "MZ", any extension, or a .COM that is neither ELF nor "#!") runs in
// DOSBox and needs no execute bit; any other file runs on the host when it
// has the execute bit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos::cmd {

enum class ProgramKind { batch, host, dos };

struct Program {
    std::string host;  // host path of the file
    ProgramKind kind = ProgramKind::host;
};

// The candidate names of a command word, in the order they are tried:
// W.COM, W.EXE, W.BAT and W for a word without an extension, else W alone.
std::vector<std::string> candidate_names(std::string_view word);

// What the file at a host path is, when it can be run at all.
std::optional<ProgramKind> program_kind(const std::string& host);

// The directories of PATH, in order (empty parts left out).
std::vector<std::string> path_directories();

// The program a command word names, following the lookup order.
std::optional<Program> find_program(std::string_view word);

}  // namespace dos::cmd
