// frmlook: one FME frame shown around its anchor, then its status lines.
#include "companions/frmlook/frmlook.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "companions/frmlook/cell_draw.hpp"
#include "platform/bgi/bgi.hpp"
#include "platform/dos/names.hpp"
#include "texlook/texlook.hpp"
#include "texlook/viewer.hpp"
#include "toolkit/toolkit.hpp"

namespace frmlook {
namespace {

// Room for one status line with its terminator; snprintf cuts a longer name to 79 characters.
constexpr std::size_t kTextSize = 80;

}  // namespace

int frmlook_main(int argc, const char* const* argv) {
    texlook::Viewed file;
    // A nonzero code is the exit code and ends the run here; zero means file holds the name, bytes
    // and settings used below.
    if (int code =
            texlook::start_viewer({"FRMLOOK", "FRMLOOK v 1.00 BRELK for Linux, FME frame viewer",
                                   "Usage is  FRMLOOK fmefile [palfile]"},
                                  true, argc, argv, file))
        return code;
    const std::string& name = file.name;
    sprite::Fme fme;
    // An empty string means the frame was read. This comes before start_with_palette, so a damaged
    // file ends the run without reaching it.
    if (std::string why = sprite::read_fme(file.bytes, fme); !why.empty())
        return texlook::report_damaged(name, "a frame", why);
    texture::Palette palette;
    if (int code = texlook::start_with_palette(file.settings, palette)) return code;
    Checker checker;
    texlook::checker_colours(palette, checker.dark, checker.bright);
    // Whole-number halves: a getmaxx of 319 puts the anchor at column 159.
    const long ax = bgi::getmaxx() / 2, ay = bgi::getmaxy() / 2;
    draw_cell(fme.cell, fme.frame, ax, ay, checker);

    // Esc at this first wait skips the cross, the text and the second wait, but still passes
    // through end_graphics.
    if (getVK() != vk::Esc) {
        draw_anchor(ax, ay);
        char text[kTextSize];
        std::snprintf(text, sizeof text, "%s", name.c_str());
        bgi::outtextxy(4, 4, text);
        std::snprintf(text, sizeof text, "W = %d  H = %d  X = %d  Y = %d  T = %s%s", fme.cell.width,
                      fme.cell.height, fme.frame.insert_x, fme.frame.insert_y,
                      fme.cell.compressed ? "Compressed" : "Plain",
                      fme.frame.flip ? ", Flipped" : "");
        bgi::outtextxy(4, 13, text);
        getVK();
    }
    texlook::end_graphics();
    return 0;
}

}  // namespace frmlook
