// The Creative Voice decoder (its blocks read into PCM, every length
// checked against the file) and the WAV writer.
#include "companions/voc2wav/voc.hpp"

#include <cstring>

namespace voc {
namespace {

// Turns the bytes of a Creative Voice file into one run of PCM samples, and such a run into the
// bytes of a WAV file. decode walks the blocks in file order, appending samples to the Sound,
// while set_format fixes the format at the first block that makes sound. An extended block makes
// no sound itself but leaves its values for a later sound block. Errors come back as text, an
// empty string meaning success, and after an error the Sound may hold part of the data. to_wav
// relies on the bounded size and whole frames that decode leaves.
constexpr char kSignature[] = "Creative Voice File\x1a";
// The 19 letters and spaces plus the 0x1a byte; the terminating zero of the literal is not
// compared.
constexpr std::size_t kSignatureSize = 20;
// Silence blocks ask for at most 65536 samples each; the whole sound is
// bounded so that a damaged file cannot make the converter write gigabytes.
constexpr std::size_t kMaxSamplesBytes = 256u << 20;

std::uint32_t le16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t le24(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16);
}
// The top byte is widened before its shift, as a value of 128 or more shifted by 24 would not fit
// a signed int.
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(x & 0xff);
    v.push_back((x >> 8) & 0xff);
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, x & 0xffff);
    put16(v, x >> 16);
}

// Sets the format of the sound from its first data block; later blocks
// must agree, as a WAV file has one format.
std::string set_format(Sound& out, bool& have_format, std::uint32_t rate, int bits, int channels) {
    // Only a type 9 block can bring a rate of 0, as it states its rate outright; the divisions for
    // the other blocks give at least 1953.
    if (rate == 0) return "sample rate 0";
    if (!have_format) {
        out.sample_rate = rate;
        out.bits = bits;
        out.channels = channels;
        have_format = true;
        return {};
    }
    // Bits and channels are compared but the rate is not: a later block at another rate is
    // accepted, and the first rate stands for the whole sound.
    if (out.bits != bits || out.channels != channels) return "blocks of different sample formats";
    return {};
}

}  // namespace

std::string decode(const std::vector<std::uint8_t>& file, Sound& out) {
    out = Sound{};
    if (file.size() < 26 || std::memcmp(file.data(), kSignature, kSignatureSize) != 0)
        return "not a Creative Voice file";
    // The header states where the blocks begin. Its own fixed fields take 26 bytes, so a smaller
    // offset would point back into them.
    std::size_t pos = le16(&file[20]);
    if (pos < 26 || pos > file.size()) return "bad header size";

    bool have_format = false;
    // An extended block (type 8) gives the format of the next type 1 block.
    bool ext_pending = false;
    std::uint32_t ext_rate = 0;
    int ext_channels = 1;
    int ext_codec = 0;

    while (pos < file.size()) {
        std::uint8_t type = file[pos];
        // The end block is a single byte with no length, so it must be recognised before four
        // header bytes are asked for. A file that simply ends without one is accepted too.
        if (type == 0) break;
        if (file.size() - pos < 4) return "block header cut short";
        std::size_t len = le24(&file[pos + 1]);
        pos += 4;
        // Comparing with the bytes left, rather than adding len to pos, cannot overflow. The cases
        // below then need only check len against their own fields.
        if (len > file.size() - pos) return "block runs past the end of the file";
        const std::uint8_t* b = &file[pos];
        std::string err;
        switch (type) {
            case 1: {  // sound data: time constant, codec, samples
                if (len < 2) return "sound block too short";
                // The divisor runs from 1 to 256, never 0. A time constant of 131 gives 1000000 /
                // 125 = 8000 Hz.
                std::uint32_t rate = 1000000u / (256u - b[0]);
                int channels = 1;
                int codec = b[1];
                // The extended block's values replace this block's own rate and codec, and are
                // used up here. Silence or a type 9 block in between leaves them pending.
                if (ext_pending) {
                    rate = ext_rate;
                    channels = ext_channels;
                    codec = ext_codec;
                    ext_pending = false;
                }
                if (codec != 0) return "compressed sound data is not supported";
                err = set_format(out, have_format, rate, 8, channels);
                if (!err.empty()) return err;
                out.data.insert(out.data.end(), b + 2, b + len);
                break;
            }
            case 2:  // continuation of the previous sound data
                if (!have_format) return "sound continuation without sound data";
                out.data.insert(out.data.end(), b, b + len);
                break;
            case 3: {  // silence: length - 1, time constant
                if (len < 3) return "silence block too short";
                std::uint32_t rate = 1000000u / (256u - b[2]);
                // Silence at the start sets the format to 8-bit mono at its own rate; once a
                // format stands, the silence takes that and its own rate goes unused.
                if (!have_format) {
                    err = set_format(out, have_format, rate, 8, 1);
                    if (!err.empty()) return err;
                }
                // The field holds the length less one, so 7999 means 8000 samples, per channel. In
                // 16-bit stereo that makes 32000 bytes.
                std::size_t samples = (le16(b) + 1u) * static_cast<std::size_t>(out.channels);
                // 8-bit samples are unsigned with their middle at 0x80; 16-bit ones are signed
                // with their middle at 0.
                std::uint8_t silent = out.bits == 8 ? 0x80 : 0;
                out.data.insert(out.data.end(), samples * (out.bits / 8), silent);
                break;
            }
            case 8: {  // extended: time constant for all channels, pack, mode
                if (len < 4) return "extended block too short";
                std::uint32_t tc = le16(b);
                ext_channels = b[3] ? 2 : 1;
                std::uint32_t denom = 65536u - tc;
                if (denom == 0) return "bad time constant";
                // The time constant covers all channels together, hence the division by their
                // count. For stereo, 49536 gives 256000000 / (16000 * 2) = 8000 Hz.
                ext_rate = 256000000u / (denom * static_cast<std::uint32_t>(ext_channels));
                ext_codec = b[2];
                ext_pending = true;
                break;
            }
            case 9: {  // new sound data: rate, bits, channels, codec, reserved
                if (len < 12) return "sound block too short";
                std::uint32_t rate = le32(b);
                int bits = b[4];
                int channels = b[5];
                std::uint32_t codec = le16(b + 6);
                if (!((codec == 0 && bits == 8) || (codec == 4 && bits == 16)))
                    return "only 8-bit and 16-bit PCM sound is supported";
                if (channels < 1 || channels > 2) return "unsupported channel count";
                err = set_format(out, have_format, rate, bits, channels);
                if (!err.empty()) return err;
                out.data.insert(out.data.end(), b + 12, b + len);
                break;
            }
            default:  // text, markers, repeats: nothing to hear
                break;
        }
        // Tested after each block, so the data can pass the bound by one block at most before
        // decoding stops.
        if (out.data.size() > kMaxSamplesBytes) return "sound too long";
        pos += len;
    }
    if (!have_format) return "no sound data";
    std::size_t frame = static_cast<std::size_t>(out.channels) * (out.bits / 8);
    // Drops a last frame that is incomplete: in 16-bit stereo, with 4 bytes a frame, 1003 bytes
    // become 1000.
    out.data.resize(out.data.size() / frame * frame);
    return {};
}

std::vector<std::uint8_t> to_wav(const Sound& sound) {
    std::vector<std::uint8_t> v;
    std::uint32_t frame = static_cast<std::uint32_t>(sound.channels * sound.bits / 8);
    std::uint32_t size = static_cast<std::uint32_t>(sound.data.size());
    v.reserve(44 + size);
    for (char c : std::string("RIFF")) v.push_back(static_cast<std::uint8_t>(c));
    // The RIFF size leaves out its own 8 bytes of the 44-byte header, so 36 plus the data.
    put32(v, 36 + size);
    for (char c : std::string("WAVEfmt ")) v.push_back(static_cast<std::uint8_t>(c));
    put32(v, 16);
    put16(v, 1);  // PCM
    put16(v, static_cast<std::uint32_t>(sound.channels));
    put32(v, sound.sample_rate);
    put32(v, sound.sample_rate * frame);
    put16(v, frame);
    put16(v, static_cast<std::uint32_t>(sound.bits));
    for (char c : std::string("data")) v.push_back(static_cast<std::uint8_t>(c));
    put32(v, size);
    v.insert(v.end(), sound.data.begin(), sound.data.end());
    return v;
}

}  // namespace voc
