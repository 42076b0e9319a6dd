// Objects and levels for the 3D tests, laid out from formats.md: a cube of
// six coloured quads (one textured), a palette whose colours tell the
// quads apart, and a small BM texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

// The cube's corners, x y z, as the file gives them (Y grows downwards).
inline const double kCube[8][3] = {{-4, -4, -4}, {4, -4, -4}, {4, 4, -4}, {-4, 4, -4},
                                   {-4, -4, 4},  {4, -4, 4},  {4, 4, 4},  {-4, 4, 4}};
// The quads: corners, colour. Near (z = -4), far, top (y = -4, up in the
// game), bottom, left (x = -4), right.
struct Quad {
    int v[4];
    int colour;
    const char* side;
};
inline const Quad kQuads[6] = {{{0, 1, 2, 3}, 10, "near"}, {{5, 4, 7, 6}, 20, "far"},
                               {{4, 5, 1, 0}, 30, "top"},  {{3, 2, 6, 7}, 40, "bottom"},
                               {{4, 0, 3, 7}, 50, "left"}, {{1, 5, 6, 2}, 60, "right"}};

// The 3DO text: one object, or the cube and a second object (a triangle),
// the near quad textured with CRATE.BM when `textured`.
inline std::string cube_3do(bool textured, bool two_objects = false, const int* colours = nullptr) {
    std::string s = "3DO 1.2\r\n# a test cube\r\n3DONAME CUBE\r\n";
    s += two_objects ? "OBJECTS 2\r\nVERTICES 11\r\nPOLYGONS 7\r\n"
                     : "OBJECTS 1\r\nVERTICES 8\r\nPOLYGONS 6\r\n";
    s += "PALETTE CUBE.PAL\r\nTEXTURES 1\r\n TEXTURE: CRATE.BM\r\n\r\nOBJECT \"BOX\"\r\n";
    s += textured ? "TEXTURE 0\r\n" : "TEXTURE -1\r\n";
    s += "VERTICES 8\r\n";
    for (int i = 0; i < 8; ++i)
        s += " " + std::to_string(i) + ": " + std::to_string(kCube[i][0]) + " " +
             std::to_string(kCube[i][1]) + " " + std::to_string(kCube[i][2]) + "\r\n";
    s += "TRIANGLES 0\r\nQUADS 6\r\n";
    for (int q = 0; q < 6; ++q) {
        s += " " + std::to_string(q) + ":";
        for (int k : kQuads[q].v) s += " " + std::to_string(k);
        s += " " + std::to_string(colours ? colours[q] : kQuads[q].colour) +
             (textured && q == 0 ? " TEXTURE" : " FLAT") + "\r\n";
    }
    if (textured)
        s += "TEXTURE VERTICES 4\r\n 0: 0.00 0.00\r\n 1: 1.00 0.00\r\n 2: 1.00 1.00\r\n 3: 0.00 "
             "1.00\r\n"
             "TEXTURE QUADS 1\r\n 0: 0 1 2 3\r\n";
    if (two_objects)
        s += "OBJECT \"FIN\"\r\nVERTICES 3\r\n 0: 0 -4 0\r\n 1: 0 -12 0\r\n 2: 0 -4 6\r\n"
             "TRIANGLES 1\r\n 0: 0 1 2 70 FLAT\r\nQUADS 0\r\n";
    return s;
}

// A palette of distinct colours: entry i is (i % 64, (i / 4) % 64, 63 - i % 64).
inline Bytes palette() {
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<std::uint8_t>(i % 64);
        p[3 * i + 1] = static_cast<std::uint8_t>((i / 4) % 64);
        p[3 * i + 2] = static_cast<std::uint8_t>(63 - i % 64);
    }
    return p;
}

// A simple W x H BM whose pixel (x, y from the top) is pixel(x, y).
template <typename Pixel>
Bytes simple_bm(int w, int h, Pixel pixel) {
    Bytes b = {'B', 'M', ' ', 0x1E};
    auto put16 = [&](int v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xff));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
    };
    put16(w), put16(h), put16(w), put16(h);
    b.push_back(0x36), b.push_back(0);  // flags, log2 height
    put16(0);                           // not compressed
    const int size = w * h;
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(size >> (8 * k)));
    b.resize(32, 0);
    for (int x = 0; x < w; ++x)
        for (int y = h - 1; y >= 0; --y) b.push_back(static_cast<std::uint8_t>(pixel(x, y)));
    return b;
}

}  // namespace fixtures
