// The column decoder of compressed BMs, bounded by the data that was read.
#include <climits>

#include "texture/bm.hpp"

namespace texture {

CompressedBm::CompressedBm(std::span<const std::uint8_t> data, const BM_HEADER& header)
    : data_(data), datasize_(header.DATASIZE), columns_(header.WIDTH > 0 ? header.WIDTH : 0) {}

bool CompressedBm::column_start(int i, std::int32_t& value) const {
    const long long offset = static_cast<long long>(datasize_) + 4LL * i;
    if (datasize_ < 0 || i < 0 || offset + 4 > static_cast<long long>(data_.size())) return false;
    const std::uint8_t* p = data_.data() + offset;
    value = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
    return true;
}

void CompressedBm::decode_column(int c, const PixelSink& sink) const {
    if (c < 0 || c >= columns_) return;
    const long long size = static_cast<long long>(data_.size());
    std::int32_t start = 0;
    if (!column_start(c, start)) return;
    long long end = datasize_;
    if (c < columns_ - 1) {
        std::int32_t next = 0;
        // Without a readable next start the column can only run to the data's end.
        end = column_start(c + 1, next) ? next : size;
    }
    if (start < 0 || start >= size) return;

    bool repeat = data_[start] >= 0x80;
    long long pos = start;
    long long row = 0;
    // Rows move by at most 128 a run; the bound keeps them within int.
    constexpr long long kRowLimit = INT_MAX / 2;
    // No picture has more rows than a 16-bit height: damaged starts that let
    // many columns run over the whole data must not make a column emit
    // millions of pixels, which took seconds for a hostile file.
    constexpr long kMaxColumnPixels = 65536;
    long emitted = 0;
    while (pos < end) {
        if (pos >= size || row > kRowLimit || row < -kRowLimit) return;
        if (repeat) {
            const int b = data_[pos];
            if (pos + 1 >= size) return;
            const int n = b - 128;
            const std::uint8_t v = data_[pos + 1];
            if (n > 0 && (emitted += n) > kMaxColumnPixels) return;
            for (int i = 0; i < n; ++i) sink(static_cast<int>(row + i), v);
            row += n;
            pos += 2;
            repeat = (b == 0xFF);
        } else {
            const int n = data_[pos];
            if ((emitted += n) > kMaxColumnPixels) return;
            for (int i = 0; i < n; ++i) {
                if (pos + 1 + i >= size) return;
                sink(static_cast<int>(row + i), data_[pos + 1 + i]);
            }
            row += n;
            pos += 1 + n;
            repeat = true;
        }
    }
}

}  // namespace texture
