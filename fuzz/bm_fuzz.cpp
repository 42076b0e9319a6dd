// Textures of any bytes: every reader of each kind and the column decoder.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_file.hpp"
#include "platform/dos/dos.hpp"
#include "texture/bm.hpp"

// Runs one input through the texture readers by way of a scratch file. The header is read first,
// and the kind found in it picks one path: simple data, animation cells or compressed columns. All
// three read on from the same descriptor into the same buffer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& name = fuzz::write_input(data, size, ".BM");
    int f = dos::open(name, dos::RDONLY | dos::BINARY);
    if (f < 0) return 0;
    texture::BM_HEADER header = texture::read_bm_header(f);
    static std::vector<std::uint8_t> buffer(texture::BM_BUFFER_SIZE);
    // The buffer is static and outlives the call, so it is cleared to keep one input's bytes from
    // reaching the next run.
    std::fill(buffer.begin(), buffer.end(), 0);
    texture::texout_kind(header);
    switch (texture::texlook_kind(header)) {
        case texture::BmKind::Simple:
            if (texture::simple_fits(header)) texture::read_simple_data(f, buffer.data());
            break;
        case texture::BmKind::Multiple: {
            int cells = header.CELLS;
            auto animation = texture::read_animation(f);
            texture::skip_cell_table(f, animation, cells);
            // The cell count comes from the input, so at most 64 are read, and the first failed
            // read ends the loop.
            for (int k = 0; k < cells && k < 64; ++k)
                if (!texture::read_cell(f, header, buffer.data())) break;
            break;
        }
        case texture::BmKind::Compressed: {
            long got = texture::read_pieces(f, buffer.data(), 80000, 40000);
            texture::CompressedBm bm({buffer.data(), static_cast<std::size_t>(got)}, header);
            long pixels = 0;
            for (int c = 0; c < bm.columns() && c < 1024; ++c)
                bm.decode_column(c, [&](int, std::uint8_t) { ++pixels; });
            break;
        }
    }
    dos::close(f);
    std::remove(name.c_str());
    return 0;
}
