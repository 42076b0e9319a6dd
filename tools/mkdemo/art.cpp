// The sample's palettes and BM textures (simple, multiple and compressed),
// drawn so that each shows what it is.
#include "tools/mkdemo/art.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "texture/bm.hpp"

namespace mkdemo {
namespace {

// The 16 standard colours, as 6-bit components.
constexpr std::uint8_t kStandard[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                           {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                           {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                           {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// Hue h (0..6, fractional with tint) at brightness 0..1 as 6-bit RGB.
std::array<std::uint8_t, 3> hue_rgb(double h, double light) {
    double r = 0, g = 0, b = 0;
    double x = std::fmod(h, 6.0);
    if (x < 0) x += 6.0;
    int sector = static_cast<int>(x);
    double f = x - sector;
    switch (sector) {
        case 0:
            r = 1, g = f;
            break;
        case 1:
            r = 1 - f, g = 1;
            break;
        case 2:
            g = 1, b = f;
            break;
        case 3:
            g = 1 - f, b = 1;
            break;
        case 4:
            r = f, b = 1;
            break;
        default:
            r = 1, b = 1 - f;
            break;
    }
    // Dark shades of the hue, then towards white in the lightest ones.
    auto level = [&](double c) {
        double v = light < 0.75 ? c * light / 0.75 : c + (1 - c) * (light - 0.75) / 0.25;
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 63));
    };
    return {level(r), level(g), level(b)};
}

// Hue positions of the seven ramps on the six-sector wheel.
constexpr double kHues[7] = {0.0, 0.5, 1.0, 2.0, 3.0, 4.0, 5.0};

// A BM image drawn by a function of (x, y from the bottom).
struct Image {
    int w, h;
    std::vector<std::uint8_t> px;  // column order, bottom row first
    Image(int width, int height) : w(width), h(height), px(width * height, 0) {}
    std::uint8_t& at(int x, int y) { return px[static_cast<std::size_t>(x) * h + y]; }
    void fill(const std::function<std::uint8_t(int, int)>& f) {
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) at(x, y) = f(x, y);
    }
};

void put16(Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, static_cast<int>(v & 0xffff));
    put16(b, static_cast<int>(v >> 16));
}
void append_header(Bytes& b, const texture::BM_HEADER& header) {
    auto bytes = texture::serialize_bm_header(header);
    b.insert(b.end(), bytes.begin(), bytes.end());
}

Bytes simple_bm(const Image& img) {
    Bytes b;
    append_header(b, texture::simple_bm_header(static_cast<std::int16_t>(img.w),
                                               static_cast<std::int16_t>(img.h)));
    b.insert(b.end(), img.px.begin(), img.px.end());
    return b;
}

// A multiple BM: WIDTH 1, CELLS cells, ANIMATION and its cell table.
Bytes multiple_bm(const std::vector<Image>& cells, std::uint8_t animation) {
    texture::BM_HEADER header{};
    header.BM_MAGIC = {0x42, 0x4D, 0x20, 0x1E};
    header.WIDTH = 1;
    header.HEIGHT = static_cast<std::int16_t>(cells.size() + 1);
    header.WIDTH2 = 1;
    header.CELLS = static_cast<std::int16_t>(cells.size());
    Bytes b;
    append_header(b, header);
    b.push_back(animation);
    long table = texture::cell_table_size(animation, static_cast<int>(cells.size()));
    std::size_t table_at = b.size();
    b.insert(b.end(), static_cast<std::size_t>(table), 0);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (animation) {
            // Offsets of the cells after the table, as an animated BM lists them.
            std::uint32_t off = static_cast<std::uint32_t>(b.size() - table_at);
            for (int i = 0; i < 4; ++i)
                b[table_at + 1 + 4 * k + i] = static_cast<std::uint8_t>(off >> (8 * i));
        }
        put16(b, cells[k].w);
        put16(b, cells[k].h);
        b.insert(b.end(), 24, 0);
        b.insert(b.end(), cells[k].px.begin(), cells[k].px.end());
    }
    return b;
}

// A compressed BM: runs of equal pixels as repeat runs, the rest as
// literal runs, alternating as the decoder expects (a literal run is always
// followed by a repeat run; a repeat run of 127 by another repeat run).
Bytes compressed_bm(const Image& img) {
    Bytes data;
    std::vector<std::uint32_t> starts;
    for (int x = 0; x < img.w; ++x) {
        starts.push_back(static_cast<std::uint32_t>(data.size()));
        const std::uint8_t* col = &img.px[static_cast<std::size_t>(x) * img.h];
        int y = 0;
        // The first control byte decides the first run's kind: start with a
        // repeat run, whose control byte is 0x80 or more.
        bool want_repeat = true;
        while (y < img.h) {
            int run = 1;
            while (y + run < img.h && col[y + run] == col[y] && run < 127) ++run;
            if (want_repeat) {
                if (run >= 2 || y + run >= img.h) {
                    data.push_back(static_cast<std::uint8_t>(0x80 + run));
                    data.push_back(col[y]);
                    y += run;
                    want_repeat = run == 127;
                } else {
                    data.push_back(0x80);  // an empty repeat run: nothing to repeat here
                    data.push_back(0);
                    want_repeat = false;
                }
            } else {
                int n = 0;
                while (y + n < img.h && n < 127) {
                    if (y + n + 1 < img.h && col[y + n] == col[y + n + 1]) break;
                    ++n;
                }
                data.push_back(static_cast<std::uint8_t>(n));
                data.insert(data.end(), col + y, col + y + n);
                y += n;
                want_repeat = true;
            }
        }
    }
    texture::BM_HEADER header{};
    header.BM_MAGIC = {0x42, 0x4D, 0x20, 0x1E};
    header.WIDTH = static_cast<std::int16_t>(img.w);
    header.HEIGHT = static_cast<std::int16_t>(img.h);
    header.WIDTH2 = header.WIDTH;
    header.CELLS = header.HEIGHT;
    header.COMPRESSION = 1;
    header.DATASIZE = static_cast<std::int32_t>(data.size());
    Bytes b;
    append_header(b, header);
    b.insert(b.end(), data.begin(), data.end());
    for (std::uint32_t s : starts) put32(b, s);
    return b;
}

// 5 x 7 digits for the sign cells, rows top first.
constexpr std::uint8_t kDigits[4][7] = {{0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
                                        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
                                        {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
                                        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}};

Image sign(int digit, int h) {
    Image img(32, 32);
    img.fill([&](int x, int y) {
        if (x < 2 || x > 29 || y < 2 || y > 29) return hue(h, 10);
        int gx = (x - 6) / 4, gy = (29 - y - 2) / 4;  // 4 x 4 pixels a dot
        if (gx >= 0 && gx < 5 && gy >= 0 && gy < 7 && (kDigits[digit][gy] >> (4 - gx)) & 1)
            return std::uint8_t{15};
        return hue(h, 24);
    });
    return img;
}

}  // namespace

std::uint8_t hue(int h, int shade) {
    return static_cast<std::uint8_t>(32 + 32 * std::clamp(h, 0, 6) + std::clamp(shade, 0, 31));
}
std::uint8_t grey(int level) {
    return static_cast<std::uint8_t>(16 + std::clamp(level, 0, 15));
}

Bytes make_palette(int tint) {
    Bytes pal;
    for (auto& c : kStandard) pal.insert(pal.end(), c, c + 3);
    for (int i = 0; i < 16; ++i) {
        auto v = static_cast<std::uint8_t>(i * 63 / 15);
        pal.insert(pal.end(), {v, v, v});
    }
    for (int h = 0; h < 7; ++h)
        for (int s = 0; s < 32; ++s) {
            auto rgb = hue_rgb(kHues[h] + tint * 0.35, (s + 1) / 32.0);
            pal.insert(pal.end(), rgb.begin(), rgb.end());
        }
    return pal;
}

Bytes make_colormap(int tint) {
    Bytes cmp;
    for (int level = 0; level < 32; ++level)
        for (int c = 0; c < 256; ++c) {
            int shade = c >= 32 ? (c - 32) % 32 : c;
            int dim = shade * level / 31;
            cmp.push_back(c >= 32 ? static_cast<std::uint8_t>(c - shade + dim)
                                  : static_cast<std::uint8_t>(c));
        }
    for (int i = 0; i < 128; ++i) cmp.push_back(static_cast<std::uint8_t>((i + tint) & 31));
    return cmp;
}

std::vector<NamedFile> make_textures() {
    std::vector<NamedFile> out;

    Image brick(64, 64);  // red bricks in grey mortar, rows staggered
    brick.fill([](int x, int y) {
        int row = y / 16;
        int bx = (x + (row % 2) * 16) % 32;
        if (y % 16 == 0 || bx == 0) return grey(9);
        // Each brick of its own shade, with grain: some twenty reds in all.
        int brick_id = row * 2 + (x + (row % 2) * 16) / 32;
        return hue(0, 8 + (brick_id * 5 + (x * 7 + y * 3) % 5) % 20);
    });
    out.push_back({"BRICK.BM", simple_bm(brick)});

    Image floor(64, 64);  // blue and white checker board
    floor.fill([](int x, int y) { return ((x / 8 + y / 8) % 2) ? hue(5, 12) : grey(14); });
    out.push_back({"FLOOR.BM", simple_bm(floor)});

    Image sky(128, 64);  // sky: a vertical gradient with a green ground strip
    sky.fill([](int, int y) { return y < 8 ? hue(3, 10) : hue(4, 8 + y * 23 / 63); });
    out.push_back({"SKY.BM", simple_bm(sky)});

    out.push_back({"SIGNS.BM", multiple_bm({sign(0, 3), sign(1, 1), sign(2, 5)}, 0)});

    std::vector<Image> lamp;  // a lamp that brightens over four frames
    for (int f = 0; f < 4; ++f) {
        Image img(16, 16);
        img.fill([&](int x, int y) {
            int dx = x - 8, dy = y - 8;
            return dx * dx + dy * dy < 36 ? hue(2, 8 + f * 7) : grey(3);
        });
        lamp.push_back(img);
    }
    out.push_back({"LAMP.BM", multiple_bm(lamp, 10)});

    Image grate(64, 64);  // yellow bars on black: long runs compress well
    grate.fill([](int x, int y) {
        if (x % 16 < 3) return hue(2, 20);
        if (y % 16 < 3) return hue(2, 14);
        return std::uint8_t{0};
    });
    out.push_back({"GRATE.BM", compressed_bm(grate)});
    return out;
}

}  // namespace mkdemo
