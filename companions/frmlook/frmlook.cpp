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

constexpr std::size_t kPathSize = 127;
constexpr std::size_t kTextSize = 80;

}  // namespace

int frmlook_main(int argc, const char* const* argv) {
    std::printf("\n\nFRMLOOK v 1.00 BRELK for Linux, FME frame viewer\n\n");
    if (argc < 2 || argc > 3) {
        std::printf("Usage is  FRMLOOK fmefile [palfile]\n");
        std::printf("See BRELK.INI for more settings.\n");
        return texlook::EXIT_USAGE;
    }
    const std::string name = std::string(argv[1]).substr(0, kPathSize - 1);
    if (!fexists(name.c_str())) return texlook::report_missing(name);
    texlook::ViewSettings settings;
    const bool palette_given = argc == 3;
    if (palette_given) settings.palette = argv[2];
    if (int code = texlook::get_view_settings("FRMLOOK", settings, palette_given)) return code;

    std::vector<std::uint8_t> bytes;
    sprite::Fme fme;
    std::string why =
        texlook::read_whole_file(name, bytes) ? sprite::read_fme(bytes, fme) : "it cannot be read";
    if (!why.empty()) {
        std::printf("%s is not a frame: %s.\n", dos::printable(name).c_str(), why.c_str());
        return press_any_key(EXIT_DAMAGED);
    }
    texture::Palette palette;
    if (!texture::read_pal_file(settings.palette, palette))
        return texlook::report_missing(settings.palette);
    if (int code = texlook::start_graphics(settings)) return code;
    bgi::cleardevice();
    texlook::load_palette(palette);
    Checker checker;
    texlook::checker_colours(palette, checker.dark, checker.bright);
    const long ax = bgi::getmaxx() / 2, ay = bgi::getmaxy() / 2;
    draw_cell(fme.cell, fme.frame, ax, ay, checker);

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
