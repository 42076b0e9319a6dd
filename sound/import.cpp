// Sound files decoded by libsndfile from memory, averaged, resampled by
// libsamplerate and quantised; VOC files written from 8-bit samples.
#include "sound/import.hpp"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace voc {
namespace {

// The longest sound taken in, and made: far beyond the game's sounds (a few
// seconds each), and small enough that a file of constant samples that
// decodes to hours cannot keep the converter busy for long.
constexpr sf_count_t kMaxInputFrames = sf_count_t{1} << 26;
constexpr std::size_t kMaxOutputSamples = std::size_t{1} << 25;
constexpr sf_count_t kBlockFrames = 4096;
// A sound block's length field holds 24 bits.
constexpr std::size_t kMaxBlock = 0xFFFFFF;

// The file's bytes as libsndfile's virtual file.
struct Memory {
    // Held by reference, so the vector must outlive the SNDFILE that reads through it.
    const std::vector<std::uint8_t>& bytes;
    sf_count_t at = 0;
};

sf_count_t mem_length(void* user) {
    return static_cast<sf_count_t>(static_cast<Memory*>(user)->bytes.size());
}
// The offset is compared with the room on either side of base before it is added, so the sum
// cannot overflow and at stays within 0 to size. With 100 bytes and at 40, SEEK_CUR takes offsets
// from -40 to 60; the end itself is a valid position.
sf_count_t mem_seek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<Memory*>(user);
    const sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : size;
    if (offset < -base || offset > size - base) return -1;
    m->at = base + offset;
    return m->at;
}
// A read across the end gives just the bytes that remain, and one at the end gives 0, which
// libsndfile takes as the end of the file.
sf_count_t mem_read(void* to, sf_count_t count, void* user) {
    auto* m = static_cast<Memory*>(user);
    const sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
    if (count <= 0 || m->at >= size) return 0;
    const sf_count_t n = std::min(count, size - m->at);
    std::memcpy(to, m->bytes.data() + m->at, static_cast<std::size_t>(n));
    m->at += n;
    return n;
}
sf_count_t mem_write(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t mem_tell(void* user) {
    return static_cast<Memory*>(user)->at;
}

struct SndfileClose {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
struct SrcClose {
    void operator()(SRC_STATE* s) const { src_delete(s); }
};

// Feeds the converter one block of mono input (end marks the last) and
// appends what it gives to out. An empty string, or what is wrong.
std::string convert(SRC_STATE* src, double ratio, const float* in, long frames, bool end,
                    std::vector<float>& out) {
    // Room for 8192 output samples a pass; a higher ratio simply takes more passes of the loop
    // below.
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames * 2));
    SRC_DATA d{};
    d.data_in = in;
    d.input_frames = frames;
    d.src_ratio = ratio;
    d.end_of_input = end ? 1 : 0;
    for (;;) {
        d.data_out = block.data();
        d.output_frames = static_cast<long>(block.size());
        if (int e = src_process(src, &d)) return src_strerror(e);
        out.insert(out.end(), block.begin(), block.begin() + d.output_frames_gen);
        // Checked after each pass, so out outgrows the limit by at most one block before the
        // conversion stops.
        if (out.size() > kMaxOutputSamples) return "sound too long";
        d.data_in += d.input_frames_used;
        d.input_frames -= d.input_frames_used;
        // Before the end it is enough that the input is used up: what the converter still holds
        // back comes out in later calls. At the end the loop goes on until a pass gives nothing,
        // or the tail of the sound inside the filter would be lost.
        if (d.input_frames == 0 && (!end || d.output_frames_gen == 0)) return {};
    }
}

}  // namespace

int time_constant_for(double rate_hz) {
    int best = 0;
    double best_gap = 1e300;
    // Rates rise with tc, so <= lets the later, higher rate win a tie. For 11025 Hz, tc 165 gives
    // 10989.0 (gap 36.0) and tc 166 gives 11111.1 (gap 86.1), so 165 is chosen.
    for (int tc = 0; tc < 256; ++tc) {
        const double gap = std::fabs(1000000.0 / (256 - tc) - rate_hz);
        if (gap <= best_gap) best = tc, best_gap = gap;
    }
    return best;
}

std::uint32_t rate_of_time_constant(int tc) {
    // tc must lie in 0 to 255, as 256 would divide by zero. The division drops the fraction: 165
    // gives 1000000 / 91 = 10989.
    return 1000000u / static_cast<std::uint32_t>(256 - tc);
}

std::string import_sound(const std::vector<std::uint8_t>& file, const ImportOptions& options,
                         Imported& out) {
    // The samples are filled in only after the last error return, so a failed import leaves them
    // empty, though the rates and channel count may already be set.
    out = Imported{};
    Memory memory{file};
    SF_VIRTUAL_IO io{mem_length, mem_seek, mem_read, mem_write, mem_tell};
    SF_INFO info{};
    // Declared after memory and io, so it is closed before they go out of scope; its callbacks use
    // memory until then.
    std::unique_ptr<SNDFILE, SndfileClose> in(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!in) return std::string("not a sound file libsndfile reads (") + sf_strerror(nullptr) + ")";
    if (info.samplerate <= 0 || info.channels <= 0) return "no sample rate or channels";
    out.input_rate = static_cast<std::uint32_t>(info.samplerate);
    out.input_channels = info.channels;
    const double wanted = options.rate_hz > 0        ? options.rate_hz
                          : info.samplerate <= 22050 ? info.samplerate
                                                     : 11025.0;
    out.time_constant = time_constant_for(wanted);
    // The ratio is built on the rate the VOC will state, not on the wanted one, so that pitch and
    // length stay right. A 44100 Hz file aims at 11025 and is made at 10989 Hz; a 22050 Hz file
    // gets tc 211 and is resampled to 22222 Hz.
    out.rate = rate_of_time_constant(out.time_constant);
    const double ratio = static_cast<double>(out.rate) / info.samplerate;
    // Some rates are met exactly: 8000 Hz is tc 131, 1000000 / 125, and its samples go past the
    // converter unchanged.
    const bool same_rate = out.rate == out.input_rate;
    if (!same_rate && !src_is_valid_ratio(ratio))
        return "the rates " + std::to_string(info.samplerate) + " Hz and " +
               std::to_string(out.rate) + " Hz lie too far apart";

    int error = 0;
    std::unique_ptr<SRC_STATE, SrcClose> src;
    if (!same_rate) {
        src.reset(src_new(SRC_SINC_BEST_QUALITY, 1, &error));
        if (!src) return src_strerror(error);
    }
    // Channels averaged block by block; values that are no number are taken as silence.
    const std::size_t channels = static_cast<std::size_t>(info.channels);
    std::vector<float> frames(static_cast<std::size_t>(kBlockFrames) * channels);
    std::vector<float> mono(static_cast<std::size_t>(kBlockFrames));
    std::vector<float> result;
    sf_count_t total = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(in.get(), frames.data(), kBlockFrames);
        if (got <= 0) break;
        total += got;
        if (total > kMaxInputFrames) return "sound too long";
        for (sf_count_t f = 0; f < got; ++f) {
            double sum = 0;
            for (std::size_t c = 0; c < channels; ++c) {
                const float v = frames[static_cast<std::size_t>(f) * channels + c];
                // One NaN would spoil the sum and, through the filter, its neighbours. The divisor
                // stays the full channel count: a stereo frame of 0.5 and NaN gives 0.25.
                if (std::isfinite(v)) sum += v;
            }
            mono[static_cast<std::size_t>(f)] = static_cast<float>(sum / info.channels);
        }
        if (same_rate) {
            result.insert(result.end(), mono.begin(), mono.begin() + got);
            if (result.size() > kMaxOutputSamples) return "sound too long";
        } else if (std::string e = convert(src.get(), ratio, mono.data(), static_cast<long>(got),
                                           false, result);
                   !e.empty()) {
            return e;
        }
    }
    if (src) {
        // The blocks above were all passed as not the last, since the end shows only when a read
        // gives nothing. This call without input marks it and draws out the converter's tail.
        if (std::string e = convert(src.get(), ratio, mono.data(), 0, true, result); !e.empty())
            return e;
    }
    if (result.empty()) return "no samples in it";

    // 8-bit full scale runs from -1 (0) to 127/128 (255).
    double scale = 1;
    if (options.normalize) {
        double low = 0, high = 0;
        for (float v : result) low = std::min<double>(low, v), high = std::max<double>(high, v);
        // Upward there are only 127 steps, so a positive peak is weighted by 128/127: a peak of
        // 1.0 then lands on 127 + 128 = 255, not 256. Samples from -0.5 to 0.25 give reach 0.5 and
        // scale 2. Pure silence gives 0 and keeps scale 1.
        const double reach = std::max(-low, high * 128.0 / 127.0);
        if (reach > 0) scale = 1 / reach;
    }
    out.samples.resize(result.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
        // Silence becomes 128 and -1 becomes 0. Without normalizing, 1.0 gives 256, which is
        // counted in clamped and stored as 255.
        const double q = std::nearbyint(result[i] * scale * 128.0) + 128.0;
        if (q < 0 || q > 255) ++out.clamped;
        out.samples[i] = static_cast<std::uint8_t>(std::clamp(q, 0.0, 255.0));
    }
    return {};
}

std::vector<std::uint8_t> to_voc(int tc, const std::vector<std::uint8_t>& samples) {
    static const char kSignature[] = "Creative Voice File\x1a";
    // The array has 21 bytes with its closing null; just the 20 of the signature are copied.
    std::vector<std::uint8_t> v(kSignature, kSignature + 20);
    // Header size 26, version 1.10 and its check word (0x1234 + ~version).
    for (int b : {26, 0, 0x0a, 0x01, 0x29, 0x11}) v.push_back(static_cast<std::uint8_t>(b));
    v.reserve(v.size() + samples.size() + samples.size() / kMaxBlock * 4 + 8);
    auto block = [&](int type, std::size_t length) {
        v.push_back(static_cast<std::uint8_t>(type));
        v.push_back(static_cast<std::uint8_t>(length & 0xff));
        v.push_back(static_cast<std::uint8_t>((length >> 8) & 0xff));
        v.push_back(static_cast<std::uint8_t>((length >> 16) & 0xff));
    };
    // The first block's length also counts the time constant and codec bytes, so it holds two
    // samples fewer than the field allows: 16777213. With 16777220 samples, the other 7 go into a
    // type 2 block.
    std::size_t at = std::min(samples.size(), kMaxBlock - 2);
    block(1, at + 2);
    v.push_back(static_cast<std::uint8_t>(tc));
    v.push_back(0);  // 8-bit PCM
    v.insert(v.end(), samples.begin(), samples.begin() + static_cast<long>(at));
    while (at < samples.size()) {
        const std::size_t n = std::min(samples.size() - at, kMaxBlock);
        block(2, n);
        v.insert(v.end(), samples.begin() + static_cast<long>(at),
                 samples.begin() + static_cast<long>(at + n));
        at += n;
    }
    // Type 0 ends the file and has no length field.
    v.push_back(0);
    return v;
}

}  // namespace voc
