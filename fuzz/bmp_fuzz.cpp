// Pictures of any bytes through TEXIN's BMP reader.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_file.hpp"
#include "texin/bmp_in.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& name = fuzz::write_input(data, size, ".BMP");
    static std::vector<std::uint8_t> pixels(texin::BMP_BUFFER_SIZE);
    std::fill(pixels.begin(), pixels.end(), 0);
    texin::BmpPicture picture;
    if (texin::read_bmp(name, picture, pixels.data()).empty()) {
        // Every pixel the converter would read lies in the buffer.
        long sum = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                long at = texin::bmp_pixel_offset(picture, x, y);
                if (at < 0 || at >= texin::BMP_BUFFER_SIZE) __builtin_trap();
                sum += pixels[static_cast<std::size_t>(at)];
            }
        (void)sum;
    }
    std::remove(name.c_str());
    return 0;
}
