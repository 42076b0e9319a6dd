// The sprite reader on files laid out from the format tables: pixels of
// plain and coded cells, frames, sprites whose structures are shared, and
// damaged files refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sprite/sprite.hpp"
#include "tests/support/spritefile.hpp"

namespace {

using test::Bytes;

// Rows from the top of a cell, as a string of colour digits.
std::vector<std::string> rows(const sprite::Cell& c) {
    std::vector<std::string> out;
    for (int y = 0; y < c.height; ++y) {
        std::string r;
        for (int x = 0; x < c.width; ++x) r += static_cast<char>('0' + c.at(x, y));
        out.push_back(r);
    }
    return out;
}

TEST(Cells, PlainColumnsGoLeftToRightEachFromTheBottom) {
    // Columns bottom first: column 0 = 1 2 3, column 1 = 4 5 6.
    sprite::Cell c;
    ASSERT_EQ(sprite::read_cell(test::plain_cell(2, 3, {1, 2, 3, 4, 5, 6}), 0, c), "");
    EXPECT_FALSE(c.compressed);
    EXPECT_EQ(rows(c), (std::vector<std::string>{"36", "25", "14"}));
}

TEST(Cells, CodedGroupsAreLiteralsOrTransparentRunsCutAtTheColumnsEnd) {
    const Bytes literal = {2, 7, 8, 130};    // 7 8 then two transparent
    const Bytes runs = {0, 129, 1, 9, 200};  // an empty group, 1 transparent, 9, then a cut run
    const Bytes cut = {5, 1, 2, 3, 4, 5};    // five literals where four fit
    sprite::Cell c;
    ASSERT_EQ(sprite::read_cell(test::coded_cell(3, 4, {literal, runs, cut}), 0, c), "");
    EXPECT_TRUE(c.compressed);
    EXPECT_EQ(rows(c), (std::vector<std::string>{"004", "003", "892", "701"}));
}

TEST(Cells, GroupByte128IsLiteralAnd129Transparent) {
    // 128 brings 128 literal bytes; 129 one transparent pixel and no byte.
    Bytes literal = {128};
    for (int i = 0; i < 128; ++i) literal.push_back(static_cast<std::uint8_t>(1 + i % 9));
    sprite::Cell c;
    ASSERT_EQ(sprite::read_cell(test::coded_cell(1, 128, {literal}), 0, c), "");
    for (int i = 0; i < 128; ++i) EXPECT_EQ(c.pixels[i], 1 + i % 9) << i;
    // 129 then 7: a transparent pixel at the bottom, 7 above it.
    ASSERT_EQ(sprite::read_cell(test::coded_cell(1, 2, {{129, 1, 7}}), 0, c), "");
    EXPECT_EQ(c.pixels, (Bytes{0, 7}));
}

TEST(Cells, AColumnHoldsAtMostAsManyEmptyGroupsAsPixels) {
    // Height 3: three empty groups and the pixels are read; a fourth is damage.
    Bytes three = {0, 0, 0, 3, 4, 5, 6};
    Bytes four = {0, 0, 0, 0, 3, 4, 5, 6};
    sprite::Cell c;
    ASSERT_EQ(sprite::read_cell(test::coded_cell(1, 3, {three}), 0, c), "");
    EXPECT_EQ(c.pixels, (Bytes{4, 5, 6}));
    // Spread among the groups that draw as well.
    ASSERT_EQ(sprite::read_cell(test::coded_cell(1, 3, {{0, 1, 4, 0, 129, 0, 1, 6}}), 0, c), "");
    EXPECT_EQ(c.pixels, (Bytes{4, 0, 6}));
    EXPECT_NE(sprite::read_cell(test::coded_cell(1, 3, {four}), 0, c), "");
    EXPECT_NE(sprite::read_cell(test::coded_cell(1, 3, {{0, 1, 4, 0, 129, 0, 0, 1, 6}}), 0, c), "");
    EXPECT_TRUE(c.pixels.empty());
}

TEST(Cells, DamagedCellsAreRefused) {
    Bytes negative_offset = test::coded_cell(1, 2, {{2, 1, 1}});
    test::put_int(negative_offset, 24, -8);
    Bytes far_offset = test::coded_cell(1, 2, {{2, 1, 1}});
    test::put_int(far_offset, 24, 1000);
    Bytes bad_kind = test::plain_cell(1, 1, {1});
    test::put_int(bad_kind, 8, 2);
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"short header", Bytes(20, 0)},
        {"no width", test::plain_cell(0, 4, {})},
        {"negative height", test::plain_cell(4, -1, {})},
        {"huge", test::plain_cell(65536, 65536, {1})},
        {"pixels missing", test::plain_cell(4, 4, Bytes(15, 1))},
        {"column table missing", test::coded_cell(4, 4, {})},
        {"negative column offset", negative_offset},
        {"column offset outside", far_offset},
        {"column runs out", test::coded_cell(1, 5, {{3, 1, 1, 1}})},
        {"literal runs out", test::coded_cell(1, 5, {{5, 1, 1}})},
        {"unknown compression", bad_kind},
    };
    for (const auto& k : cases) {
        sprite::Cell c;
        EXPECT_NE(sprite::read_cell(k.file, 0, c), "") << k.what;
        EXPECT_TRUE(c.pixels.empty()) << k.what;
    }
}

TEST(Frames, HeaderGivesInsertionPointAndFlip) {
    sprite::Fme f;
    ASSERT_EQ(sprite::read_fme(test::fme(-5, -12, 1, test::plain_cell(1, 1, {9})), f), "");
    EXPECT_EQ(f.frame.insert_x, -5);
    EXPECT_EQ(f.frame.insert_y, -12);
    EXPECT_TRUE(f.frame.flip);
    EXPECT_EQ(f.cell.at(0, 0), 9);

    Bytes inside = test::fme(0, 0, 0, test::plain_cell(1, 1, {9}));
    test::put_int(inside, 12, 8);  // the cell inside the frame header
    EXPECT_NE(sprite::read_fme(inside, f), "");
    EXPECT_NE(sprite::read_fme(Bytes(31, 0), f), "");
}

TEST(Wax, ViewsSharingASequenceReadItOnce) {
    test::WaxFile w;
    const long cell_a = w.cell(test::plain_cell(1, 1, {5}));
    const long cell_b = w.cell(test::plain_cell(2, 1, {6, 7}));
    const long f0 = w.frame(-1, -1, 0, cell_a);
    const long f1 = w.frame(-2, -1, 1, cell_b);
    const long f2 = w.frame(-3, -1, 0, cell_a);  // a second frame of the same cell
    const long walk = w.sequence({f0, f1, f2});
    const long stand = w.sequence({f1});
    const long walking = w.action(12, std::vector<long>(32, walk));
    const long standing = w.action(5, {stand, walk});
    w.actions({walking, standing});
    sprite::Wax wax;
    ASSERT_EQ(sprite::read_wax(w.bytes, wax), "");
    ASSERT_EQ(wax.actions.size(), 2u);
    EXPECT_EQ(wax.actions[0].frame_rate, 12);
    EXPECT_EQ(wax.actions[0].views, std::vector<int>(32, 0));
    EXPECT_EQ(wax.actions[1].views, (std::vector<int>{1, 0}));
    EXPECT_EQ(wax.sequences.size(), 2u);
    EXPECT_EQ(wax.frames.size(), 3u);
    EXPECT_EQ(wax.cells.size(), 2u);
    EXPECT_EQ(wax.sequences[0], (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(wax.frames[2].cell, wax.frames[0].cell);
    EXPECT_EQ(wax.frames[1].insert_x, -2);
    EXPECT_TRUE(wax.frames[1].flip);
    EXPECT_EQ(wax.cells[wax.frames[1].cell].at(1, 0), 7);
}

TEST(Wax, CyclesAndStrayOffsetsAreRefused) {
    // A sequence whose frame list names the sequence itself (its pad words
    // would read as a good frame header), a frame in the header, offsets
    // past the end, a cell that is a frame header.
    auto sprite_with = [](int how) {
        test::WaxFile w;
        const long cell = w.cell(test::plain_cell(1, 1, {5}));
        const long frame = w.frame(0, 0, 0, how == 3 ? 0 : cell);
        const long seq = w.sequence({frame});
        const long act = w.action(10, {seq});
        w.actions({act});
        if (how == 0) {
            test::put_int(w.bytes, seq + 12, cell);
            test::put_int(w.bytes, seq + 16, seq);
        }
        if (how == 1) test::put_int(w.bytes, seq + 16, 40);
        if (how == 2) test::put_int(w.bytes, act + 28, 1 << 30);
        if (how == 3) test::put_int(w.bytes, frame + 12, frame);
        if (how == 4) test::put_int(w.bytes, act + 28, static_cast<long>(w.bytes.size()) - 100);
        return w.bytes;
    };
    for (int how = 0; how <= 4; ++how) {
        sprite::Wax wax;
        EXPECT_NE(sprite::read_wax(sprite_with(how), wax), "") << how;
        EXPECT_TRUE(wax.actions.empty()) << how;
    }
    sprite::Wax wax;
    EXPECT_NE(sprite::read_wax(test::WaxFile().bytes, wax), "");  // no action at all
}

// A coded cell of 2048 x 2048 pixels (the cell cap) whose columns all
// share one code of transparent runs.
Bytes largest_cell() {
    constexpr int kSide = 2048;
    Bytes c(24 + 4 * kSide, 0);
    test::put_int(c, 0, kSide);
    test::put_int(c, 4, kSide);
    test::put_int(c, 8, 1);
    for (int x = 0; x < kSide; ++x) test::put_int(c, 24 + 4 * x, 24 + 4 * kSide);
    for (int left = kSide; left > 0; left -= 127)
        c.push_back(static_cast<std::uint8_t>(128 + std::min(left, 127)));
    return c;
}

TEST(Wax, CellsTogetherBeyondTheSpritesPixelCapAreRefused) {
    // 16 cells of 4 Mi pixels make the cap of 64 Mi exactly; one pixel more is refused.
    ASSERT_EQ(16L * 2048 * 2048, sprite::kMaxSpritePixels);
    auto sprite_with = [](bool one_more) {
        test::WaxFile w;
        std::vector<long> frames;
        for (int i = 0; i < 16; ++i) frames.push_back(w.frame(0, 0, 0, w.cell(largest_cell())));
        if (one_more) frames.push_back(w.frame(0, 0, 0, w.cell(test::plain_cell(1, 1, {5}))));
        w.actions({w.action(10, {w.sequence(frames)})});
        return w.bytes;
    };
    sprite::Wax wax;
    ASSERT_EQ(sprite::read_wax(sprite_with(false), wax), "");
    EXPECT_EQ(wax.cells.size(), 16u);
    EXPECT_NE(sprite::read_wax(sprite_with(true), wax), "");
    EXPECT_TRUE(wax.cells.empty());
}

}  // namespace
