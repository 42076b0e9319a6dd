#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sound/voc.hpp"
#include "tests/support/support.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes voc_header() {
    std::string sig = "Creative Voice File\x1a";
    Bytes v(sig.begin(), sig.end());
    for (int b : {26, 0, 0x0a, 0x01, 0x29, 0x11}) v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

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
    block(v, 3, {2, 0, 156});
    block(v, 2, {50, 60});
    v.push_back(0);
    return v;
}

std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(Voc2wav, ConvertsNextToTheSoundAndAnIndependentReaderAgrees) {
    test::TempDir dir;
    test::write_bytes(dir / "sounds" / "DOOR.VOC", sample_voc());
    auto r =
        test::run({test::program("voc2wav").string(), "sounds\\DOOR.VOC"}, {.cwd = dir.path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Bytes wav = test::read_bytes(dir / "sounds" / "DOOR.WAV");
    ASSERT_EQ(wav.size(), 44u + 9u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(le32(wav, 24), 10000u);  // sample rate
    EXPECT_EQ(le32(wav, 40), 9u);      // data size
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
    EXPECT_EQ(s.data.size(), 8u);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        voc::Sound s;
        EXPECT_EQ(voc::decode(voc_of(c.blocks), s), "blocks of different sample formats");
    }
}

TEST(Voc2wav, DamagedOrUnsupportedSoundsAreRefusedAndNothingIsWritten) {
    Bytes good = sample_voc();
    Bytes cut(good.begin(), good.begin() + 30);  // block runs past the end
    Bytes adpcm = voc_header();
    block(adpcm, 1, {156, 1, 1, 2, 3});  // compressed codec
    Bytes no_sound = voc_header();
    no_sound.push_back(0);
    Bytes bad_header = good;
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
