// The Creative Voice decoder (its blocks read into PCM, every length
// checked against the file) and the WAV writer.
#include "sound/voc.hpp"

#include <cstring>

namespace voc {
namespace {

constexpr char kSignature[] = "Creative Voice File\x1a";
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

// One decoding: the sound so far, its format once the first data block gave
// it, and the format an extended block (type 8) gives the next type 1 block.
class Decoder {
  public:
    explicit Decoder(Sound& out) : out_(out) {}

    // One block's body of len bytes; an empty string, else what is wrong.
    std::string block(std::uint8_t type, const std::uint8_t* b, std::size_t len) {
        switch (type) {
            case 1:
                return sound_data(b, len);
            case 2:
                return continuation(b, len);
            case 3:
                return silence(b, len);
            case 8:
                return extended(b, len);
            case 9:
                return new_sound_data(b, len);
            default:  // text, markers, repeats: nothing to hear
                return {};
        }
    }

    // The sound cut to whole frames; what is wrong when it holds none.
    std::string finish() {
        if (!have_format_) return "no sound data";
        std::size_t frame = static_cast<std::size_t>(out_.channels) * (out_.bits / 8);
        out_.data.resize(out_.data.size() / frame * frame);
        return {};
    }

  private:
    // Type 1: time constant, codec, samples.
    std::string sound_data(const std::uint8_t* b, std::size_t len) {
        if (len < 2) return "sound block too short";
        std::uint32_t rate = 1000000u / (256u - b[0]);
        int channels = 1;
        int codec = b[1];
        if (ext_.pending) {
            rate = ext_.rate;
            channels = ext_.channels;
            codec = ext_.codec;
            ext_.pending = false;
        }
        if (codec != 0) return "compressed sound data is not supported";
        return add_samples(rate, 8, channels, b + 2, b + len);
    }

    // Type 2: more samples of the previous sound data.
    std::string continuation(const std::uint8_t* b, std::size_t len) {
        if (!have_format_) return "sound continuation without sound data";
        out_.data.insert(out_.data.end(), b, b + len);
        return {};
    }

    // Type 3: length - 1, time constant.
    std::string silence(const std::uint8_t* b, std::size_t len) {
        if (len < 3) return "silence block too short";
        std::uint32_t rate = 1000000u / (256u - b[2]);
        if (!have_format_) {
            std::string err = set_format(rate, 8, 1);
            if (!err.empty()) return err;
        }
        std::size_t samples = (le16(b) + 1u) * static_cast<std::size_t>(out_.channels);
        std::uint8_t silent = out_.bits == 8 ? 0x80 : 0;
        out_.data.insert(out_.data.end(), samples * (out_.bits / 8), silent);
        return {};
    }

    // Type 8: time constant for all channels, pack, mode.
    std::string extended(const std::uint8_t* b, std::size_t len) {
        if (len < 4) return "extended block too short";
        std::uint32_t tc = le16(b);
        ext_.channels = b[3] ? 2 : 1;
        std::uint32_t denom = 65536u - tc;
        if (denom == 0) return "bad time constant";
        ext_.rate = 256000000u / (denom * static_cast<std::uint32_t>(ext_.channels));
        ext_.codec = b[2];
        ext_.pending = true;
        return {};
    }

    // Type 9: rate, bits, channels, codec, reserved, samples.
    std::string new_sound_data(const std::uint8_t* b, std::size_t len) {
        if (len < 12) return "sound block too short";
        std::uint32_t rate = le32(b);
        int bits = b[4];
        int channels = b[5];
        std::uint32_t codec = le16(b + 6);
        if (!((codec == 0 && bits == 8) || (codec == 4 && bits == 16)))
            return "only 8-bit and 16-bit PCM sound is supported";
        if (channels < 1 || channels > 2) return "unsupported channel count";
        return add_samples(rate, bits, channels, b + 12, b + len);
    }

    std::string add_samples(std::uint32_t rate, int bits, int channels, const std::uint8_t* from,
                            const std::uint8_t* to) {
        std::string err = set_format(rate, bits, channels);
        if (!err.empty()) return err;
        out_.data.insert(out_.data.end(), from, to);
        return {};
    }

    // The format of the sound comes from its first data block; later blocks
    // must agree, as a WAV file has one format.
    std::string set_format(std::uint32_t rate, int bits, int channels) {
        if (rate == 0) return "sample rate 0";
        if (!have_format_) {
            out_.sample_rate = rate;
            out_.bits = bits;
            out_.channels = channels;
            have_format_ = true;
            return {};
        }
        if (out_.bits != bits || out_.channels != channels)
            return "blocks of different sample formats";
        return {};
    }

    struct Extended {
        bool pending = false;
        std::uint32_t rate = 0;
        int channels = 1;
        int codec = 0;
    };

    Sound& out_;
    bool have_format_ = false;
    Extended ext_;
};

// Where the first block starts, after the signature and the header; 0 when
// the file is no Creative Voice file. why says what is wrong.
std::size_t first_block(const std::vector<std::uint8_t>& file, std::string& why) {
    if (file.size() < 26 || std::memcmp(file.data(), kSignature, kSignatureSize) != 0) {
        why = "not a Creative Voice file";
        return 0;
    }
    std::size_t pos = le16(&file[20]);
    if (pos < 26 || pos > file.size()) {
        why = "bad header size";
        return 0;
    }
    return pos;
}

// Whether the blocks from at chain to the terminator in the file's last byte.
bool blocks_end_at_last_byte(const std::vector<std::uint8_t>& file, std::size_t at) {
    while (at + 1 < file.size()) {
        if (file[at] == 0 || file.size() - at < 5) return false;
        at += 4 + le24(&file[at + 1]);
    }
    return at + 1 == file.size();
}

// sox 14.4 writes a 16-bit sound as one type 9 block whose length is 8
// bytes short: its samples go on to the terminator in the file's last byte.
// The 8 bytes are taken as samples when they are not whole blocks.
bool sox_short_block(const std::vector<std::uint8_t>& file, std::uint8_t type, std::size_t body,
                     std::size_t len) {
    return type == 9 && len >= 12 && file[body + 4] == 16 && body + len + 9 == file.size() &&
           file.back() == 0 && !blocks_end_at_last_byte(file, body + len);
}

}  // namespace

std::string decode(const std::vector<std::uint8_t>& file, Sound& out) {
    out = Sound{};
    std::string err;
    std::size_t pos = first_block(file, err);
    if (pos == 0) return err;
    Decoder decoder(out);
    // Blocks: a type byte, a 24-bit length, the body; type 0 ends the sound.
    while (pos < file.size() && file[pos] != 0) {
        if (file.size() - pos < 4) return "block header cut short";
        std::uint8_t type = file[pos];
        std::size_t len = le24(&file[pos + 1]);
        pos += 4;
        if (len > file.size() - pos) return "block runs past the end of the file";
        if (sox_short_block(file, type, pos, len)) len += 8;
        err = decoder.block(type, file.data() + pos, len);
        if (!err.empty()) return err;
        if (out.data.size() > kMaxSamplesBytes) return "sound too long";
        pos += len;
    }
    return decoder.finish();
}

std::vector<std::uint8_t> to_wav(const Sound& sound) {
    std::vector<std::uint8_t> v;
    std::uint32_t frame = static_cast<std::uint32_t>(sound.channels * sound.bits / 8);
    std::uint32_t size = static_cast<std::uint32_t>(sound.data.size());
    v.reserve(44 + size);
    for (char c : std::string("RIFF")) v.push_back(static_cast<std::uint8_t>(c));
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
