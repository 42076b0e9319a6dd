// The screen's storage and its DAC.
#include "platform/bgi/screen.hpp"

#include <algorithm>

#include "platform/bgi/bgi.hpp"

namespace bgi {
namespace detail {
namespace {

// The standard EGA/VGA colours 0 to 15, as 6-bit levels.
constexpr std::uint8_t kEga[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// The rest of the default DAC is our own: a grey ramp at 16 to 31, a
// 6 x 6 x 6 colour cube at 32 to 247 and light greys at 248 to 255.
void default_dac(std::uint8_t dac[256][3]) {
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k) dac[i][k] = kEga[i][k];
    constexpr std::uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) dac[16 + i][0] = dac[16 + i][1] = dac[16 + i][2] = grey[i];
    constexpr std::uint8_t level[6] = {0, 12, 25, 38, 51, 63};
    // i is read as a three-digit number in base 6, red first: i = 100 has the digits 2, 4, 4, so
    // entry 132 gets the levels 25, 51, 51.
    for (int i = 0; i < 216; ++i) {
        dac[32 + i][0] = level[i / 36];
        dac[32 + i][1] = level[(i / 6) % 6];
        dac[32 + i][2] = level[i % 6];
    }
    for (int i = 0; i < 8; ++i)
        dac[248 + i][0] = dac[248 + i][1] = dac[248 + i][2] = static_cast<std::uint8_t>(36 + 3 * i);
}

}  // namespace

void open_screen(int width, int height) {
    auto& s = screen();
    // A fresh Screen also resets the colours, position and write mode of the last one, which
    // close_screen leaves in place.
    s = Screen{};
    s.width = width;
    s.height = height;
    s.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    default_dac(s.dac);
    s.on = true;
}

void close_screen() {
    auto& s = screen();
    s.on = false;
    s.pixels.clear();
    s.pixels.shrink_to_fit();
}

// The two top bits are repeated at the bottom so that the full 8-bit range is reached: 63 gives
// 252 | 3 = 255, and 42 gives 168 | 2 = 170.
std::uint8_t expand6(std::uint8_t v) {
    v &= 0x3F;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

}  // namespace detail

// Entries past 255 are dropped, and a level keeps just its low six bits, so 64 becomes 0, not 63.
// Colours set before open_screen are lost, as it loads the default DAC.
void set_dac_block(int first, int count, const std::uint8_t* rgb) {
    if (rgb == nullptr || first < 0 || count <= 0) return;
    auto& s = detail::screen();
    for (int i = 0; i < count && first + i < 256; ++i)
        for (int k = 0; k < 3; ++k) s.dac[first + i][k] = rgb[3 * i + k] & 0x3F;
    detail::drawn();
}

// rgb needs room for 3 * count bytes; entries past 255 leave their part of it untouched.
void get_dac_block(int first, int count, std::uint8_t* rgb) {
    if (rgb == nullptr || first < 0 || count <= 0) return;
    auto& s = detail::screen();
    for (int i = 0; i < count && first + i < 256; ++i)
        for (int k = 0; k < 3; ++k) rgb[3 * i + k] = s.dac[first + i][k];
}

// The pointer holds only until the next open_screen or close_screen, which replace or clear the
// pixels.
const std::uint8_t* framebuffer() {
    auto& s = detail::screen();
    return s.on ? s.pixels.data() : nullptr;
}

bool graphics_on() {
    return detail::screen().on;
}

}  // namespace bgi
