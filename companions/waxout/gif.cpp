// Animated GIFs of a sprite's view through giflib.
#include "companions/waxout/gif.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <climits>

namespace waxout {

namespace {

// Encodes one view of a sprite in memory through giflib: write_bytes appends what the encoder
// emits to the vector that view_gif hands over as user data. view_gif first measures one canvas
// for the whole sequence, then writes the screen, palette and loop extension, then a full-canvas
// image for each step of the sequence. Once the encoder is open, a single ok flag carries a
// failure past the remaining steps to the common close at the end.
int write_bytes(GifFileType* gif, const GifByteType* bytes, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + size);
    // giflib takes a count other than size as a failed write.
    return size;
}

}  // namespace

std::string view_gif(const sprite::Wax& wax, int action, int view, const texture::Palette& pal,
                     std::vector<std::uint8_t>& out) {
    out.clear();
    if (action < 0 || action >= static_cast<int>(wax.actions.size()))
        return "the sprite has no action " + std::to_string(action);
    const sprite::Action& a = wax.actions[action];
    if (view < 0 || view >= static_cast<int>(a.views.size()))
        return "the action has no view " + std::to_string(view);
    // Indices chain here: the view names a sequence, the sequence lists frames, and each frame
    // names its cell.
    const std::vector<int>& sequence = wax.sequences[a.views[view]];
    // The canvas: every frame's cell around the anchor.
    long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
    // Cells 10 wide at -5 and 20 wide at -8 give left -8 and right 12, so the canvas is 20 wide
    // and the first cell starts at column 3.
    for (int f : sequence) {
        const sprite::Frame& frame = wax.frames[f];
        const sprite::Cell& cell = wax.cells[frame.cell];
        left = std::min<long long>(left, frame.insert_x);
        top = std::min<long long>(top, frame.insert_y);
        right = std::max<long long>(right, static_cast<long long>(frame.insert_x) + cell.width);
        bottom = std::max<long long>(bottom, static_cast<long long>(frame.insert_y) + cell.height);
    }
    const long long width = right - left, height = bottom - top;
    // Checked before the canvas is allocated; it also keeps the later casts to int in range.
    if (width > kMaxGifSide || height > kMaxGifSide)
        return "its frames span " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, more than the 4096 x 4096 of a GIF written here";
    const int rate = a.frame_rate >= 1 && a.frame_rate <= 60 ? a.frame_rate : 10;

    // Colours keep their palette index, so cell bytes go into the GIF unchanged.
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {static_cast<GifByteType>(pal[i].red << 2),
                      static_cast<GifByteType>(pal[i].green << 2),
                      static_cast<GifByteType>(pal[i].blue << 2)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write_bytes, &error);
    // Either call may fail alone, so whichever object exists is released.
    if (map == nullptr || gif == nullptr) {
        GifFreeMapObject(map);
        if (gif != nullptr) EGifCloseFile(gif, &error);
        return "giflib cannot start a GIF";
    }
    // Must precede the screen descriptor, which writes the version; the extensions below need
    // GIF89a.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0,
                                map) == GIF_OK;
    // giflib keeps its own copy of the map, so this one can go whether or not the call succeeded.
    GifFreeMapObject(map);
    // Looping for ever.
    static const GifByteType kNetscape[] = "NETSCAPE2.0";
    static const GifByteType kLoop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    std::vector<GifPixelType> canvas(static_cast<std::size_t>(width) * height);
    for (std::size_t n = 0; ok && n < sequence.size(); ++n) {
        const sprite::Frame& frame = wax.frames[sequence[n]];
        const sprite::Cell& cell = wax.cells[frame.cell];
        // Clears the previous frame; what the cell does not cover stays index 0, transparent.
        std::fill(canvas.begin(), canvas.end(), 0);
        const long long x0 = frame.insert_x - left, y0 = frame.insert_y - top;
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x)
                canvas[static_cast<std::size_t>((y0 + y) * width + x0 + x)] =
                    cell.at(frame.flip ? cell.width - 1 - x : x, y);
        GraphicsControlBlock control{};
        // Without this, earlier frames would show through the transparent pixels of later ones.
        control.DisposalMode = DISPOSE_BACKGROUND;
        // GIF delays are hundredths of a second, rounded here: rate 15 gives 107 / 15 = 7.
        control.DelayTime = (100 + rate / 2) / rate;
        control.TransparentColor = 0;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false,
                              nullptr) == GIF_OK;
        for (long long y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, canvas.data() + y * width, static_cast<int>(width)) == GIF_OK;
    }
    // Closing writes the GIF's trailer, so its result counts too.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (!ok) {
        out.clear();
        return "giflib cannot write the GIF";
    }
    return {};
}

}  // namespace waxout
