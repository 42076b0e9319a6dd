// wav2voc as a modder runs it: sounds made by sox and by Python's wave
// module, converted, then read back by voc2wav and by sox. Expected samples
// come from the sounds' own definitions (a sine's amplitude and frequency,
// the 8-bit value of a 16-bit sample), never from the converter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/gobfile.hpp"
#include "tests/support/support.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double kPi = 3.14159265358979323846;

bool have(const char* tool) {
    return test::fs::exists(tool);
}

test::RunResult run(const std::vector<std::string>& argv, const test::TempDir& dir) {
    return test::run(argv, {.cwd = dir.path()});
}

test::RunResult wav2voc(const std::vector<std::string>& args, const test::TempDir& dir) {
    std::vector<std::string> argv = {test::program("wav2voc").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, dir);
}

// A WAV written by Python's wave module: frames given as a Python expression
// of i (frame number) giving a list of channel values, 16-bit signed or 8-bit
// unsigned.
void python_wav(const test::fs::path& path, int rate, int channels, int width, int frames,
                const std::string& frame_expr) {
    const std::string script =
        "import wave,struct,math,sys\n"
        "w=wave.open(sys.argv[1],'wb')\n"
        "w.setnchannels(" +
        std::to_string(channels) +
        ")\n"
        "w.setsampwidth(" +
        std::to_string(width) +
        ")\n"
        "w.setframerate(" +
        std::to_string(rate) +
        ")\n"
        "fmt='<'+('h' if " +
        std::to_string(width) + "==2 else 'B')*" + std::to_string(channels) +
        "\n"
        "w.writeframes(b''.join(struct.pack(fmt,*(" +
        frame_expr + ")) for i in range(" + std::to_string(frames) +
        ")))\n"
        "w.close()\n";
    auto r = test::run({"/usr/bin/python3", "-c", script, path.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
}

struct Voc {
    int type = -1;
    int tc = -1;
    Bytes samples;
};

// The VOC's first block: a type 1 block's time constant and samples, then
// the samples of the type 2 blocks after it, read by hand from the format.
Voc read_voc(const Bytes& v) {
    Voc out;
    EXPECT_GE(v.size(), 26u + 6u);
    if (v.size() < 32) return out;
    EXPECT_EQ(std::string(v.begin(), v.begin() + 19), "Creative Voice File");
    std::size_t at = v[20] | (v[21] << 8);
    while (at + 4 <= v.size() && v[at] != 0) {
        const std::size_t len = v[at + 1] | (v[at + 2] << 8) | (v[at + 3] << 16);
        const int type = v[at];
        at += 4;
        EXPECT_LE(at + len, v.size());
        if (at + len > v.size()) break;
        if (type == 1) {
            out.type = 1;
            out.tc = v[at];
            EXPECT_EQ(v[at + 1], 0) << "codec";
            out.samples.insert(out.samples.end(), v.begin() + at + 2, v.begin() + at + len);
        } else if (type == 2) {
            out.samples.insert(out.samples.end(), v.begin() + at, v.begin() + at + len);
        }
        at += len;
    }
    return out;
}

// The samples voc2wav gives for the VOC, and its rate.
Bytes through_voc2wav(const test::TempDir& dir, const std::string& voc, std::uint32_t& rate) {
    auto r = run({test::program("voc2wav").string(), voc, "back.wav"}, dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const Bytes wav = test::read_bytes(dir / "back.wav");
    if (wav.size() < 44) return {};
    rate = wav[24] | (wav[25] << 8) | (wav[26] << 16) | (static_cast<std::uint32_t>(wav[27]) << 24);
    return Bytes(wav.begin() + 44, wav.end());
}

// The samples sox reads from the VOC, as raw unsigned 8-bit.
Bytes through_sox(const test::TempDir& dir, const std::string& voc) {
    auto r = run({"/usr/bin/sox", voc, "-t", "raw", "-e", "unsigned", "-b", "8", "sox.raw"}, dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return test::read_bytes(dir / "sox.raw");
}

// The best fit of a + b sin + c cos at frequency f over samples [from, to)
// of an 8-bit sound at rate: the amplitude sqrt(b^2 + c^2), the mean a and
// the RMS of what is left, in 8-bit steps.
struct Fit {
    double mean = 0, amplitude = 0, residual = 1e9;
};
Fit fit_sine(const Bytes& s, double rate, double f, std::size_t from, std::size_t to) {
    double sb = 0, sc = 0, mean = 0;
    const double n = static_cast<double>(to - from);
    for (std::size_t i = from; i < to; ++i) mean += s[i];
    mean /= n;
    for (std::size_t i = from; i < to; ++i) {
        const double t = 2 * kPi * f * static_cast<double>(i) / rate;
        sb += (s[i] - mean) * std::sin(t);
        sc += (s[i] - mean) * std::cos(t);
    }
    const double b = 2 * sb / n, c = 2 * sc / n;
    double err = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double t = 2 * kPi * f * static_cast<double>(i) / rate;
        const double d = s[i] - (mean + b * std::sin(t) + c * std::cos(t));
        err += d * d;
    }
    return {mean, std::hypot(b, c), std::sqrt(err / n)};
}

TEST(Wav2voc, SinesFromSoxAndPythonInEveryFormatReadBackAsTheSine) {
    if (!have("/usr/bin/sox") || !have("/usr/bin/python3")) GTEST_SKIP() << "no sox or python3";
    // A 440 Hz sine at half scale, stereo, 44100 Hz: resampled to the
    // rate nearest 11025 Hz a sound block states, time constant 165
    // (1000000 / 91 = 10989 Hz).
    const struct {
        const char* file;
        const char* maker;
        double residual;  // steps: the lossy OGG may stray further
    } cases[] = {
        {"s.wav", "sox", 0.8},    {"s.flac", "sox", 0.8}, {"s.ogg", "sox", 2.0},
        {"p.wav", "python", 0.8}, {"s.aiff", "sox", 0.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempDir dir;
        if (std::string(c.maker) == "sox") {
            auto made = run({"/usr/bin/sox", "-n", "-r", "44100", "-c", "2", "-b", "16", c.file,
                             "synth", "1", "sine", "440", "vol", "0.5"},
                            dir);
            ASSERT_EQ(made.exit_code, 0) << made.err;
        } else {
            python_wav(dir / c.file, 44100, 2, 2, 44100,
                       "[round(16384*math.sin(2*math.pi*440*i/44100))]*2");
        }
        auto r = wav2voc({c.file, "OUT.VOC"}, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find("10989 Hz"), std::string::npos) << r.out;
        const Voc voc = read_voc(test::read_bytes(dir / "OUT.VOC"));
        EXPECT_EQ(voc.type, 1);
        EXPECT_EQ(voc.tc, 165);
        // One second at 10989 Hz, give or take the converter's ends.
        EXPECT_NEAR(static_cast<double>(voc.samples.size()), 10989, 3);
        std::uint32_t rate = 0;
        const Bytes back = through_voc2wav(dir, "OUT.VOC", rate);
        EXPECT_EQ(rate, 10989u);
        EXPECT_EQ(back, voc.samples);
        EXPECT_EQ(through_sox(dir, "OUT.VOC"), voc.samples);
        ASSERT_GT(back.size(), 10000u);
        // Away from the ends, a sine of 64 steps around 128.
        const Fit fit = fit_sine(back, 1000000.0 / 91, 440, 500, back.size() - 500);
        EXPECT_NEAR(fit.mean, 128, 0.6);
        EXPECT_NEAR(fit.amplitude, 64, 1.0);
        EXPECT_LT(fit.residual, c.residual);
    }
}

TEST(Wav2voc, SamplesAtAStatedRateKeepTheirValuesAndChannelsAreAveraged) {
    if (!have("/usr/bin/python3") || !have("/usr/bin/sox")) GTEST_SKIP() << "no python3 or sox";
    test::TempDir dir;
    // 8000 Hz is time constant 131 exactly: nothing is resampled. 8-bit
    // samples are kept as they are; 16-bit stereo frames become the mean of
    // their channels in 8-bit steps (256 to a step), rounded.
    python_wav(dir / "u8.wav", 8000, 1, 1, 256, "[i]");
    python_wav(dir / "s16.wav", 8000, 2, 2, 6,
               "[(1000,3000),(-32768,-32768),(32767,32767),(256,-256),(-200,-400),(0,640)][i]");
    auto r = wav2voc({"u8.wav", "U8.VOC"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Voc voc = read_voc(test::read_bytes(dir / "U8.VOC"));
    EXPECT_EQ(voc.tc, 131);
    Bytes ramp(256);
    for (int i = 0; i < 256; ++i) ramp[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(voc.samples, ramp);
    EXPECT_EQ(through_sox(dir, "U8.VOC"), ramp);

    r = wav2voc({"s16.wav", "S16.VOC"}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    voc = read_voc(test::read_bytes(dir / "S16.VOC"));
    // Means 2000, -32768, 32767, 0, -300, 320: 128 + mean / 256, rounded;
    // 32767 is 255.996, clamped to 255.
    EXPECT_EQ(voc.samples, (Bytes{136, 0, 255, 128, 127, 129}));
    std::uint32_t rate = 0;
    EXPECT_EQ(through_voc2wav(dir, "S16.VOC", rate), voc.samples);
    EXPECT_EQ(rate, 8000u);
}

TEST(Wav2voc, TheRateIsTheInputsUpTo22050ElseEleventhousandAndAlwaysOneABlockStates) {
    if (!have("/usr/bin/sox")) GTEST_SKIP() << "no sox";
    const struct {
        int in_rate;
        std::vector<std::string> options;
        int tc;  // the time constant whose rate 1000000 / (256 - tc) lies nearest
        const char* said;
    } cases[] = {
        {8000, {}, 131, "8000 Hz"},
        {11025, {}, 165, "10989 Hz"},
        {22050, {}, 211, "22222 Hz"},  // 22222 lies nearer 22050 than 21739
        {22051, {}, 165, "10989 Hz"},
        {44100, {}, 165, "10989 Hz"},
        {48000, {"--rate", "5000"}, 56, "5000 Hz"},
        {8000, {"--rate", "22050"}, 211, "22222 Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in_rate);
        test::TempDir dir;
        ASSERT_EQ(run({"/usr/bin/sox", "-n", "-r", std::to_string(c.in_rate), "-c", "1", "-b", "16",
                       "in.wav", "synth", "0.2", "sine", "300", "vol", "0.3"},
                      dir)
                      .exit_code,
                  0);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"in.wav", "o.voc"});
        auto r = wav2voc(args, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        const Voc voc = read_voc(test::read_bytes(dir / "o.voc"));
        EXPECT_EQ(voc.tc, c.tc);
        EXPECT_NEAR(static_cast<double>(voc.samples.size()), 0.2 * 1000000 / (256 - c.tc), 3);
    }
}

// A full-scale square wave, 100 Hz at 44100 Hz stereo, high for the first
// half of each period; resampled, its edges ring past full scale.
class Square : public testing::Test {
  protected:
    void SetUp() override {
        if (!have("/usr/bin/python3")) GTEST_SKIP() << "no python3";
        python_wav(dir_ / "sq.wav", 44100, 2, 2, 44100, "[32767 if (i//220.5)%2==0 else -32768]*2");
    }
    // Samples more than two samples clear of an edge are on its side of 128:
    // a sample that wrapped past 255 to near 0 (or past 0 to near 255) is not.
    static int wrong_side(const Bytes& s, double rate) {
        int wrong = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double half_periods = static_cast<double>(i) / rate / 0.005;
            const double from_edge =
                std::fabs(half_periods - std::round(half_periods)) * 0.005 * rate;
            if (from_edge <= 2 || i < 3 || i + 3 > s.size()) continue;
            const bool high = static_cast<long>(std::floor(half_periods)) % 2 == 0;
            if (high != (s[i] > 128)) ++wrong;
        }
        return wrong;
    }
    test::TempDir dir_;
};

TEST_F(Square, ClampedNeverWrapped) {
    auto r = wav2voc({"sq.wav", "SQ.VOC"}, dir_);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("clamped"), std::string::npos) << r.out;
    const Voc voc = read_voc(test::read_bytes(dir_ / "SQ.VOC"));
    ASSERT_GT(voc.samples.size(), 10000u);
    EXPECT_EQ(wrong_side(voc.samples, 1000000.0 / 91), 0);
    int top = 0, bottom = 0;
    for (auto s : voc.samples) top += s == 255, bottom += s == 0;
    EXPECT_GT(top, 1000);
    EXPECT_GT(bottom, 1000);
}

TEST_F(Square, NormalizedNoneClampedAndThePeakAtFullScale) {
    auto r = wav2voc({"--normalize", "sq.wav", "SQ.VOC"}, dir_);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("clamped"), std::string::npos) << r.out;
    const Voc voc = read_voc(test::read_bytes(dir_ / "SQ.VOC"));
    ASSERT_GT(voc.samples.size(), 10000u);
    EXPECT_EQ(wrong_side(voc.samples, 1000000.0 / 91), 0);
    int top = 0, bottom = 0;
    for (auto s : voc.samples) top += s == 255, bottom += s == 0;
    // The ringing's peak reaches full scale on one side; the flat of the
    // square lies below it, so few samples touch either end.
    EXPECT_GE(top + bottom, 1);
    EXPECT_LT(top + bottom, 400);
}

TEST(Wav2voc, Voc2wavThenWav2vocGivesTheSampleSoundsBack) {
    test::TempDir dir;
    ASSERT_EQ(run({test::program("mkdemo").string(), (dir / "demo").string()}, dir).exit_code, 0);
    int sounds = 0;
    for (const auto& [name, bytes] : test::read_gob(dir / "demo/c/dark/sounds.gob")) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".VOC") continue;
        SCOPED_TRACE(name);
        ++sounds;
        test::write_bytes(dir / name, bytes);
        ASSERT_EQ(run({test::program("voc2wav").string(), name, "x.wav"}, dir).exit_code, 0);
        auto r = wav2voc({"x.wav", "AGAIN.VOC"}, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const Voc was = read_voc(bytes), again = read_voc(test::read_bytes(dir / "AGAIN.VOC"));
        EXPECT_EQ(again.tc, was.tc);
        ASSERT_EQ(again.samples.size(), was.samples.size());
        int off = 0;
        for (std::size_t i = 0; i < was.samples.size(); ++i)
            off += std::abs(was.samples[i] - again.samples[i]) > 1;
        EXPECT_EQ(off, 0);
    }
    EXPECT_GE(sounds, 3);
}

TEST(Wav2voc, DamagedInputUsageAndUnwritableOutput) {
    test::TempDir dir;
    test::write_file(dir / "junk.wav", "RIFF\x10\0\0\0WAVEfmt nonsense and more");
    auto r = wav2voc({"junk.wav", "J.VOC"}, dir);
    EXPECT_EQ(r.exit_code, 40);
    EXPECT_NE(r.err.find("junk.wav"), std::string::npos) << r.err;
    EXPECT_FALSE(test::fs::exists(dir / "J.VOC"));
    EXPECT_EQ(wav2voc({"none.wav"}, dir).exit_code, 20);
    EXPECT_EQ(wav2voc({}, dir).exit_code, 10);
    EXPECT_EQ(wav2voc({"--rate", "12", "x.wav"}, dir).exit_code, 10);
    EXPECT_EQ(wav2voc({"-", "x.voc"}, dir).exit_code, 10);
    if (!have("/usr/bin/python3")) return;
    python_wav(dir / "ok.wav", 8000, 1, 1, 10, "[i]");
    EXPECT_EQ(wav2voc({"ok.wav", "nodir/O.VOC"}, dir).exit_code, 30);
    // Without an output name, the VOC lies beside the input.
    ASSERT_EQ(wav2voc({"ok.wav"}, dir).exit_code, 0);
    EXPECT_TRUE(test::fs::exists(dir / "ok.voc"));
}

}  // namespace
