// TEXLOOK's run: arguments, settings, the palette, graphics, and the waits.
#include "texlook/texlook.hpp"

#include <cstdio>
#include <string>

#include "platform/bgi/bgi.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "texlook/draw.hpp"
#include "texture/bm.hpp"
#include "texture/pal.hpp"
#include "toolkit/toolkit.hpp"
#include "viewer/viewer.hpp"

namespace texlook {
namespace {

// The capacities of TEXLOOK's buffers, terminator included.
constexpr std::size_t kPaletteSize = 100;
constexpr std::size_t kPathSize = 127;
constexpr std::size_t kTextSize = 80;

}  // namespace

int texlook_main(int argc, const char* const* argv) {
    std::printf("\n\nTEXLOOK v 3.04 BRELK for Linux, BM texture viewer\n\n");
    if (argc < 2 || argc > 3) {
        std::printf("Usage is  TEXLOOK bmfile [palfile]\n");
        std::printf("See BRELK.INI for more settings.\n");
        return EXIT_USAGE;
    }
    // A name longer than its buffer is refused: cut, it would name another file.
    if (!name_fits(argv[1], kPathSize - 1) || (argc == 3 && !name_fits(argv[2], kPaletteSize - 1)))
        return EXIT_USAGE;
    const std::string bm_name = argv[1];
    // path names the BM here, the palette further down, and the BM again once the palette is
    // loaded, so that the status line shows the BM's name.
    std::string path = bm_name;
    if (!dos::is_regular_file(path)) return viewer::report_missing(path);

    viewer::ViewSettings settings;
    const bool palette_given = argc == 3;
    // The name goes in before get_view_settings runs, and palette_given tells it that the command
    // line has already chosen a palette.
    if (palette_given) settings.palette = argv[2];
    if (int code = viewer::get_view_settings("TEXLOOK", settings, palette_given)) return code;

    auto bm_buffer = texture::allocate_buffer(texture::BM_BUFFER_SIZE);
    if (!bm_buffer) {
        std::printf("Cannot allocate 140000 bytes buffer for image data. Aborting...\n");
        return press_any_key(EXIT_NO_MEMORY);
    }

    path = settings.palette;
    // Opened before graphics start, so that a missing palette ends the run with no graphics to
    // shut down.
    const int pal = dos::open(path, dos::RDONLY | dos::BINARY);
    if (pal < 0) return viewer::report_missing(path);

    // A failure returns from here, so the palette's handle has to be closed on this path too.
    if (int code = viewer::start_graphics(settings)) {
        dos::close(pal);
        return code;
    }

    bgi::cleardevice();
    texture::Palette palette;
    texture::read_pal(pal, palette);
    dos::close(pal);
    viewer::load_palette(palette);

    // draw_texture relies on a buffer of zeros: pixels that a short file lacks are drawn from what
    // the buffer already holds.
    std::fill_n(bm_buffer.get(), texture::BM_BUFFER_SIZE, std::uint8_t{0});
    path = bm_name;
    const int bm = dos::open(path, dos::RDONLY | dos::BINARY);
    texture::BM_HEADER header = texture::read_bm_header(bm);
    const char* type = draw_texture(bm, header, bm_buffer.get());
    if (bm >= 0) dos::close(bm);

    if (getVK() != vk::Esc) {
        char text[kTextSize];
        // A path can be longer than the text buffer: of 100 characters snprintf keeps the first 79
        // and ends them with a zero.
        std::snprintf(text, sizeof text, "%s", path.c_str());
        bgi::outtextxy(4, 4, text);
        // For a multiple BM these are the sizes of its last cell, since draw_texture leaves them
        // in header.
        std::snprintf(text, sizeof text, "W = %d  H = %d  T = %s", header.WIDTH, header.HEIGHT,
                      type);
        bgi::outtextxy(4, 13, text);
        getVK();
    }
    viewer::end_graphics();
    bm_buffer.reset();
    return 0;
}

}  // namespace texlook
