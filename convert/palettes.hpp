// Palettes in the formats image editors exchange, read from and written to
// bytes in memory: the game's PAL (768 bytes of 6-bit components), GIMP's
// .gpl text, JASC-PAL text (also named .pal, told from a PAL by its first
// line) and PNG pictures (a 16 x 16 grid of swatches, a palette picture, or
// any picture of at most 256 colours).
//
// Every reader takes the colours by position and keeps repeated ones; it
// refuses a damaged file with the reason and reads nothing outside its bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "texture/pal.hpp"

namespace convert {

using Rgb8 = std::array<std::uint8_t, 3>;

enum class PaletteKind { Pal, Gpl, Jasc, Png };

// The kind of a file by its first bytes, and by its name for a PAL: a file
// of none of the other kinds is a PAL when its name ends in .pal or it is
// 768 bytes long. False when it is of no kind.
bool palette_kind(std::string_view name, std::span<const std::uint8_t> bytes, PaletteKind& kind);

// Text palettes hold 1 to 256 colours of 8-bit components.
constexpr std::size_t kMaxTextPalette = 1L << 20;  // bytes of a text palette read
std::string read_gpl(std::span<const std::uint8_t> bytes, std::vector<Rgb8>& colours);
std::string read_jasc(std::span<const std::uint8_t> bytes, std::vector<Rgb8>& colours);
// A PNG: a square picture whose side is a multiple of 16 is a grid of 16 x
// 16 swatches, each read at its top left pixel (swatch i at column i % 16,
// row i / 16); else a palette picture gives its 256 table entries in order;
// else the colours in order of first appearance (rows from the top, each
// from the left), at most 256.
std::string read_palette_png(std::span<const std::uint8_t> bytes, std::vector<Rgb8>& colours);

// A PAL's 6-bit colours as 8 bits, each component times 4 as the suite's
// pictures show them; components above 63 as the suite's screen takes them,
// their low 6 bits (above63 tells whether there were any).
std::vector<Rgb8> to_8_bits(const texture::Palette& pal, bool& above63);
// 8-bit colours as a PAL, each component divided by 4; entries past the
// colours black.
texture::Palette to_6_bits(const std::vector<Rgb8>& colours);

std::vector<std::uint8_t> write_gpl(const std::vector<Rgb8>& colours, std::string_view name);
std::vector<std::uint8_t> write_jasc(const std::vector<Rgb8>& colours);
// A 256 x 256 palette PNG: 16 x 16 swatches of 16 pixels, swatch i of index i.
std::vector<std::uint8_t> write_palette_png(const std::vector<Rgb8>& colours);

}  // namespace convert
