// What TEXLOOK and the suite's other viewers share: the settings of
// BRELK.INI ([TEXLOOK-BGI] then [DEFAULT-BGI], [TEXLOOK-PAL] then
// [DEFAULT-PAL]), the start of graphics, the palette, reading a file whole,
// and the messages and exit codes around them. `program` is the name the
// messages give (TEXLOOK, FRMLOOK...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "texture/pal.hpp"

namespace viewer {

// The exit codes every viewer shares with TEXLOOK.
constexpr int EXIT_NO_INI = 10;
constexpr int EXIT_USAGE = 20;
constexpr int EXIT_MISSING = 30;
// A viewer's file that cannot be read as what it shows.
constexpr int EXIT_DAMAGED = 50;
constexpr int EXIT_NO_MEMORY = 60;
constexpr int EXIT_SETTINGS = 70;

constexpr int kAbsentMode = 30000;

struct ViewSettings {
    std::string driver;
    int mode = kAbsentMode;
    std::string palette;  // the palette name, from the argument or the settings
};

// Reads the driver, the mode and (without a palette argument) the palette
// name. 0, or the exit code of a failure it reported.
int get_view_settings(const char* program, ViewSettings& s, bool palette_given);

// Starts graphics with the settings' driver and mode. 0, or EXIT_SETTINGS
// after the "Graphic Error" report and its key wait.
int start_graphics(const ViewSettings& s);

// Loads all 256 colour registers from the palette.
void load_palette(const texture::Palette& palette);

// "NAME doesn't exist!" and the key wait; returns EXIT_MISSING.
int report_missing(const std::string& name);

// The darkest and the brightest entries of the palette (the lowest index of
// equals), for showing transparent pixels as a checker.
void checker_colours(const texture::Palette& palette, int& dark, int& bright);

// A viewer of one file: its name in messages, banner and usage line.
struct ViewerText {
    const char* program;         // "FRMLOOK"
    const char* banner;          // the line after the two newlines
    const char* usage;           // "Usage is  FRMLOOK fmefile [palfile]"
    long max_bytes = 64L << 20;  // a larger file cannot be read
};
struct Viewed {
    std::string name;  // the file, as given (cut to the path buffer)
    ViewSettings settings;
    std::vector<std::uint8_t> bytes;
};
// The start TEXLOOK makes: the banner, the arguments (the file, and with
// palette_argument an optional palette), the file's existence, the settings
// and then the file's bytes. 0, or the exit code after its message.
int start_viewer(const ViewerText& text, bool palette_argument, int argc, const char* const* argv,
                 Viewed& out);
// "NAME is too large: over N MiB." and the key wait; returns EXIT_DAMAGED.
int report_too_large(const std::string& name, long max_bytes);
// "NAME is not WHAT: WHY." and the key wait; returns EXIT_DAMAGED.
int report_damaged(const std::string& name, const char* what, const std::string& why);
// Reads the settings' palette (a missing one is reported), starts graphics
// and loads the palette. 0, or the exit code after its message.
int start_with_palette(const ViewSettings& s, texture::Palette& palette);

// Back to text mode at a viewer's end.
void end_graphics();

}  // namespace viewer
