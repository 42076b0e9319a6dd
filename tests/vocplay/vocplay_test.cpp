// vocplay as BRELK's sound menu runs it: every sound of the sample ends
// with 0 when there is no sound to play it on; damaged sounds are said so
// and end with a non-zero code.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/gobfile.hpp"
#include "tests/support/support.hpp"

namespace {

// Runs vocplay in cwd with the sound switched off unless a test gives its own env. That map
// replaces the default whole, so BRELK_AUDIO=none is then gone.
test::RunResult play(const std::vector<std::string>& args, const test::fs::path& cwd,
                     std::map<std::string, std::optional<std::string>> env = {
                         {"BRELK_AUDIO", "none"}}) {
    std::vector<std::string> argv = {test::program("vocplay").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run(argv, {.cwd = cwd, .env = env});
}

TEST(Vocplay, EverySampleSoundEndsWithTheSoundSwitchedOff) {
    test::TempDir dir;
    test::RunResult made = test::run({test::program("mkdemo").string(), (dir / "demo").string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    int sounds = 0;
    for (const auto& [name, bytes] : test::read_gob(dir / "demo/c/dark/sounds.gob")) {
        // Shorter names are dropped first, because size() - 4 would wrap round below zero and
        // substr would throw.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".VOC") continue;
        ++sounds;
        test::write_bytes(dir / name, bytes);
        test::RunResult r = play({name}, dir.path());
        EXPECT_EQ(r.exit_code, 0) << name << r.err;
        EXPECT_NE(r.out.find(name + ": 11111 Hz, 8-bit, mono, "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("BRELK_AUDIO=none: nothing played."), std::string::npos) << r.out;
    }
    // A loop that met no .VOC entry would pass without checking anything; the count prevents that.
    EXPECT_GE(sounds, 3);
}

// No device is a failure that BRELK shows: the code is not that of a sound played.
TEST(Vocplay, NoSoundDeviceEndsWithThirty) {
    test::TempDir dir;
    // 4 samples of 8-bit sound at 11111 Hz.
    std::string voc = "Creative Voice File\x1a";
    // The length is passed because the bytes hold a 0, at which a plain literal would end.
    voc += std::string("\x1a\x00\x0a\x01\x29\x11", 6);
    // A type 1 block of 6 bytes: time constant 0xa6 (166), codec 0 and four samples. The rate is
    // 1000000 / (256 - 166) = 11111 in whole hertz.
    voc += std::string("\x01\x06\x00\x00\xa6\x00\x80\x90\x70\x80", 10);
    voc += '\0';
    test::write_file(dir / "S.VOC", voc);
    test::RunResult r =
        play({"S.VOC"}, dir.path(),
             {{"BRELK_AUDIO", std::nullopt}, {"SDL_AUDIODRIVER", "no-such-driver"}});
    EXPECT_EQ(r.exit_code, 30) << r.out << r.err;
    // The description still has to appear on standard output although nothing is played; the
    // failure is told on standard error.
    EXPECT_NE(r.out.find("S.VOC: 11111 Hz, 8-bit, mono, "), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("vocplay: no sound device opens: nothing played."), std::string::npos)
        << r.err;
}

TEST(Vocplay, DashIsNoFileName) {
    // Even a sound saved under the name "-" is not taken for it.
    test::TempDir dir;
    test::RunResult made = test::run({test::program("mkdemo").string(), (dir / "demo").string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const auto sounds = test::read_gob(dir / "demo/c/dark/sounds.gob");
    const auto voc = std::find_if(sounds.begin(), sounds.end(),
                                  [](const auto& e) { return e.name.ends_with(".VOC"); });
    // Guards the dereference below, since end() has no entry to read.
    ASSERT_NE(voc, sounds.end());
    // A good sound lies under this name, so code 10, and not the 20 of an unreadable file, shows
    // that the name itself is refused.
    test::write_bytes(dir / "-", voc->data);
    test::RunResult r = play({"-"}, dir.path());
    EXPECT_EQ(r.exit_code, 10);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vocplay: \"-\" is no file name here", 0), 0u) << r.err;
}

TEST(Vocplay, DamagedSoundsAreReportedWithANonZeroCode) {
    const std::string sig = "Creative Voice File\x1a";
    // Puts the 26-byte header before the given bytes, which bring their own block types and
    // lengths.
    auto voc = [&](const std::vector<std::uint8_t>& blocks) {
        std::vector<std::uint8_t> b(sig.begin(), sig.end());
        b.insert(b.end(), {26, 0, 0x0a, 0x01, 0x29, 0x11});
        b.insert(b.end(), blocks.begin(), blocks.end());
        return b;
    };
    // The second case declares 0xffff = 65535 bytes and holds 4; the last has codec 1 where the
    // plain sounds have 0.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int code;
    } cases[] = {
        {"not a sound", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, 40},
        {"a block past the end", voc({1, 0xff, 0xff, 0, 166, 0, 128, 128}), 40},
        {"no sound in it", voc({0}), 40},
        {"a packed sound", voc({1, 4, 0, 0, 166, 1, 1, 2, 0}), 40},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        test::write_bytes(dir / "bad.voc", c.bytes);
        test::RunResult r = play({"bad.voc"}, dir.path());
        EXPECT_EQ(r.exit_code, c.code) << c.what;
        EXPECT_NE(r.err.find("vocplay: bad.voc: "), std::string::npos) << c.what << r.err;
    }
    // Failures other than damage have their own codes: 10 when no file is named, 20 when the named
    // file cannot be read.
    EXPECT_EQ(play({}, dir.path()).exit_code, 10);
    test::RunResult missing = play({"none.voc"}, dir.path());
    EXPECT_EQ(missing.exit_code, 20);
    EXPECT_NE(missing.err.find("vocplay: cannot read none.voc"), std::string::npos);
}

}  // namespace
