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

namespace texlook {
namespace {

constexpr const char* kIni = "BRELK.INI";
constexpr int kAbsentMode = 30000;
// The capacities of TEXLOOK's buffers, terminator included.
constexpr std::size_t kDriverSize = 10;
constexpr std::size_t kPaletteSize = 100;
constexpr std::size_t kPathSize = 127;
constexpr std::size_t kTextSize = 80;

struct Settings {
    std::string driver;
    int mode = kAbsentMode;
    std::string palette;  // the palette name, from the argument or the settings
};

// A copy cut to fit a buffer of `size` bytes.
std::string cut(const std::string& s, std::size_t size) {
    return s.substr(0, size - 1);
}

int report_missing(const std::string& name) {
    std::printf("%s doesn't exist! \n", dos::printable(name).c_str());
    return press_any_key(EXIT_MISSING);
}

std::string read_string(const char* section, const char* key, std::size_t size) {
    char value[kPaletteSize] = "";
    ReadIniString(section, key, "", value, static_cast<int>(size), kIni);
    return value;
}

// Reads the driver, the mode and (without a palette argument) the palette
// name. 0, or the exit code of a failure it reported.
int get_view_settings(Settings& s, bool palette_given) {
    if (!fexists(kIni)) {
        std::printf("TEXLOOK can't find BRELK.INI\n");
        std::printf("Please restore and reconfigure it.\n\n");
        return EXIT_NO_INI;
    }
    auto coherent = [&] { return !s.driver.empty() && s.mode != kAbsentMode; };
    s.driver = read_string("TEXLOOK-BGI", ".BGI", kDriverSize);
    s.mode = ReadIniInt("TEXLOOK-BGI", "MODE", kAbsentMode, kIni);
    if (!coherent()) {
        s.driver = read_string("DEFAULT-BGI", ".BGI", kDriverSize);
        s.mode = ReadIniInt("DEFAULT-BGI", "MODE", kAbsentMode, kIni);
    }
    if (!coherent()) {
        std::printf("TEXLOOK can't find coherent values for .BGI and MODE !\n");
        std::printf(
            "Please reconfigure the [DEFAULT-BGI] or [TEXLOOK-BGI] sections of BRELK.INI .\n\n");
        return EXIT_SETTINGS;
    }
    if (palette_given) return 0;
    s.palette = read_string("TEXLOOK-PAL", ".PAL", kPaletteSize);
    if (s.palette.empty()) s.palette = read_string("DEFAULT-PAL", ".PAL", kPaletteSize);
    if (s.palette.empty()) {
        std::printf("TEXLOOK can't find coherent values for .PAL !\n");
        std::printf(
            "Please reconfigure the [DEFAULT-PAL] or [TEXLOOK-PAL] sections of BRELK.INI .\n\n");
        return EXIT_SETTINGS;
    }
    // The name and its extension fit the path buffer, so nothing is cut.
    s.palette += ".pal";
    return 0;
}

}  // namespace

int texlook_main(int argc, const char* const* argv) {
    std::printf("\n\nTEXLOOK v 3.04 BRELK for Linux, BM texture viewer\n\n");
    if (argc < 2 || argc > 3) {
        std::printf("Usage is  TEXLOOK bmfile [palfile]\n");
        std::printf("See BRELK.INI for more settings.\n");
        return EXIT_USAGE;
    }
    const std::string bm_name = cut(argv[1], kPathSize);
    std::string path = bm_name;
    if (!fexists(path.c_str())) return report_missing(path);

    Settings settings;
    const bool palette_given = argc == 3;
    if (palette_given) settings.palette = cut(argv[2], kPaletteSize);
    if (int code = get_view_settings(settings, palette_given)) return code;

    auto bm_buffer = texture::allocate_buffer(texture::BM_BUFFER_SIZE);
    if (!bm_buffer) {
        std::printf("Cannot allocate 140000 bytes buffer for image data. Aborting...\n");
        return press_any_key(EXIT_NO_MEMORY);
    }

    path = settings.palette;
    // A directory is no palette: DOS would not open it either.
    const int pal = dos::is_directory(path) ? -1 : dos::open(path, dos::RDONLY | dos::BINARY);
    if (pal < 0) return report_missing(path);

    int driver = bgi::installuserdriver(settings.driver.c_str(), nullptr);
    int mode = settings.mode;
    bgi::initgraph(&driver, &mode, nullptr);
    if (int error = bgi::graphresult(); error != bgi::grOk) {
        dos::close(pal);
        std::printf("\n\n\n\nGraphic Error : %d\n", error);
        return press_any_key(EXIT_SETTINGS);
    }

    bgi::cleardevice();
    texture::Palette palette;
    texture::read_pal(pal, palette);
    dos::close(pal);
    const auto dac = texture::pal_bytes(palette);
    bgi::set_dac_block(0, texture::PAL_ENTRIES, dac.data());

    std::fill_n(bm_buffer.get(), texture::BM_BUFFER_SIZE, std::uint8_t{0});
    path = bm_name;
    const int bm = dos::open(path, dos::RDONLY | dos::BINARY);
    texture::BM_HEADER header = texture::read_bm_header(bm);
    const char* type = draw_texture(bm, header, bm_buffer.get());
    if (bm >= 0) dos::close(bm);

    if (getVK() != vk::Esc) {
        char text[kTextSize];
        std::snprintf(text, sizeof text, "%s", path.c_str());
        bgi::outtextxy(4, 4, text);
        std::snprintf(text, sizeof text, "W = %d  H = %d  T = %s", header.WIDTH, header.HEIGHT,
                      type);
        bgi::outtextxy(4, 13, text);
        getVK();
    }
    bgi::closegraph();
    bgi::restorecrtmode();
    bm_buffer.reset();
    return 0;
}

}  // namespace texlook
