/*
 * Checks how BM headers are parsed, written and classified, and how pixel data is read, against
 * bytes put together by hand. The header tests work in memory, while the reading tests write a
 * temporary file and go through it with a dos file handle. Those reads depend on their order,
 * since each starts where the previous one stopped: header, then animation byte, cell table and
 * cells for a multiple BM, or header and pixels for a simple one. The cells of one file share a
 * header and a buffer, so a short file shows what earlier cells left there.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos.hpp"
#include "tests/support/support.hpp"
#include "tests/texture/bm_files.hpp"
#include "texture/bm.hpp"

namespace {

using texture::BmKind;

// Looks at the first 32 bytes only; the caller must pass at least that many, as the span does not
// check the vector's size.
texture::BM_HEADER header_of(const bmtest::Bytes& bytes) {
    return texture::parse_bm_header(std::span<const std::uint8_t, 32>(bytes.data(), 32));
}

TEST(BmHeader, FieldsAreLittleEndianAndSigned) {
    // Negative values show the sign handling: -2 is stored as FE FF and must not come back as
    // 65534.
    const auto bytes = bmtest::bm_header({-2, 300, 0x1234, -1, 0x36, 8, 1, 0x01020304});
    const auto h = header_of(bytes);
    EXPECT_EQ(h.WIDTH, -2);
    EXPECT_EQ(h.HEIGHT, 300);
    EXPECT_EQ(h.WIDTH2, 0x1234);
    EXPECT_EQ(h.CELLS, -1);
    EXPECT_EQ(h.FLAGS, 0x36);
    EXPECT_EQ(h.LOG2_HEIGHT, 8);
    EXPECT_EQ(h.COMPRESSION, 1);
    EXPECT_EQ(h.DATASIZE, 0x01020304);
    // Writing the parsed header again must give all 32 bytes, including the zeros after the data
    // size.
    const auto back = texture::serialize_bm_header(h);
    EXPECT_EQ(bmtest::Bytes(back.begin(), back.end()), bytes);
}

TEST(BmHeader, WrittenHeaderFollowsTheHeightTable) {
    struct Case {
        int w, h, flags, log2;
    };
    // Flags and log2 are set for the powers of two from 2 to 1024, so 64 gives 6. Heights 1 and
    // 2048, other sizes and negative ones get zero in both.
    for (const Case c : {Case{64, 1, 0, 0}, Case{8, 2, 0x36, 1}, Case{3, 3, 0, 0},
                         Case{64, 64, 0x36, 6}, Case{64, 200, 0, 0}, Case{64, 256, 0x36, 8},
                         Case{2, 1024, 0x36, 10}, Case{1, 2048, 0, 0}, Case{5, -4, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const auto raw = texture::serialize_bm_header(texture::simple_bm_header(
            static_cast<std::int16_t>(c.w), static_cast<std::int16_t>(c.h)));
        // The data size is the plain product, even when negative: 5 x -4 is stored as -20.
        const bmtest::Bytes expected =
            bmtest::bm_header({c.w, c.h, c.w, c.h, c.flags, c.log2, 0, long(c.w) * c.h});
        EXPECT_EQ(bmtest::Bytes(raw.begin(), raw.end()), expected);
    }
}

TEST(BmHeader, KindRulesOfEachReader) {
    struct Case {
        int w, h, compression;
        BmKind texlook, texout;
    };
    // A nonzero compression decides first, even at width 1. The two readers disagree only on 1 x
    // 1, which texlook_kind takes as simple and texout_kind as multiple.
    for (const Case c : {
             Case{64, 64, 0, BmKind::Simple, BmKind::Simple},
             Case{1, 1, 0, BmKind::Simple, BmKind::Multiple},
             Case{1, 40, 0, BmKind::Multiple, BmKind::Multiple},
             Case{1, 40, 1, BmKind::Compressed, BmKind::Compressed},
             Case{32, 64, 2, BmKind::Compressed, BmKind::Compressed},
             Case{32, 64, -1, BmKind::Compressed, BmKind::Compressed},
             Case{0, 0, 0, BmKind::Simple, BmKind::Simple},
         }) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " c " << c.compression);
        const auto h = header_of(bmtest::bm_header({c.w, c.h, 0, 3, 0, 0, c.compression, 0}));
        EXPECT_EQ(texture::texlook_kind(h), c.texlook);
        EXPECT_EQ(texture::texout_kind(h), c.texout);
    }
}

TEST(BmHeader, SizeLimits) {
    struct Case {
        int w, h;
        bool simple, cell;
    };
    // The cases sit on the limits: 400 x 350 is 140000 pixels, the most for a simple BM, and 255 x
    // 257 is 65535, the most for a cell. A negative side never fits, while a product of 0 does.
    for (const Case c :
         {Case{400, 350, true, false}, Case{401, 350, false, false}, Case{255, 257, true, true},
          Case{256, 256, true, false}, Case{-1, 5, false, false}, Case{5, -1, false, false},
          Case{0, 32767, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const auto h = header_of(bmtest::bm_header({c.w, c.h}));
        EXPECT_EQ(texture::simple_fits(h), c.simple);
        EXPECT_EQ(texture::cell_fits(h), c.cell);
    }
}

TEST(MultipleBm, CellTableSizes) {
    // Animation 0 means a table of 9 bytes, which does not grow with the cells. Otherwise it takes
    // 4 bytes per cell and one more, so 5 cells need 21, and a negative result becomes 0.
    EXPECT_EQ(texture::cell_table_size(0, 5), 9);
    EXPECT_EQ(texture::cell_table_size(10, 5), 21);
    EXPECT_EQ(texture::cell_table_size(1, 0), 1);
    EXPECT_EQ(texture::cell_table_size(1, -3), 0);
}

TEST(MultipleBm, CellHeaderLiesOverTheMainHeader) {
    auto h = header_of(bmtest::bm_header({1, 40, 0, 3}));
    bmtest::Bytes c;
    bmtest::put16(c, 5);
    bmtest::put16(c, 7);
    bmtest::put16(c, 0x1111);  // over WIDTH2
    bmtest::put16(c, 9);       // over CELLS
    c.resize(28, 0);
    // The 28 bytes land behind the 4 bytes of magic, which therefore survive, and replace
    // everything up to the end of the 32-byte header.
    texture::overlay_cell_header(h, std::span<const std::uint8_t, 28>(c.data(), 28));
    EXPECT_EQ(h.WIDTH, 5);
    EXPECT_EQ(h.HEIGHT, 7);
    EXPECT_EQ(h.WIDTH2, 0x1111);
    EXPECT_EQ(h.CELLS, 9);
    EXPECT_EQ(h.BM_MAGIC[0], 0x42);
}

// Reads a multiple BM as TEXLOOK and TEXOUT do and returns each cell's size
// and pixels.
struct ReadCell {
    int w, h;
    bmtest::Bytes pixels;
    // What read_cell returned; when false, pixels stays empty.
    bool fits;
};

std::vector<ReadCell> read_cells(const bmtest::Bytes& file, texture::ANIMATION& animation) {
    test::TempDir dir;
    test::write_bytes(dir / "M.BM", file);
    const int fd = dos::open((dir / "M.BM").string(), dos::RDONLY);
    auto header = texture::read_bm_header(fd);
    // The count is saved now because each cell's header is laid over this one and changes CELLS.
    const int n = header.CELLS;
    animation = texture::read_animation(fd);
    texture::skip_cell_table(fd, animation, n);
    std::vector<ReadCell> cells;
    // One buffer serves all cells and is not cleared between them.
    auto buffer = texture::allocate_buffer(texture::BM_BUFFER_SIZE);
    for (int k = 1; k <= n; ++k) {
        const bool fits = texture::read_cell(fd, header, buffer.get());
        // A cell that does not fit was not read, so nothing is copied for it, whatever size its
        // header gives.
        const long count = fits ? texture::pixel_count(header) : 0;
        cells.push_back(
            {header.WIDTH, header.HEIGHT, bmtest::Bytes(buffer.get(), buffer.get() + count), fits});
    }
    dos::close(fd);
    return cells;
}

TEST(MultipleBm, CellsAfterTheSkippedTable) {
    struct Case {
        std::uint8_t animation;
        long table;
    };
    // For 3 cells the tables take 9 bytes and 4 * 3 + 1 = 13. A wrong skip would take the 0xEE
    // filling for a cell header or start inside one.
    for (const Case c : {Case{0, 9}, Case{10, 13}}) {
        SCOPED_TRACE(int(c.animation));
        const auto file =
            bmtest::multiple_bm(40, 3, c.animation, c.table,
                                {bmtest::cell(2, 3, bmtest::ramp(6, 1)), bmtest::cell(1, 1, {0x55}),
                                 bmtest::cell(3, 2, bmtest::ramp(6, 100))});
        texture::ANIMATION animation = 0;
        const auto cells = read_cells(file, animation);
        EXPECT_EQ(animation, c.animation);
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_EQ(cells[0].w, 2);
        EXPECT_EQ(cells[0].h, 3);
        EXPECT_EQ(cells[0].pixels, bmtest::ramp(6, 1));
        EXPECT_EQ(cells[1].pixels, bmtest::Bytes{0x55});
        EXPECT_EQ(cells[2].w, 3);
        EXPECT_EQ(cells[2].pixels, bmtest::ramp(6, 100));
    }
}

TEST(MultipleBm, ShortAndMissingCellsKeepWhatTheReadsBefore) {
    // The reads are sequential into one zero-filled buffer and one header copy:
    // what the file no longer holds stays as the previous cell left it.
    const bmtest::Bytes first = bmtest::cell(2, 2, {1, 2, 3, 4});
    bmtest::Bytes cut_header = bmtest::cell(3, 1, {});
    cut_header.resize(2);  // only the width of the third cell
    struct Case {
        const char* what;
        bmtest::Bytes file;
        std::vector<ReadCell> expected;
    };
    // In the first case the second cell wants 6 pixels but the file has one, so 9 is followed by
    // 2, 3, 4 of the first cell and two zeros. In the last, width 3 is new, height 3 is the second
    // cell's, and the 4 after 7, 8, 9 still comes from the first.
    const std::vector<Case> cases = {
        {"second cell cut short",
         bmtest::multiple_bm(40, 2, 0, 9, {first, bmtest::cell(2, 3, {9})}),
         {{2, 2, {1, 2, 3, 4}, true}, {2, 3, {9, 2, 3, 4, 0, 0}, true}}},
        {"third cell missing",
         bmtest::multiple_bm(40, 3, 0, 9, {first, bmtest::cell(1, 3, {7, 8, 9})}),
         {{2, 2, {1, 2, 3, 4}, true}, {1, 3, {7, 8, 9}, true}, {1, 3, {7, 8, 9}, true}}},
        {"third header cut after its width",
         bmtest::multiple_bm(40, 3, 0, 9, {first, bmtest::cell(1, 3, {7, 8, 9}), cut_header}),
         {{2, 2, {1, 2, 3, 4}, true},
          {1, 3, {7, 8, 9}, true},
          {3, 3, {7, 8, 9, 4, 0, 0, 0, 0, 0}, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        texture::ANIMATION animation = 0;
        const auto cells = read_cells(c.file, animation);
        // Stops here on a different count, because the loop indexes both lists.
        ASSERT_EQ(cells.size(), c.expected.size());
        for (std::size_t k = 0; k < cells.size(); ++k) {
            SCOPED_TRACE(k + 1);
            EXPECT_EQ(cells[k].w, c.expected[k].w);
            EXPECT_EQ(cells[k].h, c.expected[k].h);
            EXPECT_EQ(cells[k].pixels, c.expected[k].pixels);
        }
    }
}

TEST(MultipleBm, OversizedCellIsNotRead) {
    // A cell of more than 65535 pixels is not read.
    const auto file = bmtest::multiple_bm(40, 1, 0, 9, {bmtest::cell(256, 256, {})});
    texture::ANIMATION animation = 0;
    const auto cells = read_cells(file, animation);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_FALSE(cells[0].fits);
}

TEST(SimpleBm, DataIsReadUpToTheBufferAndShortFilesLeaveZeros) {
    test::TempDir dir;
    struct Case {
        long data;
        long expected;
    };
    for (const Case c : {Case{5, 5}, Case{140000, 140000}, Case{150000, 140000}}) {
        SCOPED_TRACE(c.data);
        test::write_bytes(dir / "S.BM", bmtest::simple_bm(400, 350, bmtest::ramp(c.data, 1)));
        const int fd = dos::open((dir / "S.BM").string(), dos::RDONLY);
        // Called only to move the file position past the 32 bytes, to where the pixels begin.
        texture::read_bm_header(fd);
        auto buffer = texture::allocate_buffer(texture::BM_BUFFER_SIZE);
        EXPECT_EQ(texture::read_simple_data(fd, buffer.get()), c.expected);
        dos::close(fd);
        // The ramp starts at 1, so the byte at index n - 1 is n modulo 256: 5 for the short file,
        // 224 for 140000.
        EXPECT_EQ(buffer[c.expected - 1], static_cast<std::uint8_t>(c.expected));
        // With a full buffer there is no next byte to look at.
        if (c.expected < texture::BM_BUFFER_SIZE) {
            EXPECT_EQ(buffer[c.expected], 0);
        }
    }
}

TEST(SimpleBm, PixelOffsetIsColumnMajorFromTheBottom) {
    EXPECT_EQ(texture::pixel_offset(0, 0, 2), 0);
    EXPECT_EQ(texture::pixel_offset(0, 1, 2), 1);
    EXPECT_EQ(texture::pixel_offset(2, 1, 2), 5);
    // The offset is x times the height plus y. Here that is 983040000, far beyond 16 bits, so the
    // product must be formed in a wider type.
    EXPECT_EQ(texture::pixel_offset(30000, 30000, 32767), 30000L * 32767 + 30000);
}

}  // namespace
