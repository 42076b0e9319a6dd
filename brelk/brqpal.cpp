// The palette display: 256 swatches of the current level's palette and the
// file's name cycling through the colours.
#include "brelk/brqpal.hpp"

#include "brelk/frame.hpp"
#include "platform/bgi/bgi.hpp"
#include "platform/dos/dos.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "platform/speaker/speaker.hpp"
#include "toolkit/toolkit.hpp"

unsigned char DACbuffer[768];

namespace {

// Milliseconds between two colours of the cycling name.
constexpr int kStepMs = 30;

}  // namespace

void show_palette_name(int colour) {
    bgi::setcolor(colour);
    bgi::outtextxy(20, bgi::getmaxy() - 10, fname_pal);
}

void show_palette() {
    using namespace bgi;
    const int k = getmaxy() / 16 - 1;
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            const int c = 16 * i + j;
            setcolor(c);
            setfillstyle(SOLID_FILL, c);
            rectangle(k * j, k * i, k * j + k - 4, k * i + k - 4);
            floodfill(k * j + 1, k * i + 1, c);
        }
    }
    int i = 0;
    for (;;) {
        show_palette_name(i);
        i = (i + 1) % 256;
        speaker::delay(kStepMs);
        // Lets the window show the screen and, with a key script that has
        // run out, ends the program rather than cycling for ever.
        keyboard::wait_for_key(0);
        if (VKhit()) break;
    }
    getVK();
}

void set_mode_pal() {
    bgi::cleardevice();
    // A missing or short file leaves the bytes it does not supply as they were.
    int handle = dos::open(fname_pal, dos::RDONLY | dos::BINARY);
    if (handle >= 0) {
        dos::read(handle, DACbuffer, sizeof DACbuffer);
        dos::close(handle);
    }
    bgi::set_dac_block(0, 256, DACbuffer);
    show_palette();
    // Closing and opening the screen brings back the driver's own colours.
    gr_shutdown();
    gr_startup();
}
