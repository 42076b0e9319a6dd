// The benchmark fixtures: archives, installations, palettes, pictures and
// textures written from a seeded generator.
#include "bench/fixtures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace bench {
namespace {

// xorshift32: quick, and different for every seed.
struct Noise {
    std::uint32_t x;
    // The multiplier is odd, so the product modulo 2^32 differs for different seeds, and the
    // exclusive or keeps them apart. Seed 0 starts from the first constant itself.
    explicit Noise(unsigned seed) : x(2463534242u ^ (seed * 2654435761u)) {
        // Zero is a fixed point of the three shifts: a generator started there would return 0 for
        // ever.
        if (x == 0) x = 1;
    }
    std::uint32_t next() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
};

// Low byte first; bits above the sixteenth are dropped. The caller has sized b, as nothing is
// appended here.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Truncates an existing file. The throw comes before anything is written, so callers need no check
// of their own until the end.
std::ofstream open_out(const fs::path& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return out;
}

// A bottom-up BMP of offset + data bytes, its file header and 40-byte info
// header filled in, the pixel data of `data` bytes at offset.
std::vector<std::uint8_t> bmp_bytes(int width, int height, int bits, std::uint32_t offset,
                                    std::uint32_t data) {
    // The vector starts zeroed, so header fields not set below stay 0, among them the compression,
    // where 0 means plain pixels.
    std::vector<std::uint8_t> b(offset + data);
    b[0] = 'B', b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, offset);
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(width));
    // A positive height is what tells readers that the bottom row comes first.
    put32(b, 22, static_cast<std::uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, static_cast<std::uint32_t>(bits));
    put32(b, 34, data);
    return b;
}

void check(std::ofstream& out, const fs::path& path) {
    // Small writes may still sit in the stream's buffer. Flushing here brings a full disk to
    // light, where the destructor would drop the error silently.
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// The header names the directory's position, yet the directory comes last. So the sizes are summed
// first, the data is streamed in chunks while the offsets are collected, and the directory is
// written from them.
std::vector<std::uint32_t> write_gob(const fs::path& path, const std::vector<EntrySpec>& entries) {
    std::ofstream out = open_out(path);
    std::vector<std::uint8_t> header(8);
    header[0] = 'G', header[1] = 'O', header[2] = 'B', header[3] = 0x0A;
    // Summed in 64 bits, so the total cannot wrap round before the check below.
    std::uint64_t at = 8;
    for (const auto& e : entries) at += e.size;
    // Keeps the directory's position, and with it each entry's offset, within a positive signed
    // 32-bit number. One entry of 1 GiB gives 1073741832 and passes.
    if (at > 0x7fffffff) throw std::runtime_error("archive too large");
    put32(header, 4, static_cast<std::uint32_t>(at));
    out.write(reinterpret_cast<const char*>(header.data()), 8);

    std::vector<std::uint32_t> offsets;
    std::vector<std::uint8_t> chunk(1 << 20);
    std::uint32_t pos = 8;
    for (const auto& e : entries) {
        // An empty entry writes no data, so it shares its offset with the entry after it.
        offsets.push_back(pos);
        // A generator per entry makes its bytes depend on its seed and size alone, not on its
        // neighbours.
        Noise noise(e.seed);
        for (std::uint32_t left = e.size; left > 0;) {
            std::uint32_t n =
                std::min<std::uint32_t>(left, static_cast<std::uint32_t>(chunk.size()));
            for (std::uint32_t i = 0; i < n; ++i)
                chunk[i] = static_cast<std::uint8_t>(noise.next());
            out.write(reinterpret_cast<const char*>(chunk.data()), n);
            left -= n;
        }
        pos += e.size;
    }
    std::vector<std::uint8_t> index(4 + 21 * entries.size());
    put32(index, 0, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t p = 4 + 21 * i;
        put32(index, p, offsets[i]);
        put32(index, p + 4, entries[i].size);
        const std::string& name = entries[i].name;
        // At most 12 characters go into the 13-byte field of the zeroed index, so a terminator
        // always remains; a longer name is cut.
        std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 12), index.begin() + p + 8);
    }
    out.write(reinterpret_cast<const char*>(index.data()),
              static_cast<std::streamsize>(index.size()));
    check(out, path);
    return offsets;
}

// The sizes come from one fixed seed and the names from the index, so a shorter list is the
// beginning of a longer one with the same bounds. max_size must not be below min_size. Index 9
// gives F00009.WAX with seed 10; index 100000 grows to F100000.BM, still within 8.3.
std::vector<EntrySpec> many_entries(int n, std::uint32_t min_size, std::uint32_t max_size) {
    static const char* const kExt[] = {"BM", "WAX", "FME", "VOC", "LEV", "INF", "O", "PAL"};
    std::vector<EntrySpec> out;
    Noise noise(4000);
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%05d.%s", i, kExt[i % 8]);
        // Both bounds can occur: for 64 and 4096 the remainder runs from 0 to 4032.
        std::uint32_t size = min_size + noise.next() % (max_size - min_size + 1);
        out.push_back({name, size, static_cast<unsigned>(i + 1)});
    }
    return out;
}

std::vector<std::uint8_t> make_palette(unsigned seed) {
    std::vector<std::uint8_t> pal(768);
    Noise noise(seed);
    // The remainder keeps a component within 6 bits, which write_palette_bmp relies on when it
    // multiplies by 4.
    for (auto& c : pal) c = static_cast<std::uint8_t>(noise.next() % 64);
    return pal;
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out = open_out(path);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    check(out, path);
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out = open_out(path);
    out << text;
    check(out, path);
}

// The pixel at x 20, y 40 lies in band 20/8 + 40/16 = 4, so its index is 28 plus noise of 0 to 4.
// Larger sums wrap round at 256 in the cast to a byte.
void write_bmp8(const fs::path& path, int width, int height, unsigned seed) {
    // BMP rows end on a multiple of 4 bytes: width 5 needs 3 more, and the outer remainder turns
    // the 4 of a width like 256 into 0.
    int pad = (4 - width % 4) % 4;
    std::uint32_t data = static_cast<std::uint32_t>((width + pad) * height);
    // The pixels start after the 54 header bytes and 256 colours of 4 bytes, 54 + 1024 = 1078.
    std::vector<std::uint8_t> b = bmp_bytes(width, height, 8, 1078, data);
    put32(b, 46, 256);
    Noise noise(seed);
    // Three of the four bytes are filled; the fourth is reserved and stays 0.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) b[54 + 4 * i + c] = static_cast<std::uint8_t>(noise.next());
    // Bands of a few colours with some noise: a picture more than a static.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b[1078 + static_cast<std::size_t>(y) * (width + pad) + x] =
                static_cast<std::uint8_t>((x / 8 + y / 16) * 7 + noise.next() % 5);
    write_file(path, b);
}

void write_photo_bmp(const fs::path& path, int width, int height, unsigned seed) {
    // Rounds the row up to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t data = static_cast<std::uint32_t>(stride * height);
    std::vector<std::uint8_t> b = bmp_bytes(width, height, 24, 54, data);
    Noise noise(seed);
    // Steps of 1/10000 from 0 up to 0.9999, never 1. It draws from the same generator as the
    // grain, so the order of the calls is part of the picture.
    auto unit = [&] { return (noise.next() % 10000) / 10000.0; };
    // Per component four waves: frequencies across and down, phase, height.
    double waves[3][4][4];
    for (auto& component : waves)
        for (auto& w : component)
            w[0] = 0.002 + 0.028 * unit(), w[1] = 0.002 + 0.028 * unit(), w[2] = 6.28 * unit(),
            w[3] = 20 + 40 * unit();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // The waves swing around the middle level. Four of them, up to 60 high each, can
                // leave the byte range, hence the clamp before the cast.
                double v = 128;
                // The frequencies are radians per pixel, 0.002 to 0.03, so a wave is some 200 to
                // 3000 pixels long.
                for (const auto& w : waves[c]) v += std::sin(x * w[0] + y * w[1] + w[2]) * w[3];
                // Grain of about 6 levels either way.
                v += static_cast<int>(noise.next() % 13) - 6;
                // BMP stores blue, green, red; 2 - c puts component 0, the red, last.
                b[54 + static_cast<std::size_t>(y) * stride + 3 * x + (2 - c)] =
                    static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            }
    write_file(path, b);
}

// The palette must hold 768 bytes. Colour 0 lands at the lower left, since the file's first row is
// the bottom one.
void write_palette_bmp(const fs::path& path, const std::vector<std::uint8_t>& palette) {
    const int w = 16, h = 16;
    std::uint32_t data = static_cast<std::uint32_t>(w * 3 * h);  // rows of 48 bytes need no pad
    std::vector<std::uint8_t> b = bmp_bytes(w, h, 24, 54, data);
    for (int i = 0; i < 256; ++i) {
        std::size_t p = 54 + 3 * static_cast<std::size_t>(i);
        // The palette is in red, green, blue order and the BMP the other way round. Level 63
        // becomes 252, so the product always fits a byte.
        b[p] = static_cast<std::uint8_t>(palette[3 * i + 2] * 4);
        b[p + 1] = static_cast<std::uint8_t>(palette[3 * i + 1] * 4);
        b[p + 2] = static_cast<std::uint8_t>(palette[3 * i] * 4);
    }
    write_file(path, b);
}

// Width and height must fit in 16 bits, as put16 cuts them. The pixel value moves on every 97
// bytes and noise flips its two low bits: at byte 970 it is 10 with those bits changed, 8 to 11.
void write_bm(const fs::path& path, int width, int height, unsigned seed) {
    std::uint32_t data = static_cast<std::uint32_t>(width * height);
    std::vector<std::uint8_t> b(32 + data);
    b[0] = 'B', b[1] = 'M', b[2] = ' ', b[3] = 0x1E;
    put16(b, 4, static_cast<std::uint32_t>(width));
    put16(b, 6, static_cast<std::uint32_t>(height));
    put16(b, 8, static_cast<std::uint32_t>(width));
    put16(b, 10, static_cast<std::uint32_t>(height));
    put32(b, 16, data);
    Noise noise(seed);
    for (std::uint32_t i = 0; i < data; ++i)
        b[32 + i] = static_cast<std::uint8_t>((i / 97) ^ (noise.next() & 3));
    write_file(path, b);
}

// root should be fresh, because create_symlink throws when a link is already there. bin should be
// absolute, as a relative link target would be looked up from the brelk directory.
void make_install(const fs::path& root, const fs::path& bin,
                  const std::vector<EntrySpec>& dark_entries) {
    fs::path brelk = root / "brelk";
    fs::path game = root / "c" / "DARK";
    fs::create_directories(brelk);
    fs::create_directories(game);
    for (const char* dir : {"temp", "dark", "textures", "sprites", "sounds", "gobdata", "brqdata"})
        fs::create_directory(brelk / dir);
    write_text(brelk / "brqdata" / "gobs.brq",
               "DARK     the levels and texts\r\nTEXTURES the textures\r\n"
               "SPRITES  frames and sprites\r\nSOUNDS   sounds\r\n");
    // Seen from brelk, ../c is root/c, so C:\DARK leads to the game directory made above.
    write_text(brelk / "BRELK.INI",
               "[INSTALLED]\r\nDIR=C:\\DARK\r\n"
               "[BRELK-BGI]\r\n.BGI=SVGA256\r\nMODE=2\r\n"
               "[DOS-DRIVES]\r\nC=../c\r\n");
    for (const char* tool : {"brelk", "arclist", "pullfile", "arcbuild", "bundler"})
        fs::create_symlink(bin / tool, brelk / tool);
    // This archive alone varies with the caller; the three below are the same in each
    // installation.
    write_gob(game / "dark.gob", dark_entries);
    write_gob(game / "textures.gob", {{"WALL.BM", 4128, 11}});
    write_gob(game / "sprites.gob", {{"GUARD.WAX", 2000, 12}});
    write_gob(game / "sounds.gob", {{"BOOM.VOC", 3000, 13}});
}

}  // namespace bench
