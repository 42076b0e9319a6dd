// The BGI stand-in in process, on the headless screen: drivers and modes,
// the DAC, drawing with clipping and write modes, flood fill, text, and the
// screenshot files.
#include "platform/bgi/bgi.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/bgi/font.hpp"
#include "tests/support/png.hpp"
#include "tests/support/support.hpp"

namespace {

// Tests start a graphics mode through start(), draw with the library calls, then read the result
// back with getpixel, through the framebuffer or by counting pixels with lit(). SetUp selects the
// headless screen before initgraph runs, and TearDown closes graphics so that the next test begins
// with them off. Where clipping or undoing is tested, expected pictures come from counted pixels,
// a second drawing made with putpixel, or a snapshot taken earlier. The tests after the fixture's
// own run separate programs and judge them by exit code, error output and the files they leave.
class Bgi : public ::testing::Test {
  protected:
    // The last argument makes setenv overwrite, so a test that has set another video name does not
    // pass it on to the next one.
    void SetUp() override { setenv("BRELK_VIDEO", "headless", 1); }
    void TearDown() override { bgi::closegraph(); }

    // Starts SVGA256 in mode; the graphresult.
    static int start(int mode, const char* name = "SVGA256") {
        int driver = bgi::installuserdriver(name, nullptr);
        bgi::initgraph(&driver, &mode, nullptr);
        return bgi::graphresult();
    }
    // Pixels of the screen that are not colour 0.
    static int lit() {
        int n = 0;
        const auto* fb = bgi::framebuffer();
        for (int i = 0; i < (bgi::getmaxx() + 1) * (bgi::getmaxy() + 1); ++i) n += fb[i] != 0;
        return n;
    }
};

TEST_F(Bgi, DriverTableAndModes) {
    const struct {
        int mode, maxx, maxy;
    } modes[] = {{0, 319, 199}, {1, 639, 399}, {2, 639, 479}, {3, 799, 599}, {4, 1023, 767}};
    // Graphics are not closed between rounds, so from the second mode on this also covers
    // initgraph while another mode is active.
    for (const auto& m : modes) {
        ASSERT_EQ(start(m.mode), bgi::grOk) << m.mode;
        EXPECT_TRUE(bgi::graphics_on());
        EXPECT_EQ(bgi::getmaxx(), m.maxx);
        EXPECT_EQ(bgi::getmaxy(), m.maxy);
        EXPECT_EQ(bgi::getmaxcolor(), 255);
    }
    // The driver is found by its name in lower case and with the .bgi extension too.
    EXPECT_EQ(start(2, "svga256.bgi"), bgi::grOk);
    EXPECT_EQ(bgi::graphresult(), bgi::grOk) << "graphresult resets";
}

TEST_F(Bgi, UnknownDriverOrModeIsReportedWithOurMessage) {
    const struct {
        const char* name;
        int mode;
        int result;
        const char* words;
    } cases[] = {
        {"EGAVGA", 2, bgi::grFileNotFound, "EGAVGA"},
        {"SVGA256", 5, bgi::grInvalidMode, "mode 5"},
        {"SVGA256", -1, bgi::grInvalidMode, "mode -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int driver = bgi::installuserdriver(c.name, nullptr), mode = c.mode;
        bgi::initgraph(&driver, &mode, nullptr);
        // initgraph also reports a failure through the driver variable, with the same code that
        // graphresult gives.
        EXPECT_EQ(driver, c.result);
        // Kept in a variable because the call resets the result, and the value is needed again for
        // the message lookup.
        int result = bgi::graphresult();
        EXPECT_EQ(result, c.result);
        EXPECT_NE(std::string(bgi::grapherrormsg(result)).find(c.words), std::string::npos)
            << bgi::grapherrormsg(result);
        EXPECT_FALSE(bgi::graphics_on());
        EXPECT_EQ(bgi::framebuffer(), nullptr);
    }
    EXPECT_EQ(bgi::installuserdriver("", nullptr), bgi::grError);

    // A video name that is not known fails at initgraph, and the message must quote the name so
    // the user can find the wrong setting.
    setenv("BRELK_VIDEO", "vga-card", 1);
    EXPECT_EQ(start(2), bgi::grNotDetected);
    EXPECT_NE(std::string(bgi::grapherrormsg(bgi::grNotDetected)).find("vga-card"),
              std::string::npos);
}

TEST_F(Bgi, DacStartsWithTheEgaColoursAndLoadsBlocks) {
    ASSERT_EQ(start(0), bgi::grOk);
    std::uint8_t dac[768];
    bgi::get_dac_block(0, 256, dac);
    // Levels run from 0 to 63, in the order red, green, blue. Colour 6 is the irregular one: its
    // green is halved to 21, which makes brown instead of dark yellow.
    const std::uint8_t ega[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(dac[3 * i + k], ega[i][k]) << i;

    // A block from register 250 on: past 255 is ignored; levels keep 6 bits.
    const std::uint8_t block[] = {1,  2,  3,  63, 64, 255, 7,  8,  9,  10, 11, 12,
                                  13, 14, 15, 16, 17, 18,  19, 20, 21, 22, 23, 24};
    // Eight registers from 250 would reach 257. The first six triples land in 250 to 255, so the
    // last byte stored is 18, and the triples starting at 19 and 22 are dropped rather than
    // wrapped to registers 0 and 1.
    bgi::set_dac_block(250, 8, block);
    bgi::get_dac_block(0, 256, dac);
    EXPECT_EQ(dac[3 * 249], 36 + 3);  // untouched
    EXPECT_EQ(dac[3 * 250 + 2], 3);
    EXPECT_EQ(dac[3 * 251 + 0], 63);
    EXPECT_EQ(dac[3 * 251 + 1], 0);   // 64 & 63
    EXPECT_EQ(dac[3 * 251 + 2], 63);  // 255 & 63
    EXPECT_EQ(dac[3 * 255 + 2], 18);
}

TEST_F(Bgi, DrawingClipsToTheScreen) {
    ASSERT_EQ(start(0), bgi::grOk);
    bgi::putpixel(-1, 0, 5);
    bgi::putpixel(320, 0, 5);
    bgi::putpixel(0, 200, 5);
    // With coordinates this large, y * 320 + x does not fit an int, so the range check has to come
    // before the offset is worked out.
    bgi::putpixel(1 << 30, -(1 << 30), 5);
    EXPECT_EQ(lit(), 0);
    EXPECT_EQ(bgi::getpixel(-1, -1), 0u);
    // Colours keep their low 8 bits: 0x1FF is stored as 0xFF.
    bgi::putpixel(319, 199, 0x1FF);
    EXPECT_EQ(bgi::getpixel(319, 199), 0xFFu);

    bgi::cleardevice();
    bgi::setcolor(7);
    // The ends are 4000000000 apart, more than an int holds, so clipping needs wider arithmetic
    // for the differences.
    bgi::line(-2000000000, 5, 2000000000, 5);  // the whole of row 5
    EXPECT_EQ(lit(), 320);
    bgi::moveto(10, -2000000000);
    bgi::lineto(10, 2000000000);  // and of column 10
    // Column 10 has 200 pixels, but the one at (10, 5) was already lit by the row, which leaves
    // 199 new ones.
    EXPECT_EQ(lit(), 320 + 199);
    EXPECT_EQ(bgi::getx(), 10);
    // Its four edges pass outside the screen, so it must light nothing; the count after the
    // diagonal would show a stray pixel.
    bgi::rectangle(-5, -5, 400, 300);  // wholly outside the screen
    bgi::setcolor(8);
    // The line is y = x + 10, so it enters at (0, 10) and leaves at (189, 199), 190 pixels. It
    // meets column 10 at (10, 20), hence the 1 taken off the count, and would meet row 5 only at x
    // = -5. Clipping that rounds the slope would miss these exact ends.
    bgi::line(-2000000000, -1999999990, 2000000000, 2000000010);  // a far diagonal
    EXPECT_EQ(bgi::getpixel(0, 10), 8u);
    EXPECT_EQ(bgi::getpixel(189, 199), 8u);
    EXPECT_EQ(lit(), 320 + 199 + 190 - 1);
    bgi::setcolor(7);
    // Four columns and four rows of the first A fit on the screen; the second A starts at x = 324
    // and is lost whole.
    bgi::outtextxy(316, 196, "AA");
    bgi::outtextxy(-4, -4, "A");
    bgi::outtextxy(2000000000, 0, "A");
    EXPECT_EQ(bgi::getpixel(316 + 2, 196 + 1), 7u) << "the part of A on the screen";
}

TEST_F(Bgi, ColumnsClipAsTheirPixelsWould) {
    ASSERT_EQ(start(0), bgi::grOk);
    // Large enough for the biggest case, 40 columns of 600. Values run from 1 to 251 and never 0,
    // so a drawn pixel always differs from the cleared screen.
    std::vector<std::uint8_t> colours(40 * 600);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<std::uint8_t>(i % 251 + 1);
    // The cases cross each edge, miss the screen, or have no columns or no height. For y = 250 and
    // height 120 the first 51 bytes of each column fall below the screen, so drawing must start
    // with byte 51 at row 199.
    const struct {
        int x, y;
        long columns, height;
    } cases[] = {{0, 199, 40, 200},        {5, 250, 3, 120},  {6, 30, 33, 100},
                 {300, 100, 40, 600},      {-20, 0, 40, 1},   {8, -1, 2, 5},
                 {9, 200, 1, 1},           {-40, 50, 40, 10}, {320, 50, 1, 10},
                 {10, 50, 0, 5},           {10, 50, 5, 0},    {11, 1 << 30, 40, 600},
                 {12, -(1 << 30), 40, 600}};
    for (const auto& c : cases) {
        bgi::cleardevice();
        // The source holds whole columns one after another, bottom pixel first. Clipping must
        // still step by the full height from one column to the next.
        bgi::putcolumns_up(c.x, c.y, colours.data(), c.columns, c.height);
        // A copy is needed here, because the same framebuffer is cleared and drawn again for the
        // reference.
        const std::vector<std::uint8_t> drawn(bgi::framebuffer(), bgi::framebuffer() + 320 * 200);
        bgi::cleardevice();
        for (long k = 0; k < c.columns; ++k)
            for (long i = 0; i < c.height; ++i)
                bgi::putpixel(static_cast<int>(c.x + k), static_cast<int>(c.y - i),
                              colours[k * c.height + i]);
        const std::vector<std::uint8_t> pixels(bgi::framebuffer(), bgi::framebuffer() + 320 * 200);
        EXPECT_EQ(drawn, pixels) << "x " << c.x << " y " << c.y << " columns " << c.columns
                                 << " height " << c.height;
    }
    bgi::putcolumns_up(0, 199, colours.data(), 2, 200);  // upwards from the bottom row
    EXPECT_EQ(bgi::getpixel(0, 199), colours[0]);
    EXPECT_EQ(bgi::getpixel(0, 0), colours[199]);
    EXPECT_EQ(bgi::getpixel(1, 199), colours[200]);
}

TEST_F(Bgi, LinesAndRectangles) {
    ASSERT_EQ(start(0), bgi::grOk);
    bgi::setcolor(3);
    // x advances by 10 and y by 5, so there is one pixel for each of the 11 columns from 10 to 20,
    // both ends included.
    bgi::line(10, 10, 20, 15);  // both ends, one pixel per column
    EXPECT_EQ(bgi::getpixel(10, 10), 3u);
    EXPECT_EQ(bgi::getpixel(20, 15), 3u);
    EXPECT_EQ(lit(), 11);
    bgi::cleardevice();
    bgi::rectangle(30, 40, 10, 20);  // corners in either order
    // The box is 21 pixels wide and high: two rows of 21, and two sides of 19 without the corners,
    // 80 in all.
    EXPECT_EQ(lit(), 2 * 21 + 2 * 19);
    for (int x = 10; x <= 30; ++x) EXPECT_EQ(bgi::getpixel(x, 20) + bgi::getpixel(x, 40), 6u);
    EXPECT_EQ(bgi::getpixel(11, 21), 0u);
}

TEST_F(Bgi, ExclusiveOrDrawingUndoesItself) {
    ASSERT_EQ(start(0), bgi::grOk);
    bgi::setcolor(9);
    bgi::rectangle(0, 0, 50, 50);
    bgi::setfillstyle(bgi::SOLID_FILL, 2);
    bgi::floodfill(5, 5, 9);
    std::vector<std::uint8_t> before(bgi::framebuffer(), bgi::framebuffer() + 320 * 200);
    bgi::setcolor(6);
    bgi::setwritemode(bgi::XOR_PUT);
    // Corners need care in this mode: a corner drawn by both of its edges would be inverted twice
    // and vanish. The checks at (20, 20) and (60, 30) are corners for that reason, giving 6 ^ 2 =
    // 4 over the fill and 6 over the empty screen.
    bgi::rectangle(20, 20, 60, 30);
    // Each row is a separate stroke after a moveto, so no pixel is shared between strokes and the
    // 8 x 8 block is inverted once.
    for (int i = 0; i < 8; ++i) {
        bgi::moveto(40, 40 + i);
        bgi::lineto(47, 40 + i);
    }
    EXPECT_EQ(bgi::getpixel(20, 20), 6u ^ 2u);
    EXPECT_EQ(bgi::getpixel(60, 30), 6u);
    EXPECT_EQ(bgi::getpixel(43, 43), 6u ^ 2u);
    // The same shapes drawn again restore the picture, because a ^ b ^ b is a. This includes x =
    // 50, where the rectangle crosses the outline of colour 9.
    bgi::rectangle(20, 20, 60, 30);
    for (int i = 0; i < 8; ++i) {
        bgi::moveto(40, 40 + i);
        bgi::lineto(47, 40 + i);
    }
    std::vector<std::uint8_t> after(bgi::framebuffer(), bgi::framebuffer() + 320 * 200);
    EXPECT_EQ(before, after);
    // Leaves plain copying set for later drawing, without relying on initgraph to reset the write
    // mode.
    bgi::setwritemode(bgi::COPY_PUT);
}

TEST_F(Bgi, FloodFillStopsAtTheBorderColourOnly) {
    ASSERT_EQ(start(0), bgi::grOk);
    bgi::setcolor(4);
    bgi::rectangle(10, 10, 100, 60);
    bgi::setcolor(5);
    bgi::rectangle(30, 20, 40, 30);         // another colour inside: filled over
    bgi::putpixel(50, 50, 4);               // a border-coloured dot inside stays
    bgi::setfillstyle(bgi::SOLID_FILL, 5);  // the fill colour is met inside
    // The inner box's outline already has the fill colour, so a fill that took such pixels as
    // finished would stop there and never reach (35, 25). Only colour 4 may stop it.
    bgi::floodfill(11, 11, 4);
    EXPECT_EQ(bgi::getpixel(35, 25), 5u);
    EXPECT_EQ(bgi::getpixel(30, 20), 5u);
    EXPECT_EQ(bgi::getpixel(50, 50), 4u);
    EXPECT_EQ(bgi::getpixel(99, 59), 5u);
    EXPECT_EQ(bgi::getpixel(10, 10), 4u);
    EXPECT_EQ(bgi::getpixel(9, 9), 0u);
    EXPECT_EQ(bgi::getpixel(101, 61), 0u);

    bgi::setfillstyle(bgi::SOLID_FILL, 7);
    bgi::floodfill(10, 30, 4);  // a seed on the border fills nothing
    bgi::floodfill(-1, 30, 4);  // nor one off the screen
    EXPECT_EQ(bgi::getpixel(0, 0), 0u);
    // The fill has to go round the box to reach (319, 199), and the inside keeps its earlier
    // colour 5 because the outline of colour 4 holds.
    bgi::floodfill(0, 0, 4);  // outside the box: all but the box
    EXPECT_EQ(bgi::getpixel(319, 199), 7u);
    EXPECT_EQ(bgi::getpixel(35, 25), 5u);
}

TEST_F(Bgi, TextIsTheFontsSetPixelsOnly) {
    ASSERT_EQ(start(0), bgi::grOk);
    bgi::setfillstyle(bgi::SOLID_FILL, 1);
    bgi::setcolor(2);
    bgi::rectangle(0, 0, 100, 20);
    bgi::floodfill(5, 5, 2);
    bgi::setcolor(14);
    // The literal is split because a hex escape takes in as many hex digits as follow, and A is
    // one.
    bgi::outtextxy(8, 4,
                   "\xC9"
                   "A");  // code page 437 box corner, then A
    for (int g = 0; g < 2; ++g) {
        const auto& glyph = bgi::font8x8[g == 0 ? 0xC9 : 'A'];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                // The top bit of a glyph row is its leftmost pixel, so column c is bit 7 - c.
                // Clear bits must leave the background colour 1 in place.
                unsigned want = (glyph[r] >> (7 - c)) & 1 ? 14u : 1u;
                EXPECT_EQ(bgi::getpixel(8 + 8 * g + c, 4 + r), want) << g << " " << r << "," << c;
            }
    }
    EXPECT_EQ(bgi::textwidth("abc"), 24);
    EXPECT_EQ(bgi::textheight("abc"), 8);
}

TEST_F(Bgi, DrawingWhileGraphicsAreOffDoesNothing) {
    // No mode was started in this test, so this close, and the one in TearDown, must be harmless
    // with graphics already off.
    bgi::closegraph();
    bgi::putpixel(1, 1, 1);
    bgi::cleardevice();
    bgi::floodfill(1, 1, 2);
    bgi::outtextxy(0, 0, "x");
    EXPECT_EQ(bgi::getpixel(1, 1), 0u);
    EXPECT_EQ(bgi::framebuffer(), nullptr);
    EXPECT_FALSE(bgi::write_png("/tmp/never-written.png"));
}

TEST(Screenshots, OneSequenceAcrossProcesses) {
    test::TempDir dir;
    // The directory is not made here, so the programs have to create it themselves, possibly
    // several at the same moment.
    auto shots = dir / "shots";
    // Four editors at once, each waiting twice: eight numbers, none twice.
    std::vector<std::thread> runs;
    // Each thread writes its own element and the vector is not resized, so no lock is needed; the
    // values are read after the joins.
    std::vector<int> codes(4, -1);
    for (int i = 0; i < 4; ++i)
        runs.emplace_back([&, i] {
            codes[i] = test::run({test::program("stredit_probe").string(), "x", "10", "10"},
                                 {.env = {{"BRELK_KEYS", "a {Enter}"},
                                          {"BRELK_KEYS_FILE", std::nullopt},
                                          {"BRELK_SCREENSHOTS", shots.string()}}})
                           .exit_code;
        });
    for (auto& t : runs) t.join();
    for (int c : codes) EXPECT_EQ(c, 0);
    auto files = test::screenshots(shots);
    ASSERT_EQ(files.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        char want[32];
        std::snprintf(want, sizeof want, "%04d-stredit_probe.png", i + 1);
        EXPECT_EQ(files[i].filename().string(), want);
        auto image = test::read_png(files[i]);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 640);
        EXPECT_TRUE(image->indexed);
    }
}

// Links planted at the next pictures' names are replaced, not written
// through; one planted at the counter is not followed (no picture is then
// numbered).
TEST(Screenshots, LinksPlantedInTheDirectoryAreNotWrittenThrough) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    const auto shots = dir / "shots", victim = dir / "victim.txt", dangling = dir / "made";
    fs::create_directories(shots);
    test::write_file(victim, "the user's\n");
    fs::create_symlink(victim, shots / "0001-stredit_probe.png");
    // This link's target does not exist, so writing through it would show as a newly made file.
    fs::create_symlink(dangling, shots / "0002-stredit_probe.png");
    auto run_in = [&](const fs::path& where) {
        return test::run({test::program("stredit_probe").string(), "x", "10", "10"},
                         {.env = {{"BRELK_KEYS", "a {Enter}"},
                                  {"BRELK_KEYS_FILE", std::nullopt},
                                  {"BRELK_SCREENSHOTS", where.string()}}});
    };
    auto r = run_in(shots);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(test::read_file(victim), "the user's\n");
    EXPECT_FALSE(fs::exists(dangling));
    for (const char* name : {"0001-stredit_probe.png", "0002-stredit_probe.png"}) {
        EXPECT_FALSE(fs::is_symlink(shots / name)) << name;
        EXPECT_TRUE(test::read_png(shots / name)) << name;
    }
    // Pictures pass through temporary files with this text in their names, and none may be left
    // behind.
    for (const auto& e : fs::directory_iterator(shots))
        EXPECT_EQ(e.path().string().find("brelk-tmp"), std::string::npos) << e.path();

    const auto counted = dir / "counted";
    fs::create_directories(counted);
    test::write_file(dir / "number.txt", "7\n");
    // Following this link would use and advance the user's number, so the 7 must survive.
    fs::create_symlink(dir / "number.txt", counted / ".sequence");
    r = run_in(counted);
    // Failing to number a picture costs the picture, not the program: it reports on its error
    // output and still exits with 0.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(test::read_file(dir / "number.txt"), "7\n");
    EXPECT_TRUE(test::screenshots(counted).empty());
    EXPECT_NE(r.err.find("Cannot number a screenshot"), std::string::npos) << r.err;
}

}  // namespace

TEST(GraphicsShutdown, RunsOnceHoweverTheProgramEnds) {
    // With a key script the clean exit is armed before graphics start, which
    // puts the graphics shutdown after the program's own teardown.
    const char* ways[] = {"return", "exit", "clean", "twice"};
    // Each way of ending runs with and without a key script, eight runs in all. Error output must
    // stay empty, so even a complaint that leaves the exit code at 0 fails the test.
    for (const char* how : ways)
        for (bool script : {false, true}) {
            SCOPED_TRACE(std::string(how) + (script ? " with a key script" : ""));
            std::map<std::string, std::optional<std::string>> env = {
                {"BRELK_KEYS_FILE", std::nullopt}};
            if (script) env["BRELK_KEYS"] = "a";
            auto r = test::run({test::program("graphics_probe").string(), how}, {.env = env});
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.err, "");
        }
}
