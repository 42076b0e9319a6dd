// PNG through libpng, from and to bytes in memory. libpng reports errors by
// a jump out of its calls: the functions that make them hold no object that
// needs destroying, everything lives in the callers' records.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "picture/picture.hpp"

namespace picture {

namespace {

// Runs libpng over memory, with an Io record as both its error pointer and its I/O pointer: it
// carries the read position or output vector, and the error text. The outer functions create and
// destroy libpng's structures, while read_png and write_png hold the setjmp that on_error jumps
// back to and return false when it does. decode_png tries the plain reader first and uses libpng
// for whatever that declines.
struct Io {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    std::vector<std::uint8_t>* out = nullptr;
    char error[160] = {};
};

void on_error(png_structp png, png_const_charp message) {
    Io* io = static_cast<Io*>(png_get_error_ptr(png));
    // Copied into our record, so the text is still there after the jump and after libpng's
    // structures are destroyed.
    std::snprintf(io->error, sizeof io->error, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped, and reading goes on.
void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep to, png_size_t size) {
    Io* io = static_cast<Io*>(png_get_io_ptr(png));
    // pos never exceeds size, so the subtraction cannot wrap, while pos + size could. png_error
    // does not return, so the copy below is not reached.
    if (size > io->size - io->pos) png_error(png, "the file is cut short");
    std::memcpy(to, io->data + io->pos, size);
    io->pos += size;
}

void write_bytes(png_structp png, png_bytep from, png_size_t size) {
    Io* io = static_cast<Io*>(png_get_io_ptr(png));
    io->out->insert(io->out->end(), from, from + size);
}

// Nothing to do, as write_bytes stores its bytes at once.
void flush(png_structp) {}

// The records a decoding fills; owned by the caller of read_png.
struct Reading {
    Picture* out = nullptr;
    std::vector<png_bytep>* rows = nullptr;
    std::string* wrong = nullptr;
};

// Returns false on a libpng error (its text in io.error); wrong is set for
// a picture that is well formed but cannot be taken.
bool read_png(png_structp png, png_infop info, Reading& r) {
    // An error in the calls below arrives here as a second, nonzero return.
    if (setjmp(png_jmpbuf(png))) return false;
    // Our own limits are checked below, with our own message.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    *r.wrong = check_size(width, height);
    // Leaves before any pixel memory is asked for. The result is true because libpng did not fail;
    // the caller finds the refusal in wrong.
    if (!r.wrong->empty()) return true;
    const int colour_type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    Picture& p = *r.out;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    p.alpha.fill(255);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        p.indexed = true;
        png_colorp plte = nullptr;
        int entries = 0;
        if (png_get_PLTE(png, info, &plte, &entries) == 0) png_error(png, "no palette");
        for (int i = 0; i < entries && i < 256; ++i) {
            p.colours[4 * i] = plte[i].blue;
            p.colours[4 * i + 1] = plte[i].green;
            p.colours[4 * i + 2] = plte[i].red;
        }
        png_bytep trans = nullptr;
        int count = 0;
        // The transparency chunk may be shorter than the palette; entries beyond it keep the 255
        // filled in above.
        if (png_get_tRNS(png, info, &trans, &count, nullptr) != 0 && trans != nullptr)
            for (int i = 0; i < count && i < 256; ++i) p.alpha[i] = trans[i];
        // Spreads packed indices to one byte each without scaling them, so they still point into
        // the colour table.
        if (depth < 8) png_set_packing(png);
    } else {
        p.indexed = false;
        // From here on, each non-palette form is brought to four 8-bit channels: deep samples lose
        // their low byte, grey is widened and tripled, and transparency becomes alpha.
        if (depth == 16) png_set_strip_16(png);
        if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) {
            // Scales as well as widens: a 1-bit 1 becomes 255.
            if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
        // Gives pictures that have no alpha an opaque fourth byte.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Must follow the requests above: it applies them to info, from which the new row size is read
    // next.
    png_read_update_info(png, info);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * p.bytes_per_pixel();
    // libpng writes rows of its own computed size, so a mismatch has to stop here, before they
    // could overrun the buffer.
    if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "unexpected row size");
    // This and the next resize can throw, which decode_png_by_libpng catches to release libpng's
    // structures.
    p.pixels.resize(row_bytes * height);
    r.rows->resize(height);
    // PNG rows come top row first; ours are kept bottom row first.
    for (png_uint_32 y = 0; y < height; ++y)
        (*r.rows)[y] = p.pixels.data() + row_bytes * (height - 1 - y);
    png_read_image(png, r.rows->data());
    // Reads the chunks after the image data too, so a file cut short there is refused as well.
    png_read_end(png, nullptr);
    return true;
}

// Borrows the caller's buffers, which must stay alive until write_png returns.
struct Writing {
    int width = 0;
    int height = 0;
    const std::uint8_t* rows = nullptr;
    const std::uint8_t* rgb = nullptr;
};

bool write_png(png_structp png, png_infop info, const Writing& w) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(w.width), static_cast<png_uint_32>(w.height),
                 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color plte[256];
    for (int i = 0; i < 256; ++i) {
        plte[i].red = w.rgb[3 * i];
        plte[i].green = w.rgb[3 * i + 1];
        plte[i].blue = w.rgb[3 * i + 2];
    }
    png_set_PLTE(png, info, plte, 256);
    png_write_info(png, info);
    // Rows go out in the order they lie in memory, one byte a pixel and without padding.
    for (int y = 0; y < w.height; ++y)
        png_write_row(png,
                      w.rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(w.width));
    png_write_end(png, info);
    return true;
}

// The chunk whose length runs past the end of the file, if any: libpng takes
// the memory a chunk's length asks for before it reads its bytes, so a few
// bytes that claim gigabytes are refused here first.
const char* chunk_past_the_end(std::span<const std::uint8_t> file) {
    std::size_t at = 8;  // after the signature
    while (at <= file.size() && file.size() - at >= 8) {
        const std::uint32_t length = (std::uint32_t{file[at]} << 24) |
                                     (std::uint32_t{file[at + 1]} << 16) |
                                     (std::uint32_t{file[at + 2]} << 8) | file[at + 3];
        const bool last = std::memcmp(&file[at + 4], "IEND", 4) == 0;
        if (length > file.size() - at - 8) return "a chunk runs past the end of the file";
        at += 8 + std::size_t{length};
        if (last || file.size() - at < 4) break;
        at += 4;  // its check value
    }
    return nullptr;
}

}  // namespace

std::string decode_png(std::span<const std::uint8_t> file, Picture& out) {
    if (decode_plain_png(file, out)) return {};
    return decode_png_by_libpng(file, out);
}

std::string decode_png_by_libpng(std::span<const std::uint8_t> file, Picture& out) {
    out = Picture{};
    if (file.size() >= 8)
        if (const char* why = chunk_past_the_end(file))
            return std::string("is a damaged PNG picture (") + why + ")";
    Io io;
    io.data = file.data();
    io.size = file.size();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, on_error, on_warning);
    if (png == nullptr) throw std::bad_alloc();
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::bad_alloc();
    }
    png_set_read_fn(png, &io, read_bytes);
    std::vector<png_bytep> rows;
    std::string wrong;
    Reading r{&out, &rows, &wrong};
    bool ok = false;
    try {
        ok = read_png(png, info, r);
    } catch (...) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        out = Picture{};
        return std::string("is a damaged PNG picture (") + io.error + ")";
    }
    if (!wrong.empty()) out = Picture{};
    return wrong;
}

std::vector<std::uint8_t> encode_png(int width, int height, std::span<const std::uint8_t> rows,
                                     std::span<const std::uint8_t, 768> rgb) {
    std::vector<std::uint8_t> bytes;
    // Also refuses a buffer shorter than width x height, which write_png would read past.
    if (width <= 0 || height <= 0 ||
        rows.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return bytes;
    // Room for the whole file, so that libpng's writes do not reallocate.
    bytes.reserve(static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(height) + 8192);
    // Lives in this frame, as libpng keeps its address until the structures are destroyed.
    Io io;
    io.out = &bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, on_error, on_warning);
    if (png == nullptr) throw std::bad_alloc();
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    png_set_write_fn(png, &io, write_bytes, flush);
    const bool ok = write_png(png, info, Writing{width, height, rows.data(), rgb.data()});
    png_destroy_write_struct(&png, &info);
    // Drops a partly written file, so that an empty result means failure.
    if (!ok) bytes.clear();
    return bytes;
}

}  // namespace picture
