// Reading PNG pictures in tests: the screenshots of the suite (indexed, with
// the DAC's colours as the palette) and pictures of the X display (RGB).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test {

using Rgb = std::array<std::uint8_t, 3>;

struct Image {
    int width = 0;
    int height = 0;
    bool indexed = false;             // true: index and palette are filled
    std::vector<std::uint8_t> index;  // width * height colour numbers
    std::vector<Rgb> palette;         // 256 entries for the suite's screenshots
    std::vector<Rgb> rgb;             // width * height colours, always filled

    // The colour number at (x, y); 0 outside or for an RGB picture.
    int at(int x, int y) const;
    // The colour at (x, y); black outside.
    Rgb colour(int x, int y) const;
};

// Reads a PNG of any colour type (expanded to 8-bit RGB, palettes kept).
std::optional<Image> read_png(const std::filesystem::path& path);

// A chunk of a PNG file: its type, and where its length field and its data
// stand in the file.
struct PngChunk {
    std::string type;
    std::size_t at = 0;      // the length field; the type follows, then the data
    std::size_t length = 0;  // of the data
};
// The chunks of a PNG file's bytes in order, up to the first that runs past
// the end.
std::vector<PngChunk> png_chunks(const std::vector<std::uint8_t>& png);

// The files of dir named NNNN-*.png, sorted by name.
std::vector<std::filesystem::path> screenshots(const std::filesystem::path& dir);

}  // namespace test
