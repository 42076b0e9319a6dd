/*
 * Loads palette files of several lengths, and a missing one, into a palette already filled with
 * 9s, so that an entry the reader leaves untouched shows up as a wrong value.
 */
#include <gtest/gtest.h>

#include "tests/support/support.hpp"
#include "tests/texture/bm_files.hpp"
#include "texture/pal.hpp"

namespace {

TEST(Pal, FirstSevenHundredSixtyEightBytesAreTheTable) {
    test::TempDir dir;
    struct Case {
        long size;
        int first_black;  // first entry the file does not fill
    };
    for (const Case c : {Case{1000, 256}, Case{768, 256}, Case{300, 100}, Case{0, 0}}) {
        SCOPED_TRACE(c.size);
        test::write_bytes(dir / "T.PAL", bmtest::ramp(c.size, 1, 7));
        texture::Palette pal;
        pal.fill({9, 9, 9});
        ASSERT_TRUE(texture::read_pal_file((dir / "T.PAL").string(), pal));
        for (int i = 0; i < 256; ++i) {
            // Byte 3 * i + k of the file holds channel k of entry i, and 0 is expected once the
            // file has run out: with 300 bytes, entry 99 ends at byte 299 and entry 100 is black.
            const auto expect = [&](int k) {
                return 3 * i + k < c.size ? static_cast<std::uint8_t>(1 + 7 * (3 * i + k)) : 0;
            };
            ASSERT_EQ(pal[i].red, expect(0)) << i;
            ASSERT_EQ(pal[i].green, expect(1)) << i;
            ASSERT_EQ(pal[i].blue, expect(2)) << i;
        }
        const auto raw = texture::pal_bytes(pal);
        const bmtest::Bytes head(raw.begin(), raw.begin() + std::min(c.size, 768L));
        EXPECT_EQ(head, bmtest::ramp(std::min(c.size, 768L), 1, 7));
    }
}

TEST(Pal, MissingFileIsReportedAndBlack) {
    test::TempDir dir;
    texture::Palette pal;
    pal.fill({9, 9, 9});
    EXPECT_FALSE(texture::read_pal_file((dir / "NONE.PAL").string(), pal));
    EXPECT_EQ(pal[5].red, 0);
}

}  // namespace
