// The sample's pictures: palettes and BM textures of every kind, drawn so
// that one sees what they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdemo {

using Bytes = std::vector<std::uint8_t>;

// The viewers' palette: the 16 standard colours, a grey ramp, then ramps of
// seven hues (32 shades each) from dark to light. `tint` shifts the hues, so
// that each level's palette looks its own.
Bytes make_palette(int tint);
// Palette index of shade 0..31 of hue 0..6 (red, orange, yellow, green,
// cyan, blue, magenta) and of grey 0..15.
std::uint8_t hue(int h, int shade);
std::uint8_t grey(int level);

// The files of textures.gob: name and bytes.
struct NamedFile {
    std::string name;
    Bytes bytes;
};
std::vector<NamedFile> make_textures();

// A light table of the level (32 shading levels of the 256 colours).
Bytes make_colormap(int tint);

}  // namespace mkdemo
