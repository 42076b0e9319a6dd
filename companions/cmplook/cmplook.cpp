// cmplook: the rows of a colour map, a cursor and the line that tells it.
#include "companions/cmplook/cmplook.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/bgi/bgi.hpp"
#include "platform/dos/names.hpp"
#include "toolkit/toolkit.hpp"
#include "viewer/viewer.hpp"

namespace cmplook {
namespace {

// Shows a colour map as a grid of swatches and lets the keys move a cursor over it. cmplook_main
// loads the file, checks its length, moves the bytes into a Look and then alternates draw and key
// until key returns false. Look holds all the state between keys, so each pass rebuilds the whole
// picture from its level and colour.
constexpr int kLevels = 32;
// 32 tables of 256 bytes come to 8192, and 128 more make 8320; those last 128 must be present but
// are not shown.
constexpr long kSize = kLevels * 256 + 128;
constexpr int kSwatchW = 2, kSwatchH = 12;
constexpr std::size_t kTextSize = 100;

// Nothing here checks an index: map must hold kSize bytes, level stay in 0..31 and colour in
// 0..255, so the furthest byte read is 31 * 256 + 255 = 8191.
struct Look {
    std::vector<std::uint8_t> map;
    std::string name;
    int level = 31;
    int colour = 0;
    int left = 0, top = 0;

    void draw_rows() const {
        for (int level = 0; level < kLevels; ++level)
            for (int c = 0; c < 256; ++c) {
                const int v = map[level * 256 + c];
                for (int y = 0; y < kSwatchH; ++y)
                    for (int x = 0; x < kSwatchW; ++x)
                        bgi::putpixel(left + c * kSwatchW + x, top + level * kSwatchH + y, v);
            }
    }

    // The cursor: ticks of colour 255 above its column and left of its row,
    // clear of the swatches.
    void cursor() const {
        bgi::setcolor(255);
        const int x = left + colour * kSwatchW, y = top + level * kSwatchH;
        for (int dx = 0; dx < kSwatchW; ++dx) bgi::line(x + dx, top - 6, x + dx, top - 2);
        // Two lines, at y + 5 and y + 6, mark the middle of a row 12 pixels high.
        bgi::line(left - 6, y + kSwatchH / 2 - 1, left - 2, y + kSwatchH / 2 - 1);
        bgi::line(left - 6, y + kSwatchH / 2, left - 2, y + kSwatchH / 2);
    }

    void draw() const {
        bgi::cleardevice();
        draw_rows();
        cursor();
        char text[kTextSize];
        bgi::setcolor(255);
        std::snprintf(text, sizeof text, "%s", name.c_str());
        bgi::outtextxy(4, 4, text);
        std::snprintf(text, sizeof text, "Level %d  Colour %d  takes %d", level, colour,
                      map[level * 256 + colour]);
        bgi::outtextxy(4, 13, text);
        bgi::present();
    }

    // False for Esc.
    bool key(int k) {
        switch (k) {
            case vk::Esc:
                return false;
            case vk::Left:
                // Adding 255 rather than taking 1 away keeps the remainder from going negative: 0
                // becomes 255, and 5 becomes 260 % 256 = 4.
                colour = (colour + 255) % 256;
                break;
            case vk::Right:
                colour = (colour + 1) % 256;
                break;
            case vk::Up:
                level = (level + kLevels - 1) % kLevels;
                break;
            case vk::Down:
                level = (level + 1) % kLevels;
                break;
            case vk::Home:
                colour = 0;
                break;
            case vk::End:
                colour = 255;
                break;
            case vk::PgUp:
                level = 0;
                break;
            case vk::PgDn:
                level = kLevels - 1;
                break;
            default:
                break;
        }
        return true;
    }
};

}  // namespace

int cmplook_main(int argc, const char* const* argv) {
    viewer::Viewed file;
    if (int code =
            viewer::start_viewer({"CMPLOOK", "CMPLOOK v 1.00 BRELK for Linux, colour map viewer",
                                  "Usage is  CMPLOOK cmpfile [palfile]"},
                                 true, argc, argv, file))
        return code;
    // Look indexes the map unchecked, so a wrong length has to end the run here.
    if (static_cast<long>(file.bytes.size()) != kSize)
        return viewer::report_damaged(
            file.name, "a colour map",
            "it is " + std::to_string(file.bytes.size()) + " bytes long, not 8320");
    texture::Palette palette;
    if (int code = viewer::start_with_palette(file.settings, palette)) return code;
    Look look{std::move(file.bytes), file.name};
    // At 640 x 480 left is (640 - 512) / 2 = 64 and top is (480 - 384) / 2 + 8 = 56; the extra 8
    // leaves room for the text lines and the ticks above the grid.
    look.left = (bgi::getmaxx() + 1 - 256 * kSwatchW) / 2;
    look.top = (bgi::getmaxy() + 1 - kLevels * kSwatchH) / 2 + 8;
    do look.draw();
    while (look.key(getVK()));
    viewer::end_graphics();
    return 0;
}

}  // namespace cmplook
