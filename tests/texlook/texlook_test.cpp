// TEXLOOK as a user runs it: headless, keys from a script, the picture read
// back from its screenshots pixel for pixel, and every exit with its texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/spritefile.hpp"
#include "tests/support/support.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using PixelFn = std::function<std::uint8_t(int x, int y)>;

// The settings that the scenes use unless they bring their own. Together they give the 640 x 480
// screen on which all the centred positions below are worked out, so another mode here would shift
// those numbers.
const std::string kIni = "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n";
const std::string kBanner = "\n\nTEXLOOK v 3.04 ";

// Stores the low byte first, over bytes that must already exist at `at` and `at + 1`. A negative
// value goes in as two's complement, so -5 becomes FB FF; the hostile headers rely on that.
void put16(Bytes& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
// Low byte first like put16, over four bytes that must already exist. A value of -1 fills all four
// with FF.
void put32(Bytes& b, std::size_t at, long v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// The fixed 32 bytes at the start of every BM built here; fields not set stay 0. The width is
// stored twice, at 4 and at 8. The field at 10 takes a different value by kind: the height for a
// simple BM, the number of cells for a multiple one, 0 for a compressed one. Nothing is checked,
// so callers can also build headers that contradict their data.
Bytes header(int width, int height, int cells, int compression, long datasize) {
    Bytes h(32, 0);
    h[0] = 'B', h[1] = 'M', h[2] = ' ', h[3] = 0x1E;
    put16(h, 4, width);
    put16(h, 6, height);
    put16(h, 8, width);
    put16(h, 10, cells);
    put16(h, 14, compression);
    put32(h, 16, datasize);
    return h;
}

// Column by column, each column bottom row first.
void append_pixels(Bytes& out, int width, int height, const PixelFn& pixel) {
    // x is the outer loop because a column is stored whole before the next begins. In a 64 x 64
    // image, pixel (1, 0) is therefore byte 64 of the data, not byte 1.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) out.push_back(pixel(x, y));
}

Bytes simple_bm(int width, int height, const PixelFn& pixel) {
    // The product is taken in long, so the size cannot overflow int before it is stored.
    Bytes b = header(width, height, height, 0, long{width} * height);
    append_pixels(b, width, height, pixel);
    return b;
}

// One picture of a multiple BM. Each has its own size, so the cells of one file may differ.
struct Cell {
    int width, height;
    PixelFn pixel;
};

// Builds the header, one animation byte, a filler block, and then each cell as 28 bytes of its own
// header followed by its pixels. The tests use 0 for a file shown as Multiple and 10 for one shown
// as Animated.
Bytes multiple_bm(const std::vector<Cell>& cells, int animation) {
    const int n = static_cast<int>(cells.size());
    // The main header says 1 x 8 whatever the cells measure; the real sizes are only in the cell
    // headers.
    Bytes b = header(1, 8, n, 0, 0);
    b.push_back(static_cast<std::uint8_t>(animation));
    // The filler is 9 bytes without animation and 4 * n + 1 with it, so 13 for three cells. It is
    // EE and not 0 so that a viewer skipping the wrong number of bytes would read absurd cell
    // sizes and fail the picture checks.
    b.resize(b.size() + (animation == 0 ? 9 : 4 * n + 1), 0xEE);  // CELL_TABLE, skipped
    for (const auto& c : cells) {
        Bytes h(28, 0);
        put16(h, 0, c.width);
        put16(h, 2, c.height);
        b.insert(b.end(), h.begin(), h.end());
        append_pixels(b, c.width, c.height, c.pixel);
    }
    return b;
}

// The column streams back to back, then COLUMN_STARTS.
Bytes compressed_bm(const std::vector<Bytes>& columns, int compression) {
    Bytes data;
    std::vector<long> starts;
    for (const auto& c : columns) {
        // Offsets count from the start of the data, not of the file. Streams of 4, 5 and 6 bytes
        // start at 0, 4 and 9.
        starts.push_back(static_cast<long>(data.size()));
        data.insert(data.end(), c.begin(), c.end());
    }
    // The width is the number of columns. The height is a fixed 7 and does not describe the
    // streams, which may decode to more rows than that.
    Bytes b =
        header(static_cast<int>(columns.size()), 7, 0, compression, static_cast<long>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    for (long s : starts) {
        Bytes e(4, 0);
        put32(e, 0, s);
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

// A palette with a different colour for every entry, components 0 to 63.
Bytes palette() {
    Bytes p;
    // No two entries are equal: the third component is shared only by four neighbouring indices,
    // and the first differs among those four.
    for (int i = 0; i < 256; ++i) {
        p.push_back(static_cast<std::uint8_t>(i % 64));
        p.push_back(static_cast<std::uint8_t>((i / 4 + 7 * i) % 64));
        p.push_back(static_cast<std::uint8_t>(63 - i / 4));
    }
    return p;
}

// What one run left behind: its exit code and texts, and its screenshots in the order
// test::screenshots lists them.
struct Look {
    test::RunResult run;
    std::vector<test::Image> shots;
};

// The setup of one run. The defaults describe a run that succeeds once bm is filled in, so a test
// names only what it changes. An empty bm means that no t.bm is written.
struct Scene {
    std::string ini = kIni;  // empty: no BRELK.INI
    Bytes bm;
    bool pal_file = true;  // write p.pal
    std::vector<std::string> args = {"t.bm", "p.pal"};
    // Two keys: the first brings up the status lines, the second ends the program.
    std::string keys = "x x";
};

// Writes the scene's files into a fresh directory, runs TEXLOOK there and collects the result. The
// program runs with that directory as its current one, which is why the arguments can be bare file
// names.
Look look(const Scene& s) {
    test::TempDir dir;
    if (!s.ini.empty()) test::write_file(dir / "BRELK.INI", s.ini);
    if (!s.bm.empty()) test::write_bytes(dir / "t.bm", s.bm);
    if (s.pal_file) test::write_bytes(dir / "p.pal", palette());
    std::vector<std::string> argv = {test::program("texlook").string()};
    argv.insert(argv.end(), s.args.begin(), s.args.end());
    Look l;
    l.run = test::run(argv, {.cwd = dir.path(),
                             .env = {{"BRELK_KEYS", s.keys},
                                     {"BRELK_KEYS_FILE", std::nullopt},
                                     {"BRELK_SCREENSHOTS", (dir / "shots").string()}}});
    // The pictures are decoded into memory here because the directory is local to this function.
    // One that cannot be decoded is left out, so tests check the number of shots before they index
    // them.
    for (const auto& p : test::screenshots(dir / "shots"))
        if (auto image = test::read_png(p)) l.shots.push_back(*image);
    return l;
}

std::uint8_t pattern(int x, int y) {
    // Values run from 1 to 250, so an image pixel is never taken for the background 0 or the
    // frame's 255. The steps differ by direction, 8 at (1, 0) but 4 at (0, 1), so a picture with
    // its axes swapped fails.
    return static_cast<std::uint8_t>(1 + (x * 7 + y * 3) % 250);
}

// Every pixel of a W x H image stored as `pixel`, left column at x0, bottom row at y0.
void expect_image(const test::Image& shot, int x0, int y0, int width, int height,
                  const PixelFn& pixel) {
    // Only the first five wrong pixels are reported one by one, to keep a badly shifted picture
    // from flooding the log; the count goes on and the final check gives the total.
    int wrong = 0;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (shot.at(x0 + x, y0 - y) != pixel(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " at " << x0 + x << "," << y0 - y
                              << " is " << shot.at(x0 + x, y0 - y);
    EXPECT_EQ(wrong, 0);
}

// The one-pixel outline from (l, t) to (r, b) in colour 255, and the pixels
// just inside it that the image does not cover, clear.
void expect_frame(const test::Image& shot, int l, int t, int r, int b) {
    // Both ends are included, so the corners are checked by this loop and by the next one.
    for (int x = l; x <= r; ++x) {
        EXPECT_EQ(shot.at(x, t), 255) << x << "," << t;
        EXPECT_EQ(shot.at(x, b), 255) << x << "," << b;
    }
    for (int y = t; y <= b; ++y) {
        EXPECT_EQ(shot.at(l, y), 255) << l << "," << y;
        EXPECT_EQ(shot.at(r, y), 255) << r << "," << y;
    }
    // These two points lie just outside the outline, left of its top left corner and right of its
    // bottom right one. The left edge l must be at least 1.
    EXPECT_EQ(shot.at(l - 1, t), 0);
    EXPECT_EQ(shot.at(r + 1, b), 0);
}

// Pixels that are not 0 in the screenshot.
int lit(const test::Image& shot) {
    // Compared with the number of pixels a test expects, this total shows that nothing was drawn
    // elsewhere, which the checks of single areas cannot.
    int n = 0;
    for (int c : shot.index) n += c != 0;
    return n;
}

TEST(Texlook, SimpleBmCentredAndFramed) {
    // The positions come from whole-number division: left (639 - 64) / 2 = 287 and bottom (479 +
    // 64) / 2 = 271. The right and top edges, (639 + 64) / 2 = 351 and (479 - 64) / 2 = 207, fall
    // one pixel beyond the image, and the frame lies one further out.
    Look l = look({.bm = simple_bm(64, 64, pattern)});
    ASSERT_EQ(l.run.exit_code, 0) << l.run.out << l.run.err;
    ASSERT_EQ(l.shots.size(), 2u);
    const auto& shot = l.shots[0];
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    // x 287 to 350, bottom row at y 271 up to 208.
    expect_image(shot, 287, 271, 64, 64, pattern);
    expect_frame(shot, 286, 206, 352, 272);
    // One pixel clear at the top and on the right; nothing else drawn.
    for (int x = 287; x <= 351; ++x) EXPECT_EQ(shot.at(x, 207), 0) << x;
    for (int y = 207; y <= 271; ++y) EXPECT_EQ(shot.at(351, y), 0) << y;
    // 4096 image pixels, two rows of 67 for the frame from 286 to 352, and two sides of 65 without
    // the corners: 4360 in all.
    EXPECT_EQ(lit(shot), 64 * 64 + 2 * 67 + 2 * 65);

    // The displayed colours are the palette's, each 6-bit level widened.
    const Bytes pal = palette();
    ASSERT_EQ(shot.palette.size(), 256u);
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) {
            const int v = pal[3 * i + k];
            // The top two bits are repeated at the bottom so that the full range is reached: 63
            // becomes 252 + 3 = 255, 32 becomes 128 + 2 = 130, and 0 stays 0.
            ASSERT_EQ(shot.palette[i][k], (v << 2) | (v >> 4)) << i << "/" << k;
        }
    EXPECT_EQ(shot.colour(287, 271), shot.palette[pattern(0, 0)]);

    // After a key, the two status lines in colour 255.
    const auto& status = l.shots[1];
    EXPECT_EQ(test::text_at(status, 4, 4, 40, 255), "t.bm");
    EXPECT_EQ(test::text_at(status, 4, 13, 40, 255), "W = 64  H = 64  T = Simple");
    // The picture must still be whole after the status lines are drawn.
    expect_image(status, 287, 271, 64, 64, pattern);
}

TEST(Texlook, EscAtTheFirstWaitEndsWithoutStatusLines) {
    Look l = look({.bm = simple_bm(64, 64, pattern), .keys = "{Esc}"});
    EXPECT_EQ(l.run.exit_code, 0);
    EXPECT_EQ(l.shots.size(), 1u);
    // The whole output is compared, so any extra message on a normal exit fails the test.
    EXPECT_EQ(l.run.out, kBanner + "BRELK for Linux, BM texture viewer\n\n");
}

TEST(Texlook, MultipleBmCellsAtTheirShifts) {
    // Cell k uses the values 10k + 1 to 10k + 9, so cells 1, 2 and 3 have ranges that do not meet
    // and a swapped cell is noticed. k is captured by value because the returned function outlives
    // the call that made it.
    auto cell_pixel = [](int k) {
        return PixelFn(
            [k](int x, int y) { return static_cast<std::uint8_t>(10 * k + (x + y) % 9 + 1); });
    };
    {
        SCOPED_TRACE("two cells of 64");
        Look l = look({.bm = multiple_bm({{64, 64, cell_pixel(1)}, {64, 64, cell_pixel(2)}}, 0)});
        ASSERT_EQ(l.shots.size(), 2u);
        // The first of two cells is shifted left by one step of width + 10: 287 - 74 = 213. The
        // second stays in the centre.
        expect_image(l.shots[0], 213, 271, 64, 64, cell_pixel(1));
        expect_frame(l.shots[0], 212, 206, 278, 272);
        expect_image(l.shots[0], 287, 271, 64, 64, cell_pixel(2));
        expect_frame(l.shots[0], 286, 206, 352, 272);
        EXPECT_EQ(test::text_at(l.shots[1], 4, 13, 40, 255), "W = 64  H = 64  T = Multiple");
    }
    {
        SCOPED_TRACE("three animated cells, the last of another size");
        Look l = look(
            {.bm = multiple_bm(
                 {{32, 16, cell_pixel(1)}, {32, 16, cell_pixel(2)}, {20, 30, cell_pixel(3)}}, 10)});
        ASSERT_EQ(l.shots.size(), 2u);
        // Shifts -1, 0 and +1 times (width + 10), each cell with its own width.
        expect_image(l.shots[0], (639 - 32) / 2 - 42, (479 + 16) / 2, 32, 16, cell_pixel(1));
        expect_image(l.shots[0], (639 - 32) / 2, (479 + 16) / 2, 32, 16, cell_pixel(2));
        // The third cell is placed by its own width: (639 - 20) / 2 = 309, plus 20 + 10, gives
        // 339. With the 32 of the other cells it would land elsewhere.
        expect_image(l.shots[0], (639 - 20) / 2 + 30, (479 + 30) / 2, 20, 30, cell_pixel(3));
        expect_frame(l.shots[0], (639 - 20) / 2 + 29, (479 - 30) / 2 - 1, (639 + 20) / 2 + 31,
                     (479 + 30) / 2 + 1);
        // The status line shows the last cell's size.
        EXPECT_EQ(test::text_at(l.shots[1], 4, 13, 40, 255), "W = 20  H = 30  T = Animated");
    }
}

TEST(Texlook, CompressedBmFromTheTopLeftCorner) {
    // Column c: a literal run of c + 1 pixels, then a repeat run of 3.
    std::vector<Bytes> columns;
    // Literal values stay at or below 200 and repeated ones start at 210, so a run decoded as the
    // wrong kind shows up in the pixels.
    auto literal = [](int c, int r) { return static_cast<std::uint8_t>(1 + (c * 5 + r) % 200); };
    for (int c = 0; c < 32; ++c) {
        Bytes col = {static_cast<std::uint8_t>(c + 1)};
        for (int r = 0; r <= c; ++r) col.push_back(literal(c, r));
        // The high bit marks a repeat run and the low bits give its length, here 3; the byte that
        // follows is the value repeated. A literal run has the high bit clear.
        col.push_back(0x83);
        col.push_back(static_cast<std::uint8_t>(210 + c % 40));
        columns.push_back(col);
    }
    // Both types must give the same pixels; only the type named in the status line differs.
    for (int compression : {1, 2}) {
        SCOPED_TRACE(compression);
        Look l = look({.bm = compressed_bm(columns, compression)});
        ASSERT_EQ(l.shots.size(), 2u);
        const auto& shot = l.shots[0];
        int drawn = 0;
        for (int c = 0; c < 32; ++c) {
            for (int r = 0; r <= c; ++r)
                EXPECT_EQ(shot.at(c, 199 - r), literal(c, r)) << c << "," << r;
            // The last column reaches row 34, well beyond the header's height of 7: the streams
            // decide how much is drawn, not the height.
            for (int r = c + 1; r <= c + 3; ++r) EXPECT_EQ(shot.at(c, 199 - r), 210 + c % 40);
            // Column c has c + 1 literal and 3 repeated pixels, which adds up to 624 over the 32
            // columns.
            drawn += c + 4;
        }
        EXPECT_EQ(lit(shot), drawn);  // neither centred nor framed
        const char* type = compression == 1 ? "RLE 1" : "RLE 2 Not Implemented Yet!";
        // Up to 60 characters are read here because the RLE 2 line is 45 long and would not fit in
        // the 40 used elsewhere.
        EXPECT_EQ(test::text_at(l.shots[1], 4, 13, 60, 255),
                  std::string("W = 32  H = 7  T = ") + type);
    }
}

// One way for a run to end: the scene, the exit code, and the text expected after the banner.
struct Exit {
    const char* name;
    Scene setup;
    int code;
    std::vector<std::string> lines;  // in the output, in order
    bool waits = false;              // a key wait after the message
};

TEST(Texlook, ExitCodesAndTheirTexts) {
    const Bytes bm = simple_bm(4, 4, pattern);
    const std::string usage =
        "Usage is  TEXLOOK bmfile [palfile]\nSee BRELK.INI for more settings.\n";
    const std::string bgi_lines =
        "TEXLOOK can't find coherent values for .BGI and MODE !\nPlease reconfigure the "
        "[DEFAULT-BGI] or [TEXLOOK-BGI] sections of BRELK.INI .\n\n";
    const std::string pal_lines =
        "TEXLOOK can't find coherent values for .PAL !\nPlease reconfigure the [DEFAULT-PAL] or "
        "[TEXLOOK-PAL] sections of BRELK.INI .\n\n";
    const std::string no_ini =
        "TEXLOOK can't find BRELK.INI\nPlease restore and reconfigure it.\n\n";
    const std::string press = "Press Any Key To Continue.\n";
    // Fields left out of a scene keep their defaults, and those given must follow the order of the
    // declaration. The driver and mode cases also fix a rule: the two values are taken as a pair
    // from one section. A driver in [TEXLOOK-BGI] is not combined with a mode from [DEFAULT-BGI].
    const Exit cases[] = {
        {"no argument", {.bm = bm, .args = {}}, 20, {usage}},
        {"three arguments", {.bm = bm, .args = {"t.bm", "p.pal", "x"}}, 20, {usage}},
        {"bm missing",
         {.args = {"none.bm", "p.pal"}, .keys = "x"},
         30,
         {"none.bm doesn't exist! \n" + press},
         true},
        {"palette missing",
         {.bm = bm, .pal_file = false, .keys = "x"},
         30,
         {"p.pal doesn't exist! \n" + press},
         true},
        {"palette a directory",
         {.bm = bm, .args = {"t.bm", "."}, .keys = "x"},
         30,
         {". doesn't exist! \n" + press},
         true},
        {"settings missing, palette given", {.ini = "", .bm = bm}, 10, {no_ini}},
        {"no driver", {.ini = "[DEFAULT-BGI]\nMODE=2\n", .bm = bm}, 70, {bgi_lines}},
        {"mode 30000 is absent",
         {.ini = "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=30000\n", .bm = bm},
         70,
         {bgi_lines}},
        {"driver only in TEXLOOK-BGI is lost",
         {.ini = "[TEXLOOK-BGI]\n.BGI=SVGA256\n[DEFAULT-BGI]\nMODE=2\n", .bm = bm},
         70,
         {bgi_lines}},
        {"TEXLOOK-BGI without MODE takes both from DEFAULT-BGI",
         {.ini = "[TEXLOOK-BGI]\n.BGI=NOSUCH\n" + kIni, .bm = bm},
         0,
         {}},
        {"TEXLOOK-BGI wins when coherent",
         {.ini = "[TEXLOOK-BGI]\n.BGI=svga256\nMODE=0\n[DEFAULT-BGI]\n.BGI=NOSUCH\nMODE=9\n",
          .bm = bm},
         0,
         {}},
        {"no palette name", {.bm = bm, .args = {"t.bm"}}, 70, {pal_lines}},
        {"palette name from TEXLOOK-PAL",
         {.ini = kIni + "[TEXLOOK-PAL]\n.PAL=p\n[DEFAULT-PAL]\n.PAL=none\n",
          .bm = bm,
          .args = {"t.bm"}},
         0,
         {}},
        {"palette name from DEFAULT-PAL, missing",
         {.ini = kIni + "[DEFAULT-PAL]\n.PAL=mypal\n", .bm = bm, .args = {"t.bm"}, .keys = "x"},
         30,
         {"mypal.pal doesn't exist! \n" + press},
         true},
        {"unknown driver",
         {.ini = "[DEFAULT-BGI]\n.BGI=EGAVGA\nMODE=2\n", .bm = bm, .keys = "x"},
         70,
         {"\n\n\n\nGraphic Error : -3\n" + press},
         true},
        {"unknown mode",
         {.ini = "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=5\n", .bm = bm, .keys = "x"},
         70,
         {"\n\n\n\nGraphic Error : -10\n" + press},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Look l = look(c.setup);
        EXPECT_EQ(l.run.exit_code, c.code) << l.run.out << l.run.err;
        // rfind with position 0 tests only the very start of the output, so a banner further on
        // does not count.
        EXPECT_EQ(l.run.out.rfind(kBanner, 0), 0u) << l.run.out;
        std::string expected = kBanner + "BRELK for Linux, BM texture viewer\n\n";
        // The pieces are joined and compared with the complete output, so a missing, repeated or
        // additional message fails as well.
        for (const auto& line : c.lines) expected += line;
        EXPECT_EQ(l.run.out, expected);
        // A run that fails must end before any picture is shown.
        if (c.code != 0) {
            EXPECT_TRUE(l.shots.empty());
        }
        if (c.waits) {
            // The key was read: a second run without one runs out of keys.
            Scene none = c.setup;
            none.keys = "";
            // Exit code 99 stands for a wait that found the key script empty. Getting it here
            // proves that the program does stop after the message; with a key supplied, a missing
            // wait would go unnoticed.
            EXPECT_EQ(look(none).run.exit_code, 99);
        }
    }
}

// As over ssh, with no keyboard either: the graphics failure of TEXLOOK and
// of the viewers on its settings, its reason on standard error, and a key
// wait that returns at once.
TEST(Texlook, WithoutADisplayTheViewersEndWith70AtOnce) {
    test::TempDir dir;
    test::write_file(dir / "BRELK.INI", kIni);
    test::write_bytes(dir / "t.bm", simple_bm(4, 4, pattern));
    test::write_bytes(dir / "p.pal", palette());
    // A 2 x 2 sprite for frmlook, which is given this file instead of the BM.
    test::write_bytes(dir / "t.fme", test::fme(0, 0, 0, test::plain_cell(2, 2, {1, 2, 3, 4})));
    for (const char* program : {"texlook", "frmlook"}) {
        SCOPED_TRACE(program);
        const std::string file = std::string(program) == "texlook" ? "t.bm" : "t.fme";
        // Every variable that could supply a display, a video driver or keys is set to nullopt, so
        // the settings of the machine running the test do not decide the result. The time limit
        // turns a key wait that never returns into a failure.
        test::RunResult r = test::run({test::program(program).string(), file, "p.pal"},
                                      {.cwd = dir.path(),
                                       .env = {{"BRELK_VIDEO", std::nullopt},
                                               {"DISPLAY", std::nullopt},
                                               {"WAYLAND_DISPLAY", std::nullopt},
                                               {"SDL_VIDEODRIVER", std::nullopt},
                                               {"BRELK_KEYS", std::nullopt},
                                               {"BRELK_KEYS_FILE", std::nullopt}},
                                       .timeout_s = 30});
        EXPECT_EQ(r.exit_code, 70) << r.out << r.err;
        // A search instead of a full comparison lets one check serve both programs, whatever else
        // each of them prints.
        EXPECT_NE(r.out.find("\n\n\n\nGraphic Error : -2\nPress Any Key To Continue.\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.err.find("The graphics window cannot be opened: no display was found (set "
                             "DISPLAY, or BRELK_VIDEO=headless)\n"),
                  std::string::npos)
            << r.err;
    }
}

TEST(Texlook, HostileHeadersNeitherCrashNorHang) {
    Bytes truncated = simple_bm(64, 64, pattern);
    // This leaves 968 of the 4096 pixels: 15 full columns and 8 pixels of the next.
    truncated.resize(1000);
    // The header promises 32767 cells, but the file ends after the animation byte, at 33 bytes.
    Bytes huge_cells = header(1, 8, 32767, 0, 0);
    huge_cells.push_back(1);
    // 300 x 300 is 90000 pixels, more than a 16-bit size can hold. A normal cell follows it.
    Bytes big_cell = multiple_bm({{300, 300, pattern}, {8, 8, pattern}}, 0);
    // With a data size of 0 the column starts follow the header directly. 32767 columns would need
    // 131068 bytes, but only 20000 are there, and the first four read as FFFDFEFF, far outside any
    // data.
    Bytes bad_starts = header(32767, 5, 0, 1, 0);
    for (int i = 0; i < 20000; ++i) bad_starts.push_back(static_cast<std::uint8_t>(0xFF - i % 3));
    const struct {
        const char* name;
        Bytes bm;
    } cases[] = {
        {"header only", header(64, 64, 64, 0, 0)},
        {"short data", truncated},
        {"larger than the buffer", header(32767, 32767, 0, 0, 0)},
        {"negative sizes", header(-5, -7, 0, 0, 0)},
        {"32767 cells past the end", huge_cells},
        {"a cell of more than 65535 pixels", big_cell},
        {"column starts outside the data", bad_starts},
        {"datasize negative", header(10, 10, 0, 1, -1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pixels are not compared, since such files have no defined picture. The run must
        // reach both the picture and the status lines, hence two shots, and then end normally on
        // Esc.
        Look l = look({.bm = c.bm, .keys = "x {Esc}"});
        EXPECT_EQ(l.run.exit_code, 0) << l.run.err;
        EXPECT_EQ(l.shots.size(), 2u);
    }
}

}  // namespace
