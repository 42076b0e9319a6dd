// The data the measurements work on, made fresh in a temporary directory:
// GOB archives, a BRELK directory with a small game installation, PAL
// palettes, 8-bit BMP pictures and BM textures. Contents come from a
// seeded generator, so every run of the table works on the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

struct EntrySpec {
    std::string name;  // 8.3, upper case
    std::uint32_t size;
    unsigned seed;
};

// Writes a GOB archive (header, the entries' data in order, the directory)
// without holding an entry in memory. Returns each entry's data offset.
std::vector<std::uint32_t> write_gob(const fs::path& path, const std::vector<EntrySpec>& entries);

// n entries with distinct 8.3 names and sizes from min_size to max_size.
std::vector<EntrySpec> many_entries(int n, std::uint32_t min_size, std::uint32_t max_size);

// A PAL palette: 256 entries of 6-bit red, green, blue.
std::vector<std::uint8_t> make_palette(unsigned seed);
void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes);
void write_text(const fs::path& path, const std::string& text);

// An 8-bit bottom-up BMP with its own 256-entry colour table and varied pixels.
void write_bmp8(const fs::path& path, int width, int height, unsigned seed);
// A 24-bit bottom-up BMP that looks like a photograph: smooth waves of
// colour with a little grain, some hundred thousand distinct colours a
// megapixel.
void write_photo_bmp(const fs::path& path, int width, int height, unsigned seed);
// A 24-bit BMP of 16 x 16 pixels showing each palette colour once (6-bit
// levels times 4): the colours that convert -remap maps onto.
void write_palette_bmp(const fs::path& path, const std::vector<std::uint8_t>& palette);
// A simple uncompressed BM of width x height pixels.
void write_bm(const fs::path& path, int width, int height, unsigned seed);

// A BRELK directory below root as BRELK's tests lay it out:
//   root/brelk     BRELK.INI, the working directories, brqdata\gobs.brq and
//                  links to brelk, arclist, pullfile and arcbuild in bin
//   root/c/DARK    the installation, C:\DARK, with the four archives; dark.gob
//                  holds dark_entries, the others one small entry each
void make_install(const fs::path& root, const fs::path& bin,
                  const std::vector<EntrySpec>& dark_entries);

}  // namespace bench
