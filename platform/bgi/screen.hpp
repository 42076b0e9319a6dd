// The screen behind the BGI operations: framebuffer, DAC and drawing state.
// One instance per process; it exists between initgraph and closegraph.
#pragma once

#include <cstdint>
#include <vector>

namespace bgi::detail {

struct Screen {
    bool on = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height, row by row
    std::uint8_t dac[256][3] = {};     // 6-bit red, green, blue
    int color = 255;
    int bkcolor = 0;
    int fill_pattern = 1;  // SOLID_FILL
    int fill_color = 255;
    int write_mode = 0;  // COPY_PUT
    int cp_x = 0;
    int cp_y = 0;
};

// Never destroyed: the clean exit may end graphics after the program's
// static objects are gone (a return from main with graphics on). Inline, as
// every pixel drawn asks for it.
inline Screen& screen() {
    static Screen* const s = new Screen;
    return *s;
}
// Allocates a cleared width x height screen with the default DAC and the
// BGI's default drawing state.
void open_screen(int width, int height);
void close_screen();
// Every drawing call and DAC change ends with this: in the window, the
// screen is shown at once when the last frame is a 60th of a second old,
// else at the next key wait, delay or command.
void drawn();
// The DAC's colours as 8-bit components (6-bit value spread over 8 bits).
std::uint8_t expand6(std::uint8_t v);

}  // namespace bgi::detail
