/*
 * Builds Creative Voice files byte by byte and checks what becomes of them, either by calling
 * voc::decode directly or by running the voc2wav program in a temporary directory and reading the
 * WAV it leaves. A file is a header, then blocks that carry their own lengths, then a single 0
 * byte. The decoder answers with an empty string on success and a message on refusal, while
 * program runs are judged by exit code, error text and the files present. Where python3 or sox is
 * installed, it gives a second opinion on the bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sound/voc.hpp"
#include "tests/support/support.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The 26 header bytes: 20 of signature, then the offset of the first block (26), version 0x010a
// and its check value 0x1129, which is the version's complement plus 0x1234. The first block
// appended therefore starts at index 26.
Bytes voc_header() {
    std::string sig = "Creative Voice File\x1a";
    Bytes v(sig.begin(), sig.end());
    for (int b : {26, 0, 0x0a, 0x01, 0x29, 0x11}) v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

// The 24-bit length, low byte first, counts the body and not the four bytes before it. The
// terminator has no length, so callers push its single 0 themselves.
void block(Bytes& v, int type, const Bytes& body) {
    v.push_back(static_cast<std::uint8_t>(type));
    v.push_back(body.size() & 0xff);
    v.push_back((body.size() >> 8) & 0xff);
    v.push_back((body.size() >> 16) & 0xff);
    v.insert(v.end(), body.begin(), body.end());
}

// An 8-bit sound at 10000 Hz (time constant 156): four samples, three
// samples of silence, two more samples in a continuation block.
Bytes sample_voc() {
    Bytes v = voc_header();
    block(v, 1, {156, 0, 10, 20, 30, 40});
    // Silence is stored as its length less one, so 2 stands for three samples; 156 is again the
    // time constant, 1000000 / (256 - 156) = 10000 Hz.
    block(v, 3, {2, 0, 156});
    block(v, 2, {50, 60});
    v.push_back(0);
    return v;
}

// The top byte is made unsigned first, because 0x80 or more shifted by 24 does not fit an int. The
// caller must make sure that at + 3 lies inside b.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(Voc2wav, ConvertsNextToTheSoundAndAnIndependentReaderAgrees) {
    test::TempDir dir;
    test::write_bytes(dir / "sounds" / "DOOR.VOC", sample_voc());
    // No output name is given, so the WAV must appear beside its input, and the backslash has to
    // be taken as a folder separator.
    auto r =
        test::run({test::program("voc2wav").string(), "sounds\\DOOR.VOC"}, {.cwd = dir.path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Bytes wav = test::read_bytes(dir / "sounds" / "DOOR.WAV");
    ASSERT_EQ(wav.size(), 44u + 9u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(le32(wav, 24), 10000u);  // sample rate
    EXPECT_EQ(le32(wav, 40), 9u);      // data size
    // Unsigned 8-bit silence is the midpoint 0x80, not 0, so the silence block comes out as three
    // such bytes.
    EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()),
              (Bytes{10, 20, 30, 40, 0x80, 0x80, 0x80, 50, 60}));

    // Python's own wave module reads what we wrote.
    if (!test::fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    auto py = test::run({"/usr/bin/python3", "-c",
                         "import wave,sys\n"
                         "w=wave.open(sys.argv[1])\n"
                         "print(w.getframerate(), w.getnchannels(), w.getsampwidth(),"
                         " list(w.readframes(100)))",
                         (dir / "sounds" / "DOOR.WAV").string()});
    EXPECT_EQ(py.out, "10000 1 1 [10, 20, 30, 40, 128, 128, 128, 50, 60]\n") << py.err;
}

TEST(Voc2wav, SixteenBitStereoBlock) {
    Bytes v = voc_header();
    // 22050 Hz, 16 bits, 2 channels, codec 4, then two frames.
    block(v, 9, {0x22, 0x56, 0, 0, 16, 2, 4, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0xff, 0xff});
    v.push_back(0);
    voc::Sound s;
    ASSERT_EQ(voc::decode(v, s), "");
    EXPECT_EQ(s.sample_rate, 22050u);
    EXPECT_EQ(s.bits, 16);
    EXPECT_EQ(s.channels, 2);
    // Two frames of two 16-bit channels are 2 * 2 * 2 = 8 bytes; the block's 12 format bytes are
    // not counted.
    EXPECT_EQ(s.data.size(), 8u);
}

std::uint32_t le16(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}

TEST(Voc2wav, SixteenBitStereoWavHeaderCountsBytesOfWholeFrames) {
    // The WAV format: byte rate = rate * channels * bits / 8, block align =
    // channels * bits / 8: 22050 * 2 * 2 and 4.
    Bytes v = voc_header();
    block(v, 9, {0x22, 0x56, 0, 0, 16, 2, 4, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0xff, 0xff});
    v.push_back(0);
    test::TempDir dir;
    test::write_bytes(dir / "S.VOC", v);
    auto r = test::run({test::program("voc2wav").string(), "S.VOC"}, {.cwd = dir.path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Bytes wav = test::read_bytes(dir / "S.WAV");
    ASSERT_EQ(wav.size(), 44u + 8u);
    EXPECT_EQ(le16(wav, 20), 1u);       // PCM
    EXPECT_EQ(le16(wav, 22), 2u);       // channels
    EXPECT_EQ(le32(wav, 24), 22050u);   // frames a second
    EXPECT_EQ(le32(wav, 28), 88200u);   // bytes a second
    EXPECT_EQ(le16(wav, 32), 4u);       // bytes a frame
    EXPECT_EQ(le16(wav, 34), 16u);      // bits a sample
    EXPECT_EQ(le32(wav, 40), 8u);       // data bytes
    EXPECT_EQ(le32(wav, 4), 36u + 8u);  // RIFF size
}

// The samples of a WAV's data chunk.
Bytes wav_samples(const Bytes& wav) {
    // Walks the chunks from index 12, past RIFF, its size and WAVE, since other chunks may stand
    // before data. A step is the 8-byte chunk header, the size, and a pad byte when the size is
    // odd. After a 16-byte fmt chunk the walk is at 12 + 8 + 16 = 36 and the samples begin at 44.
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        const std::uint32_t size = le32(wav, at + 4);
        if (std::string(wav.begin() + at, wav.begin() + at + 4) == "data")
            return Bytes(wav.begin() + at + 8, wav.begin() + at + 8 + size);
        at += 8 + size + (size & 1);
    }
    return {};
}

// A 16-bit PCM WAV of frames frames at 11025 Hz, laid out from the format.
Bytes pcm16_wav(int channels, int frames) {
    // The RIFF size stays 0 here and is filled in at the end, once the whole length is known.
    Bytes w = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(1, 2), put(channels, 2), put(11025, 4), put(11025 * channels * 2, 4);
    put(channels * 2, 2), put(16, 2);
    for (char c : std::string("data")) w.push_back(static_cast<std::uint8_t>(c));
    put(frames * channels * 2, 4);
    // The multiplication wraps at 32 bits and its upper half becomes the sample: 0 for i = 0, then
    // 40503 for i = 1. Neighbouring samples differ widely, so lost or shifted bytes show in a
    // comparison.
    for (int i = 0; i < frames * channels; ++i) put((i * 2654435761u) >> 16, 2);
    const std::uint32_t riff = static_cast<std::uint32_t>(w.size() - 8);
    for (int i = 0; i < 4; ++i) w[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    return w;
}

TEST(Voc2wav, SixteenBitSoundsThatSoxWritesConvertAsSoxReadsThem) {
    // sox 14.4 writes type 9 blocks 8 bytes short of their samples.
    if (!test::fs::exists("/usr/bin/sox")) GTEST_SKIP() << "no sox";
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        test::TempDir dir;
        const Bytes original = pcm16_wav(channels, 1001);
        test::write_bytes(dir / "in.wav", original);
        ASSERT_EQ(test::run({"/usr/bin/sox", "in.wav", "made.voc"}, {.cwd = dir.path()}).exit_code,
                  0);
        ASSERT_EQ(test::run({"/usr/bin/sox", "made.voc", "sox.wav"}, {.cwd = dir.path()}).exit_code,
                  0);
        auto r = test::run({test::program("voc2wav").string(), "made.voc", "ours.wav"},
                           {.cwd = dir.path()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // sox reads its block as long as it says, 8 bytes short of what it
        // wrote; voc2wav gives those samples and the 8 bytes after them,
        // the whole sound sox was given.
        const Bytes ours = test::read_bytes(dir / "ours.wav");
        const Bytes theirs = wav_samples(test::read_bytes(dir / "sox.wav"));
        const Bytes samples = wav_samples(ours);
        // Mono holds 1001 * 2 = 2002 bytes and stereo 4004, so sox must return 1994 and 3996. With
        // a sox that has no such shortfall, this is the assertion that stops the test.
        ASSERT_EQ(theirs.size(), 1001u * channels * 2 - 8);
        ASSERT_EQ(samples.size(), theirs.size() + 8);
        EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), samples.begin()));
        EXPECT_EQ(samples, wav_samples(original));
        EXPECT_EQ(le16(ours, 22), static_cast<std::uint32_t>(channels));
        EXPECT_EQ(le32(ours, 24), 11025u);

        auto played = test::run({test::program("vocplay").string(), "made.voc"},
                                {.cwd = dir.path(), .env = {{"BRELK_AUDIO", "none"}}});
        EXPECT_NE(played.out.find(std::string("made.voc: 11025 Hz, 16-bit, ") +
                                  (channels == 2 ? "stereo" : "mono")),
                  std::string::npos)
            << played.out << played.err;
        EXPECT_EQ(played.err.find("past the end"), std::string::npos) << played.err;
    }
}

TEST(Voc2wav, OnlySoxsExactShortfallAtTheLastBlockIsTaken) {
    // Samples 0x1001 0x1002 (4 bytes) declared, 8 more before the terminator:
    // sox's layout. No sample byte is 0, so none reads as a terminator.
    const Bytes head = {0x11, 0x2b, 0, 0, 16, 1, 4, 0, 0, 0, 0, 0};
    // Makes a type 9 block of 12 format bytes and 12 sample bytes, then lowers its length. A
    // shortfall of 8 turns 24 into 16, which covers the format and the first two samples only.
    // Index 26 is the block's type, so the length's low byte is at 27.
    auto short_block = [&](int shortfall, bool more_block, int bits = 16) {
        Bytes v = voc_header();
        Bytes body = head;
        body[4] = static_cast<std::uint8_t>(bits), body[6] = bits == 16 ? 4 : 0;
        for (int i = 1; i <= 6; ++i) body.insert(body.end(), {static_cast<std::uint8_t>(i), 16});
        block(v, 9, body);
        v[27] = static_cast<std::uint8_t>(v[27] - shortfall);  // the length's low byte
        if (more_block) block(v, 5, {'h', 'i', 0});
        v.push_back(0);
        return v;
    };
    voc::Sound s;
    ASSERT_EQ(voc::decode(short_block(8, false), s), "");
    // All six samples come back, the two declared and the four after them. Read as a block, the
    // leftover 3 16 4 16 would be type 3 with a length of 0x100410, far past the end.
    EXPECT_EQ(s.data, (Bytes{1, 16, 2, 16, 3, 16, 4, 16, 5, 16, 6, 16}));
    // Another shortfall, or another block after it, is damage as before.
    EXPECT_NE(voc::decode(short_block(7, false), s), "");
    EXPECT_NE(voc::decode(short_block(9, false), s), "");
    EXPECT_NE(voc::decode(short_block(8, true), s), "");
    EXPECT_NE(voc::decode(short_block(8, false, 8), s), "");  // sox writes 8 bits otherwise
    // Eight bytes that are whole blocks (a text block of 4) are blocks.
    Bytes text = voc_header();
    // Here the declared length is right: 12 format bytes and one sample. The text block's 4 + 4
    // bytes also put exactly eight before the terminator, so that distance alone must not make
    // them samples.
    block(text, 9, {0x11, 0x2b, 0, 0, 16, 1, 4, 0, 0, 0, 0, 0, 1, 0});
    block(text, 5, {'a', 'b', 'c', 0});
    text.push_back(0);
    ASSERT_EQ(voc::decode(text, s), "");
    EXPECT_EQ(s.data, (Bytes{1, 0}));
}

// A header, the blocks (type, body) and the terminator.
Bytes voc_of(const std::vector<std::pair<int, Bytes>>& blocks) {
    Bytes v = voc_header();
    for (const auto& [type, body] : blocks) block(v, type, body);
    v.push_back(0);
    return v;
}

// Extended: time constant 65536 - 5000 for all channels, stereo: the rate is
// 256000000 / (2 * 5000) frames a second.
const Bytes kExtendedStereo = {0x78, 0xec, 0, 1};

TEST(Voc2wav, AnExtendedBlockGivesTheFormatOfTheNextSoundBlock) {
    voc::Sound s;
    // The type 1 block's own time constant 0 would mean 1000000 / 256 = 3906 Hz mono. The type 8
    // block before it overrides both rate and channels, so the four bytes are two stereo frames.
    ASSERT_EQ(voc::decode(voc_of({{8, kExtendedStereo}, {1, {0, 0, 1, 2, 3, 4}}}), s), "");
    EXPECT_EQ(s.sample_rate, 25600u);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.bits, 8);
    EXPECT_EQ(s.data, (Bytes{1, 2, 3, 4}));
}

TEST(Voc2wav, BlocksOfAnotherSampleFormatAreRefused) {
    const Bytes mono = {156, 0, 10, 20};
    const Bytes sixteen_stereo = {0x22, 0x56, 0, 0, 16, 2, 4, 0, 0, 0, 0, 0, 1, 0, 2, 0};
    const Bytes eight_stereo = {0x22, 0x56, 0, 0, 8, 2, 0, 0, 0, 0, 0, 0, 1, 2};
    const struct {
        const char* name;
        std::vector<std::pair<int, Bytes>> blocks;
    } cases[] = {
        {"other bits and channels", {{1, mono}, {9, sixteen_stereo}}},
        {"other channels", {{1, mono}, {9, eight_stereo}}},
        // The extended format is the next type 1 block's only.
        {"mono after extended stereo", {{8, kExtendedStereo}, {1, mono}, {1, mono}}},
    };
    // In the last case the first mono block is read as 25600 Hz stereo and the second by its own
    // 10000 Hz mono, which is the clash.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        voc::Sound s;
        EXPECT_EQ(voc::decode(voc_of(c.blocks), s), "blocks of different sample formats");
    }
}

TEST(Voc2wav, DamagedOrUnsupportedSoundsAreRefusedAndNothingIsWritten) {
    Bytes good = sample_voc();
    // Keeps the 26 header bytes and the first block's 4-byte prefix: the block declares 6 bytes
    // and none of them is there.
    Bytes cut(good.begin(), good.begin() + 30);  // block runs past the end
    Bytes adpcm = voc_header();
    block(adpcm, 1, {156, 1, 1, 2, 3});  // compressed codec
    Bytes no_sound = voc_header();
    no_sound.push_back(0);
    Bytes bad_header = good;
    // Low byte of the first block's offset: 26 becomes 255 in a file of 50 bytes.
    bad_header[20] = 0xff;  // header size past the end
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {{"not a voc", {'R', 'I', 'F', 'F'}},
                 {"cut short", cut},
                 {"compressed", adpcm},
                 {"no sound", no_sound},
                 {"bad header", bad_header}};
    for (const auto& c : cases) {
        test::TempDir dir;
        test::write_bytes(dir / "X.VOC", c.bytes);
        auto r = test::run({test::program("voc2wav").string(), "X.VOC"}, {.cwd = dir.path()});
        EXPECT_EQ(r.exit_code, 40) << c.name;
        EXPECT_NE(r.err.find("X.VOC"), std::string::npos) << c.name;
        EXPECT_FALSE(test::fs::exists(dir / "X.WAV")) << c.name;
    }
}

// Exit codes tell the causes apart: 10 for wrong arguments, 20 for an input that cannot be read,
// 30 for an output that cannot be written.
TEST(Voc2wav, UsageMissingInputAndUnwritableOutput) {
    test::TempDir dir;
    EXPECT_EQ(test::run({test::program("voc2wav").string()}, {.cwd = dir.path()}).exit_code, 10);
    EXPECT_EQ(
        test::run({test::program("voc2wav").string(), "NONE.VOC"}, {.cwd = dir.path()}).exit_code,
        20);
    test::write_bytes(dir / "A.VOC", sample_voc());
    auto r =
        test::run({test::program("voc2wav").string(), "A.VOC", "nodir/A.WAV"}, {.cwd = dir.path()});
    EXPECT_EQ(r.exit_code, 30);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos);
}

TEST(Voc2wav, DashIsNoFileName) {
    test::TempDir dir;
    test::write_bytes(dir / "A.VOC", sample_voc());
    // Dash is tried as input and as output. A.VOC is a good sound, so in the second case the
    // refusal cannot come from the input.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-"}, std::vector<std::string>{"A.VOC", "-"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        std::vector<std::string> argv = {test::program("voc2wav").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = test::run(argv, {.cwd = dir.path()});
        EXPECT_EQ(r.exit_code, 10);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("voc2wav: \"-\" is no file name here", 0), 0u) << r.err;
        EXPECT_FALSE(test::fs::exists(dir / "-"));
        EXPECT_FALSE(test::fs::exists(dir / "A.WAV"));
    }
}

}  // namespace
