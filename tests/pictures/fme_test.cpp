// fmeout and fmein as a user runs them: frames out to PNG and back, the
// PNG as an independent decoder (Pillow) reads it, the insertion point's
// sources, coding, damaged pictures and batches.
#include <gtest/gtest.h>

#include "sprite/sprite.hpp"
#include "tests/pictures/run.hpp"
#include "tests/pictures/sprites.hpp"
#include "tools/mkdemo/sprites.hpp"

namespace {

using pictures_test::Bytes;
using pictures_test::run_in;

// Entry 0 and entry 9 share a colour, as do 5 and 6; components 0 to 63.
Bytes palette() {
    // Past entry 63 the formula repeats: entries 7 and 71 are both (7, 21, 50). A colour thus does
    // not tell its index, and a picture comes back right only if its indices are kept.
    return pictures_test::pal_of([](int i) {
        if (i == 9) return std::tuple{0, 0, 0};
        if (i == 6) i = 5;
        return std::tuple{i % 64, (i * 3) % 64, (i * 7 + 1) % 64};
    });
}

// Index 0 is a clear pixel. The diagonals where x + y is a multiple of 5 break up the columns, and
// column 2 is wholly clear. The rest is 1 to 250: (1, 0) gives 1 + 11 = 12.
std::uint8_t figure(int x, int y) {
    if ((x + y) % 5 == 0 || x == 2) return 0;
    return static_cast<std::uint8_t>(1 + (x * 11 + y * 7) % 250);
}
// From 1 to 255, so the cell has no clear pixel.
std::uint8_t solid(int x, int y) {
    return static_cast<std::uint8_t>(1 + (x * 13 + y) % 255);
}
// A chequerboard of 6 and 9. Entry 6 has the colour of entry 5, so a lookup by colour could answer
// 5 for 6.
std::uint8_t tied(int x, int y) {
    return static_cast<std::uint8_t>((x + y) % 2 ? 9 : 6);
}

sprite::Fme read(const test::fs::path& path) {
    sprite::Fme f;
    EXPECT_EQ(sprite::read_fme(test::read_bytes(path), f), "") << path;
    return f;
}

TEST(Frames, OutAndBackGiveThePixelsInsertionAndFlipAndFmeinsOwnBytes) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    const struct {
        const char* name;
        Bytes fme;
    } cases[] = {
        {"coded.fme", test::fme(-12, -30, 0, pictures_test::cell(17, 30, figure, true))},
        {"plain.fme", test::fme(5, 7, 1, pictures_test::cell(9, 4, solid, false))},
        {"tied.fme",
         test::fme(-2147483647 - 1, 2147483647, 1, pictures_test::cell(3, 3, tied, false))},
        // Plain with transparent pixels, the coding of other writers.
        {"other.fme", test::fme(0, 0, 0, pictures_test::cell(20, 20, figure, false))},
        // The sample's.
        {"torch.fme", mkdemo::torch_fme()},
        {"key.fme", mkdemo::key_fme()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The output names are the same in each round. The ASSERTs on the exit codes keep a failed
        // run from being judged by the files of the round before.
        test::write_bytes(dir / c.name, c.fme);
        auto r = run_in(dir, "fmeout", {c.name, "p.pal", "a.png"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        r = run_in(dir, "fmein", {"a.png", "p.pal", "A.FME"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const sprite::Fme in = read(dir / c.name), out = read(dir / "A.FME");
        // Decoded pixels are compared and not the files, because fmein chooses the cell's coding
        // itself: other.fme is plain and may come back coded.
        EXPECT_EQ(out.cell.pixels, in.cell.pixels);
        EXPECT_EQ(out.cell.width, in.cell.width);
        // tied.fme has the least int for x and the greatest for y, so both must pass through the
        // PNG without loss. The least is written -2147483647 - 1 because 2147483648 does not fit
        // an int.
        EXPECT_EQ(out.frame.insert_x, in.frame.insert_x);
        EXPECT_EQ(out.frame.insert_y, in.frame.insert_y);
        EXPECT_EQ(out.frame.flip, in.frame.flip);
        // fmein's own frame comes back byte for byte.
        ASSERT_EQ(run_in(dir, "fmeout", {"A.FME", "p.pal", "b.png"}).exit_code, 0);
        ASSERT_EQ(run_in(dir, "fmein", {"b.png", "p.pal", "B.FME"}).exit_code, 0);
        EXPECT_EQ(test::read_bytes(dir / "B.FME"), test::read_bytes(dir / "A.FME"));
    }
}

TEST(Frames, ThePngIsAPalettePictureWithIndexZeroClearAndTheInsertionChunk) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    test::write_bytes(dir / "f.fme",
                      test::fme(-8, -30, 1, pictures_test::cell(17, 30, figure, true)));
    ASSERT_EQ(run_in(dir, "fmeout", {"f.fme", "p.pal", "f.png"}).exit_code, 0);
    const auto r = pictures_test::python(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
pal = im.getpalette()
print(im.mode, im.size[0], im.size[1], im.info.get("transparency"), im.info.get("brelk-insert"))
print(pal[3 * 7], pal[3 * 7 + 1], pal[3 * 7 + 2], " ".join(str(im.getpixel((x, 0))) for x in range(17)))
)",
                                         {(dir / "f.png").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Row 0 of the figure, beginning 0 12 0 34. Finding it as the first row Pillow reads shows
    // that the picture is not upside down and that the indices are kept.
    std::string top;
    for (int x = 0; x < 17; ++x) top += (x ? " " : "") + std::to_string(figure(x, 0));
    // Colours times 4: entry 7 is (7, 21, 50).
    EXPECT_EQ(r.out, "P 17 30 0 -8 -30 1\n28 84 200 " + top + "\n");
}

TEST(Frames, TheInsertionPointComesFromTheArgumentsTheChunkOrTheBottomCentre) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    // Pillow's palette pictures: with and without the chunk, with a damaged one.
    const auto made = pictures_test::python(R"(
import sys
from PIL import Image, PngImagePlugin
d, pal = sys.argv[1], open(sys.argv[2], "rb").read()
im = Image.new("P", (7, 5))
im.putpalette([4 * v for v in pal])
im.putdata([0 if (x + y) % 3 == 0 else 1 + x + 7 * y for y in range(5) for x in range(7)])
im.save(d + "/plain.png", transparency=0)
for name, text in (("chunk.png", "3 -4 1"), ("bad.png", "3 -4")):
    info = PngImagePlugin.PngInfo()
    info.add_text("brelk-insert", text)
    im.save(d + "/" + name, transparency=0, pnginfo=info)
)",
                                            {dir.path().string(), (dir / "p.pal").string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // The cell the test lays out: rows from the top, index 0 where (x + y) % 3 == 0.
    auto picture = [](int x, int y) {
        // Must stay the same formula as in the script. The indices of opaque pixels lie between 1
        // and 35 and differ from place to place, so a shifted or turned cell shows.
        return static_cast<std::uint8_t>((x + y) % 3 == 0 ? 0 : 1 + x + 7 * y);
    };
    const Bytes cell = pictures_test::smaller_cell(7, 5, picture);
    auto frame = [&](const std::vector<std::string>& args) {
        const auto r = run_in(dir, "fmein", args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return std::pair{test::read_bytes(dir / "OUT.FME"), r.err};
    };
    // With nothing given, the point follows from the size and the flip is 0: a width of 7 gives
    // -(7 / 2) = -3, a height of 5 gives -5.
    EXPECT_EQ(frame({"plain.png", "p.pal", "OUT.FME"}).first, test::fme(-3, -5, 0, cell));
    EXPECT_EQ(frame({"chunk.png", "p.pal", "OUT.FME"}).first, test::fme(3, -4, 1, cell));
    // The arguments replace the two coordinates; the flip of 1 still comes from the chunk.
    EXPECT_EQ(frame({"chunk.png", "p.pal", "OUT.FME", "-100", "20"}).first,
              test::fme(-100, 20, 1, cell));
    // This chunk has two numbers where three are wanted. It is dropped whole, so its 3 and -4 are
    // not used either, and the run succeeds with a warning.
    const auto [bytes, err] = frame({"bad.png", "p.pal", "OUT.FME"});
    EXPECT_EQ(bytes, test::fme(-3, -5, 0, cell));
    EXPECT_NE(err.find("warning"), std::string::npos);
    EXPECT_EQ(run_in(dir, "fmein", {"plain.png", "p.pal", "OUT.FME", "1", "x"}).exit_code, 1);
}

TEST(Frames, CellsAreCodedWhenThatIsSmaller) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    // One opaque pixel in a column of 40, the rest clear, so coding pays; solid has no clear
    // pixels to save on.
    auto sparse = [](int x, int y) { return static_cast<std::uint8_t>(x == y ? 3 : 0); };
    for (const auto& [figure, w, h, coded] :
         {std::tuple{pictures_test::Figure(sparse), 40, 40, true},
          std::tuple{pictures_test::Figure(solid), 40, 40, false},
          // A column of 300 clear pixels takes three runs; 200 opaque, two groups.
          std::tuple{pictures_test::Figure([](int x, int y) {
                         // Column 0 is clear for y 0 to 299 and index 1 for y 300 to 499; column 1
                         // is wholly clear.
                         return static_cast<std::uint8_t>(x == 0 ? (y < 300 ? 0 : 1) : 0);
                     }),
                     2, 500, true}}) {
        // The input has the other coding from the one expected, so fmein cannot pass by handing on
        // what it was given but has to choose.
        test::write_bytes(dir / "in.fme",
                          test::fme(0, 0, 0, pictures_test::cell(w, h, figure, !coded)));
        ASSERT_EQ(run_in(dir, "fmeout", {"in.fme", "p.pal", "in.png"}).exit_code, 0);
        ASSERT_EQ(run_in(dir, "fmein", {"in.png", "p.pal", "OUT.FME", "0", "0"}).exit_code, 0);
        EXPECT_EQ(test::read_bytes(dir / "OUT.FME"),
                  test::fme(0, 0, 0, pictures_test::cell(w, h, figure, coded)));
    }
}

TEST(Frames, DamagedInputsAreRefusedAndABatchGoesOn) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    test::fs::create_directory(dir / "in");
    // Frames as fmein codes them, so that they come back byte for byte.
    test::write_bytes(dir / "in" / "A.FME",
                      test::fme(1, 2, 0, pictures_test::smaller_cell(5, 6, figure)));
    test::write_bytes(dir / "in" / "b.fme",
                      test::fme(3, 4, 1, pictures_test::smaller_cell(4, 4, solid)));
    Bytes cut = test::fme(0, 0, 0, pictures_test::cell(5, 6, solid, false));
    cut.resize(cut.size() - 1);
    test::write_bytes(dir / "in" / "CUT.FME", cut);
    test::write_file(dir / "in" / "notes.txt", "not a frame");
    // A name that, read the DOS way, would write beside the output directory.
    test::write_bytes(dir / "in" / "..\\EVIL.FME",
                      test::fme(1, 2, 0, pictures_test::cell(5, 6, figure, true)));
    auto r = run_in(dir, "fmeout", {"in", "p.pal", "png"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("EVIL.FME has a name a batch does not take"), std::string::npos) << r.err;
    EXPECT_FALSE(test::fs::exists(dir / "EVIL.PNG"));
    // On a system where the backslash is an ordinary character of a file name, this would be a
    // file inside png; the check before looks for one beside it.
    EXPECT_FALSE(test::fs::exists(dir / "png" / "..\\EVIL.PNG"));
    EXPECT_NE(r.err.find("CUT.FME"), std::string::npos) << r.err;
    // The extension in the case of the name.
    EXPECT_TRUE(test::fs::exists(dir / "png" / "A.PNG"));
    EXPECT_TRUE(test::fs::exists(dir / "png" / "b.png"));
    EXPECT_FALSE(test::fs::exists(dir / "png" / "CUT.png"));
    // Exactly A.PNG and b.png: nothing for notes.txt, the cut frame or the name with a backslash.
    EXPECT_EQ(std::distance(test::fs::directory_iterator(dir / "png"), {}), 2);
    // And back, the pictures into frames of the same names.
    test::write_file(dir / "png" / "broken.png", "\x89PNG\r\n\x1a\n not really");
    r = run_in(dir, "fmein", {"png", "p.pal", "fme"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("broken.png"), std::string::npos) << r.err;
    EXPECT_EQ(test::read_bytes(dir / "fme" / "A.FME"), test::read_bytes(dir / "in" / "A.FME"));
    EXPECT_EQ(test::read_bytes(dir / "fme" / "b.fme"), test::read_bytes(dir / "in" / "b.fme"));
    EXPECT_FALSE(test::fs::exists(dir / "fme" / "broken.fme"));
    // One file: refused, nothing written, the old file kept.
    test::write_file(dir / "OLD.FME", "old");
    // The output exists beforehand and its text must survive, so a picture that fails to decode
    // must not cost the user the old frame.
    r = run_in(dir, "fmein", {"png/broken.png", "p.pal", "OLD.FME"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find("nothing written"), std::string::npos);
    EXPECT_EQ(test::read_file(dir / "OLD.FME"), "old");
    // A missing input is told apart from a damaged one: 2, not 3.
    EXPECT_EQ(run_in(dir, "fmeout", {"missing.fme", "p.pal", "x.png"}).exit_code, 2);
}

TEST(Frames, DitheredFramesKeepIndexZeroForTheClearPixelsAlone) {
    test::TempDir dir;
    test::write_bytes(dir / "p.pal", palette());
    // Pillow: a dark RGBA ramp whose every fourth column is clear.
    const auto made = pictures_test::python(R"(
import sys
from PIL import Image
im = Image.new("RGBA", (32, 24))
im.putdata([(x * 3, y * 2, x + y, 0 if x % 4 == 1 else 255) for y in range(24) for x in range(32)])
im.save(sys.argv[1] + "/ramp.png")
)",
                                            {dir.path().string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    ASSERT_EQ(run_in(dir, "fmein", {"--dither", "ramp.png", "p.pal", "D.FME"}).exit_code, 0);
    ASSERT_EQ(run_in(dir, "fmein", {"ramp.png", "p.pal", "N.FME"}).exit_code, 0);
    const sprite::Fme d = read(dir / "D.FME"), n = read(dir / "N.FME");
    int differ = 0;
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 24; ++y) {
            // The pixel at (0, 0) is opaque black, close to entry 0 in colour; it must still get
            // another entry, such as 9, which is (0, 0, 0). Otherwise dark opaque pixels would
            // turn clear.
            EXPECT_EQ(d.cell.at(x, y) == 0, x % 4 == 1) << x << "," << y;
            differ += d.cell.at(x, y) != n.cell.at(x, y);
        }
    // Shows that --dither has an effect; the check above would pass on an undithered frame too.
    EXPECT_GT(differ, 0);
}

}  // namespace
