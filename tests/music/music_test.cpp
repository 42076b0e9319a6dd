// GMD music and MIDI files as a modder meets them: MIDI files laid out here
// byte by byte from the Standard MIDI File format, wrapped in GMD chunks as
// formats.md describes, converted both ways by gmd2mid and mid2gmd, and
// rendered by gmdplay --wav, read back by Python's wave module and set
// beside FluidSynth's own render of the same tune.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sound/midi.hpp"
#include "tests/support/support.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put_be(Bytes& b, std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes chunk(const std::string& tag, const Bytes& data) {
    Bytes b(tag.begin(), tag.end());
    put_be(b, static_cast<std::uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes header(int format, int tracks, int division) {
    Bytes d;
    put_be(d, static_cast<std::uint32_t>(format), 2);
    put_be(d, static_cast<std::uint32_t>(tracks), 2);
    put_be(d, static_cast<std::uint32_t>(division), 2);
    return chunk("MThd", d);
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// A format 1 tune of 480 ticks a quarter: a tempo track (named "Hangar",
// 100 quarter notes a minute), and a track of three notes on a piano, one
// of them in running status, a quarter note each.
Bytes three_note_tune() {
    const Bytes tempo = cat({{0x00, 0xFF, 0x03, 6, 'H', 'a', 'n', 'g', 'a', 'r'},
                             {0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0},  // 600000 us
                             kEnd});
    const Bytes notes = cat({{0x00, 0xC0, 0x00},  // program 0
                             {0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 64},
                             {0x00, 0x90, 64, 100, 0x83, 0x60, 64, 0},  // running status off
                             {0x00, 67, 100, 0x83, 0x60, 0x80, 67, 0},
                             kEnd});
    return cat({header(1, 2, 480), chunk("MTrk", tempo), chunk("MTrk", notes)});
}

// A format 0 tune of one note, and one of a quarter note's silence.
Bytes one_note_tune() {
    return cat({header(0, 1, 480),
                chunk("MTrk", cat({{0x00, 0x90, 69, 110, 0x83, 0x60, 0x80, 69, 0}, kEnd}))});
}
Bytes empty_tune() {
    return cat({header(0, 1, 480), chunk("MTrk", cat({{0x83, 0x60, 0xFF, 0x01, 1, 'x'}, kEnd}))});
}

// The game's container: an outer chunk holding a chunk of its own data and
// then the MIDI data.
Bytes gmd_of(const Bytes& midi) {
    return chunk("MIDI", cat({chunk("MDpg", {0, 1, 2, 3, 4, 5, 6}), midi}));
}

test::RunResult tool(const std::string& name, const std::vector<std::string>& args,
                     const test::TempDir& dir,
                     std::map<std::string, std::optional<std::string>> env = {}) {
    std::vector<std::string> argv = {test::program(name).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run(argv, {.cwd = dir.path(), .env = std::move(env)});
}

TEST(Gmd, Gmd2midGivesTheMidiBytesAndMid2gmdTheGmdBack) {
    const struct {
        const char* name;
        Bytes gmd;
        Bytes midi;
    } cases[] = {
        {"game chunks", gmd_of(three_note_tune()), three_note_tune()},
        // IFF's FORM with its 4-byte type, and a chunk after the MIDI data.
        {"form",
         cat({chunk("FORM", cat({Bytes{'G', 'M', 'D', ' '}, one_note_tune()})),
              chunk("NAME", {'x', 'y'})}),
         one_note_tune()},
        {"bare", three_note_tune(), three_note_tune()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::write_bytes(dir / "TUNE.GMD", c.gmd);
        auto r = tool("gmd2mid", {"TUNE.GMD"}, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(test::read_bytes(dir / "TUNE.MID"), c.midi);
        r = tool("mid2gmd", {"TUNE.MID", "TUNE.GMD", "AGAIN.GMD"}, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(test::read_bytes(dir / "AGAIN.GMD"), c.gmd);
    }
}

TEST(Gmd, Mid2gmdPutsAnotherTuneInTheTemplateAndCorrectsItsLengths) {
    test::TempDir dir;
    const Bytes templ = gmd_of(one_note_tune());
    const Bytes tune = three_note_tune();
    test::write_bytes(dir / "T.GMD", templ);
    test::write_bytes(dir / "new.mid", tune);
    ASSERT_EQ(tool("mid2gmd", {"new.mid", "T.GMD", "OUT.GMD"}, dir).exit_code, 0);
    // Laid out again by hand: the outer length grows by the tunes' difference.
    EXPECT_EQ(test::read_bytes(dir / "OUT.GMD"), gmd_of(tune));
    ASSERT_EQ(tool("gmd2mid", {"OUT.GMD", "back.mid"}, dir).exit_code, 0);
    EXPECT_EQ(test::read_bytes(dir / "back.mid"), tune);
}

TEST(Gmd, DamagedMusicIsRefusedWithAMessageAndNothingWritten) {
    const Bytes good = three_note_tune();
    Bytes cut_track = good;
    cut_track.resize(cut_track.size() - 3);  // the last MTrk runs past the end
    Bytes few_tracks = cat({header(1, 3, 480), Bytes(good.begin() + 14, good.end())});
    Bytes no_status = cat({header(0, 1, 96), chunk("MTrk", cat({{0x00, 60, 100}, kEnd}))});
    Bytes long_delta = cat({header(0, 1, 96), chunk("MTrk", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F})});
    Bytes meta_past = cat({header(0, 1, 96), chunk("MTrk", {0x00, 0xFF, 0x01, 0x7F, 'a'})});
    Bytes format2 = cat({header(2, 1, 96), chunk("MTrk", kEnd)});
    Bytes outer_past = gmd_of(good);
    outer_past[7] += 1;  // the outer chunk claims a byte more than the file holds
    const struct {
        const char* name;
        Bytes gmd;
        const char* why;  // part of the message
    } cases[] = {
        {"no MThd", chunk("MIDI", chunk("MDpg", {1, 2, 3})), "MThd"},
        {"outer chunk past the end", outer_past, "past the end"},
        {"track cut short", gmd_of(cut_track), "past the end"},
        {"fewer tracks than stated", gmd_of(few_tracks), "states 3 tracks, 2 found"},
        {"data byte without status", gmd_of(no_status), "without a status"},
        {"delta of five bytes", gmd_of(long_delta), "delta time"},
        {"meta past its track", gmd_of(meta_past), "past its track"},
        {"format 2", gmd_of(format2), "format 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::write_bytes(dir / "BAD.GMD", c.gmd);
        // The damaged GMD, its MIDI data alone, and the MIDI as mid2gmd's input.
        const std::size_t at = std::string(c.gmd.begin(), c.gmd.end()).find("MThd");
        if (at != std::string::npos)
            test::write_bytes(dir / "bad.mid", Bytes(c.gmd.begin() + at, c.gmd.end()));
        test::write_bytes(dir / "T.GMD", gmd_of(one_note_tune()));
        auto r = tool("gmd2mid", {"BAD.GMD", "out.mid"}, dir);
        EXPECT_EQ(r.exit_code, 40);
        EXPECT_NE(r.err.find("BAD.GMD"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_FALSE(test::fs::exists(dir / "out.mid"));
        r = tool("gmdplay", {"--wav", "out.wav", "BAD.GMD"}, dir);
        EXPECT_EQ(r.exit_code, 40);
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_FALSE(test::fs::exists(dir / "out.wav"));
        if (at == std::string::npos || std::string(c.name) == "outer chunk past the end") continue;
        r = tool("mid2gmd", {"bad.mid", "T.GMD", "OUT.GMD"}, dir);
        EXPECT_EQ(r.exit_code, 40);
        EXPECT_NE(r.err.find("bad.mid"), std::string::npos) << r.err;
        EXPECT_FALSE(test::fs::exists(dir / "OUT.GMD"));
    }
}

TEST(Gmd, UsageAndMissingFiles) {
    test::TempDir dir;
    EXPECT_EQ(tool("gmd2mid", {}, dir).exit_code, 10);
    EXPECT_EQ(tool("gmd2mid", {"NONE.GMD"}, dir).exit_code, 20);
    EXPECT_EQ(tool("mid2gmd", {"a.mid", "T.GMD"}, dir).exit_code, 10);
    EXPECT_EQ(tool("mid2gmd", {"a.mid", "T.GMD", "O.GMD"}, dir).exit_code, 20);
    EXPECT_EQ(tool("gmdplay", {}, dir).exit_code, 10);
    EXPECT_EQ(tool("gmdplay", {"-"}, dir).exit_code, 10);
    EXPECT_EQ(tool("gmdplay", {"NONE.GMD"}, dir).exit_code, 20);
    test::write_bytes(dir / "T.GMD", gmd_of(one_note_tune()));
    EXPECT_EQ(tool("gmd2mid", {"T.GMD", "nodir/x.mid"}, dir).exit_code, 30);
    EXPECT_EQ(tool("gmdplay", {"--wav", "nodir/x.wav", "T.GMD"}, dir).exit_code, 30);
}

struct Wav {
    int rate = 0, channels = 0, width = 0;
    std::vector<int> samples;
};

// The WAV as Python's wave module reads it.
Wav read_wav(const test::fs::path& path) {
    auto r = test::run({"/usr/bin/python3", "-c",
                        "import wave,sys,struct\n"
                        "w=wave.open(sys.argv[1])\n"
                        "n=w.getnframes()*w.getnchannels()\n"
                        "print(w.getframerate(),w.getnchannels(),w.getsampwidth())\n"
                        "print(' '.join(map(str,struct.unpack('<%dh'%n,w.readframes(n)))))\n",
                        path.string()});
    Wav w;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::istringstream in(r.out);
    in >> w.rate >> w.channels >> w.width;
    for (int s; in >> s;) w.samples.push_back(s);
    return w;
}

int peak(const Wav& w) {
    int p = 0;
    for (int s : w.samples) p = std::max(p, std::abs(s));
    return p;
}

bool have_tools() {
    return test::fs::exists("/usr/bin/python3") && test::fs::exists("/usr/bin/fluidsynth") &&
           test::fs::exists("/usr/share/sounds/sf2/TimGM6mb.sf2");
}

TEST(Gmdplay, OneNoteSoundsAnEmptyTuneIsSilentAndFluidsynthAgrees) {
    if (!have_tools()) GTEST_SKIP() << "no python3, fluidsynth or TimGM6mb.sf2";
    const struct {
        const char* name;
        Bytes midi;
        bool sounds;
    } cases[] = {{"one note", one_note_tune(), true},
                 {"three notes", three_note_tune(), true},
                 {"empty", empty_tune(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::write_bytes(dir / "TUNE.GMD", gmd_of(c.midi));
        test::write_bytes(dir / "tune.mid", c.midi);
        auto r = tool("gmdplay", {"--wav", "OUT.WAV", "TUNE.GMD"}, dir);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const Wav ours = read_wav(dir / "OUT.WAV");
        EXPECT_EQ(ours.rate, 44100);
        EXPECT_EQ(ours.channels, 2);
        EXPECT_EQ(ours.width, 2);
        ASSERT_GT(ours.samples.size(), 44100u);
        // Dither leaves silence within one step of 0.
        if (c.sounds)
            EXPECT_GT(peak(ours), 300);
        else
            EXPECT_LE(peak(ours), 1);
        // FluidSynth's own render of the MIDI file with the same SoundFont:
        // the same samples, give or take its dither.
        auto f = test::run({"/usr/bin/fluidsynth", "-n", "-i", "-q", "-r", "44100", "-F",
                            (dir / "fs.wav").string(), "/usr/share/sounds/sf2/TimGM6mb.sf2",
                            (dir / "tune.mid").string()},
                           {.cwd = dir.path()});
        ASSERT_EQ(f.exit_code, 0) << f.err;
        const Wav theirs = read_wav(dir / "fs.wav");
        ASSERT_EQ(theirs.samples.size(), ours.samples.size());
        int off = 0;
        for (std::size_t i = 0; i < ours.samples.size(); ++i)
            off += std::abs(ours.samples[i] - theirs.samples[i]) > 2;
        EXPECT_EQ(off, 0);
    }
}

// Played: the sound device is SDL's disk driver, which writes what it is
// given into a file at the pace of a device; standard input stays open, as
// a terminal's does.
TEST(Gmdplay, PlaysThroughTheSoundDeviceWhatItRendersAndEscStops) {
    if (!have_tools()) GTEST_SKIP() << "no python3, fluidsynth or TimGM6mb.sf2";
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "to the end");
        test::TempDir dir;
        test::write_bytes(dir / "TUNE.GMD", gmd_of(one_note_tune()));
        ASSERT_EQ(tool("gmdplay", {"--wav", "r.wav", "TUNE.GMD"}, dir).exit_code, 0);
        const Bytes wav = test::read_bytes(dir / "r.wav");
        ASSERT_GT(wav.size(), 44u + 44100u * 4);
        test::Started p = test::start(
            {test::program("gmdplay").string(), "TUNE.GMD"},
            {.cwd = dir.path(),
             .env = {{"BRELK_AUDIO", std::nullopt},
                     {"SDL_AUDIODRIVER", "disk"},
                     {"SDL_DISKAUDIOFILE", (dir / "device.raw").string()},
                     {"BRELK_KEYS", esc ? std::optional<std::string>("{Esc}") : std::nullopt},
                     {"BRELK_KEYS_FILE", std::nullopt}}});
        // Standard input is closed by finish only once the tune has ended.
        for (int i = 0; i < 600 && !test::has_ended(p); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(test::finish(p, 1), 0);
        const Bytes device = test::read_bytes(dir / "device.raw");
        const Bytes samples(wav.begin() + 44, wav.end());
        if (esc) {
            // Stopped at the first look, before the tune's end (how soon
            // depends on the machine's load).
            EXPECT_LT(device.size(), samples.size());
            continue;
        }
        // The samples of the render, then the device's silence.
        ASSERT_GE(device.size(), samples.size());
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), device.begin()));
    }
}

TEST(Gmdplay, TitleAndLengthShownAndNoDeviceSaidSo) {
    test::TempDir dir;
    test::write_bytes(dir / "TUNE.GMD", gmd_of(three_note_tune()));
    auto r = tool("gmdplay", {"TUNE.GMD"}, dir, {{"BRELK_AUDIO", "none"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Three quarter notes at 600000 us each.
    EXPECT_NE(r.out.find("TUNE.GMD: \"Hangar\", 2 tracks, 3 notes, 1.8 s"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("BRELK_AUDIO=none: nothing played."), std::string::npos) << r.out;
    // No device: a failure, which BRELK keeps on the screen.
    r = tool("gmdplay", {"TUNE.GMD"}, dir,
             {{"BRELK_AUDIO", std::nullopt}, {"SDL_AUDIODRIVER", "no-such-driver"}});
    EXPECT_EQ(r.exit_code, 30) << r.err;
    EXPECT_NE(r.err.find("gmdplay: no sound device opens: nothing played."), std::string::npos)
        << r.err;
}

TEST(Gmdplay, AMissingSoundFontNamesTheDebianPackage) {
    test::TempDir dir;
    test::write_bytes(dir / "TUNE.GMD", gmd_of(one_note_tune()));
    test::write_file(dir / "BRELK.INI", "[GMDPLAY]\nSOUNDFONT=fonts\\GONE.SF2\n");
    auto r = tool("gmdplay", {"--wav", "o.wav", "TUNE.GMD"}, dir);
    EXPECT_EQ(r.exit_code, 50);
    EXPECT_NE(r.err.find("fonts\\GONE.SF2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("timgm6mb-soundfont"), std::string::npos) << r.err;
    EXPECT_FALSE(test::fs::exists(dir / "o.wav"));
    // A file that is no SoundFont.
    test::fs::create_directory(dir / "fonts");
    test::write_file(dir / "fonts" / "GONE.SF2", "RIFF nothing");
    r = tool("gmdplay", {"--wav", "o.wav", "TUNE.GMD"}, dir);
    EXPECT_EQ(r.exit_code, 50);
    EXPECT_NE(r.err.find("not a SoundFont"), std::string::npos) << r.err;
}

TEST(Midi, LengthFollowsTempoChangesOfEveryTrack) {
    // 96 ticks a quarter; 192 ticks at 120 a minute (1 s), then a change to
    // 60 a minute in the second track, then 96 ticks more (1 s).
    const Bytes tune =
        cat({header(1, 2, 96),
             chunk("MTrk", cat({{0x81, 0x40, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40}, kEnd})),
             chunk("MTrk", cat({{0x00, 0x90, 60, 1, 0x82, 0x20, 0x80, 60, 0}, kEnd}))});
    midi::Info info;
    ASSERT_EQ(midi::check(tune, info), "");
    EXPECT_EQ(info.ticks, 288u);
    EXPECT_DOUBLE_EQ(info.seconds, 2.0);
    EXPECT_EQ(info.notes, 1);
}

}  // namespace
