// frmlook: one FME frame shown around its anchor, then its status lines.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/bgi/bgi.hpp"
#include "platform/dos/names.hpp"
#include "toolkit/toolkit.hpp"
#include "viewer/cell_draw.hpp"
#include "viewer/viewer.hpp"

namespace frmlook {
namespace {

// Shows one frame in two steps, each ended by a key. The file is decoded first, so a damaged one
// is reported before the palette and drawing are set up. The cell is then drawn alone; Esc leaves
// at once, while another key adds the anchor mark and two status lines over the picture and waits
// once more.
constexpr std::size_t kTextSize = 80;

}  // namespace

int frmlook_main(int argc, const char* const* argv) {
    viewer::Viewed file;
    if (int code =
            viewer::start_viewer({"FRMLOOK", "FRMLOOK v 1.00 BRELK for Linux, FME frame viewer",
                                  "Usage is  FRMLOOK fmefile [palfile]"},
                                 true, argc, argv, file))
        return code;
    const std::string& name = file.name;
    sprite::Fme fme;
    // An empty string means the frame was read; other text is the reason handed on to the report.
    if (std::string why = sprite::read_fme(file.bytes, fme); !why.empty())
        return viewer::report_damaged(name, "a frame", why);
    texture::Palette palette;
    if (int code = viewer::start_with_palette(file.settings, palette)) return code;
    viewer::Checker checker;
    viewer::checker_colours(palette, checker.dark, checker.bright);
    // The frame's insertion point goes to the middle of the screen, and draw_anchor later takes
    // the same ax and ay so that the mark falls on it.
    const long ax = bgi::getmaxx() / 2, ay = bgi::getmaxy() / 2;
    viewer::draw_cell(fme.cell, fme.frame, ax, ay, checker);

    if (getVK() != vk::Esc) {
        viewer::draw_anchor(ax, ay);
        char text[kTextSize];
        // A name longer than 79 characters is cut to fit the buffer.
        std::snprintf(text, sizeof text, "%s", name.c_str());
        bgi::outtextxy(4, 4, text);
        std::snprintf(text, sizeof text, "W = %d  H = %d  X = %d  Y = %d  T = %s%s", fme.cell.width,
                      fme.cell.height, fme.frame.insert_x, fme.frame.insert_y,
                      fme.cell.compressed ? "Compressed" : "Plain",
                      fme.frame.flip ? ", Flipped" : "");
        bgi::outtextxy(4, 13, text);
        getVK();
    }
    viewer::end_graphics();
    return 0;
}

}  // namespace frmlook
