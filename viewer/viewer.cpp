// What the viewers share: their BRELK.INI settings, the start of graphics,
// the palette, whole-file reads and their messages and exit codes.
#include "viewer/viewer.hpp"

#include <cstdio>

#include "platform/bgi/bgi.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "toolkit/toolkit.hpp"

namespace viewer {
namespace {

constexpr const char* kIni = "BRELK.INI";
// The capacities of the settings' buffers, terminator included.
constexpr std::size_t kDriverSize = 10;
constexpr std::size_t kPaletteSize = 100;
constexpr std::size_t kPathSize = 127;

// A setting as a buffer of `size` bytes holds it, and one character more: a
// name that does not fit can then be told from one that does.
std::string read_string(const char* section, const char* key, std::size_t size) {
    char value[kPaletteSize + 1] = "";
    ReadIniString(section, key, "", value, static_cast<int>(size + 1), kIni);
    return value;
}

}  // namespace

int report_missing(const std::string& name) {
    std::printf("%s doesn't exist! \n", dos::printable(name).c_str());
    return press_any_key(EXIT_MISSING);
}

int get_view_settings(const char* program, ViewSettings& s, bool palette_given) {
    if (!fexists(kIni)) {
        std::printf("%s can't find BRELK.INI\n", program);
        std::printf("Please restore and reconfigure it.\n\n");
        return EXIT_NO_INI;
    }
    auto coherent = [&] { return !s.driver.empty() && s.mode != kAbsentMode; };
    // The driver is no file name: it is cut to its buffer.
    s.driver = read_string("TEXLOOK-BGI", ".BGI", kDriverSize).substr(0, kDriverSize - 1);
    s.mode = ReadIniInt("TEXLOOK-BGI", "MODE", kAbsentMode, kIni);
    if (!coherent()) {
        s.driver = read_string("DEFAULT-BGI", ".BGI", kDriverSize).substr(0, kDriverSize - 1);
        s.mode = ReadIniInt("DEFAULT-BGI", "MODE", kAbsentMode, kIni);
    }
    if (!coherent()) {
        std::printf("%s can't find coherent values for .BGI and MODE !\n", program);
        std::printf(
            "Please reconfigure the [DEFAULT-BGI] or [TEXLOOK-BGI] sections of BRELK.INI .\n\n");
        return EXIT_SETTINGS;
    }
    if (palette_given) return 0;
    s.palette = read_string("TEXLOOK-PAL", ".PAL", kPaletteSize);
    if (s.palette.empty()) s.palette = read_string("DEFAULT-PAL", ".PAL", kPaletteSize);
    if (s.palette.empty()) {
        std::printf("%s can't find coherent values for .PAL !\n", program);
        std::printf(
            "Please reconfigure the [DEFAULT-PAL] or [TEXLOOK-PAL] sections of BRELK.INI .\n\n");
        return EXIT_SETTINGS;
    }
    // Cut, the palette's name would name another file.
    if (!name_fits(s.palette, kPaletteSize - 1)) return EXIT_SETTINGS;
    // The name and its extension fit the path buffer, so nothing is cut.
    s.palette += ".pal";
    return 0;
}

int start_graphics(const ViewSettings& s) {
    int driver = bgi::installuserdriver(s.driver.c_str(), nullptr);
    int mode = s.mode;
    bgi::initgraph(&driver, &mode, nullptr);
    if (int error = bgi::graphresult(); error != bgi::grOk) {
        std::printf("\n\n\n\nGraphic Error : %d\n", error);
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", bgi::grapherrormsg(error));
        return press_any_key(EXIT_SETTINGS);
    }
    return 0;
}

void load_palette(const texture::Palette& palette) {
    const auto dac = texture::pal_bytes(palette);
    bgi::set_dac_block(0, texture::PAL_ENTRIES, dac.data());
}

void checker_colours(const texture::Palette& palette, int& dark, int& bright) {
    int lo = 1 << 30, hi = -1;
    dark = bright = 0;
    for (int i = 0; i < texture::PAL_ENTRIES; ++i) {
        const auto& e = palette[i];
        const int level = 3 * e.red + 6 * e.green + e.blue;  // weighted as the eye sees
        if (level < lo) lo = level, dark = i;
        if (level > hi) hi = level, bright = i;
    }
}

int start_viewer(const ViewerText& text, bool palette_argument, int argc, const char* const* argv,
                 Viewed& out) {
    std::printf("\n\n%s\n\n", text.banner);
    if (argc < 2 || argc > (palette_argument ? 3 : 2)) {
        std::printf("%s\n", text.usage);
        std::printf("See BRELK.INI for more settings.\n");
        return EXIT_USAGE;
    }
    out.name = std::string(argv[1]).substr(0, kPathSize - 1);
    if (!fexists(out.name.c_str())) return report_missing(out.name);
    if (argc == 3) out.settings.palette = argv[2];
    // A viewer without a palette reads none from the settings either.
    if (int code = get_view_settings(text.program, out.settings, argc == 3 || !palette_argument))
        return code;
    if (!dos::read_whole_file(out.name, out.bytes, text.max_bytes)) {
        // A file over the cap is there all the same: say so, not that it is missing.
        const int f = dos::open(out.name, dos::RDONLY | dos::BINARY);
        const long size = f >= 0 ? dos::filelength(f) : -1;
        if (f >= 0) dos::close(f);
        if (size > text.max_bytes) return report_too_large(out.name, text.max_bytes);
        return report_missing(out.name);
    }
    return 0;
}

int report_too_large(const std::string& name, long max_bytes) {
    std::printf("%s is too large: over %ld MiB.\n", dos::printable(name).c_str(), max_bytes >> 20);
    return press_any_key(EXIT_DAMAGED);
}

int report_damaged(const std::string& name, const char* what, const std::string& why) {
    std::printf("%s is not %s: %s.\n", dos::printable(name).c_str(), what, why.c_str());
    return press_any_key(EXIT_DAMAGED);
}

int start_with_palette(const ViewSettings& s, texture::Palette& palette) {
    if (!texture::read_pal_file(s.palette, palette)) return report_missing(s.palette);
    if (int code = start_graphics(s)) return code;
    bgi::cleardevice();
    load_palette(palette);
    return 0;
}

void end_graphics() {
    bgi::closegraph();
    bgi::restorecrtmode();
}

}  // namespace viewer
