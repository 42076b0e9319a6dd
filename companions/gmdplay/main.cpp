// gmdplay [--wav OUT.WAV] MUSIC.GMD: plays a GMD (or a Standard MIDI File)
// with FluidSynth and a General MIDI SoundFont through the sound device,
// with its name, title and length and a line of progress; ends at the
// tune's end or on Esc. With --wav it renders the tune at full speed into a
// WAV file (44100 Hz, 16-bit stereo) instead. With BRELK_AUDIO=none, or when
// no sound device opens, it says so and ends at once.
//
// The SoundFont: [GMDPLAY] SOUNDFONT= of BRELK.INI in the current
// directory, else the one of Debian's timgm6mb-soundfont package.
//
// Exit codes: 0 played (or BRELK_AUDIO=none), 10 usage, 20 the music cannot
// be read, 30 nowhere to put the sound (no sound device opens, or the WAV
// cannot be written), 40 the music is damaged or too long, 50 no SoundFont.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "companions/args.hpp"
#include "companions/player.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "platform/speaker/pcm.hpp"
#include "platform/speaker/speaker.hpp"
#include "sound/midi.hpp"
#include "sound/synth.hpp"
#include "sound/voc.hpp"
#include "toolkit/argnames.hpp"
#include "toolkit/ini.hpp"

namespace {

constexpr long kMaxInputBytes = 16L << 20;
// The game's tunes last a few minutes; a file that states hours of silence
// would make a WAV of gigabytes.
constexpr double kMaxSeconds = 20 * 60;
constexpr std::size_t kSoundFontSize = 128;
constexpr int kPollMs = 50;
constexpr std::size_t kBlockFrames = 4096;
constexpr std::size_t kFrameBytes = 4;  // 16-bit stereo
// Kept queued ahead of the device while playing.
constexpr std::size_t kAheadBytes = music::kRate * kFrameBytes / 2;

int usage() {
    std::fprintf(stderr, "Usage is gmdplay [--wav out.wav] music.gmd\n");
    return 10;
}

// The SoundFont's host path, or "" after the message saying why there is none.
std::string soundfont() {
    std::string name = music::kDefaultSoundFont;
    if (fexists("BRELK.INI")) {
        char value[kSoundFontSize + 1] = "";
        ReadIniString("GMDPLAY", "SOUNDFONT", "", value, sizeof value, "BRELK.INI");
        if (value[0] != 0) {
            // Cut, the name would name another file.
            if (!name_fits(value, kSoundFontSize - 1)) return {};
            name = value;
        }
    }
    const std::string host = dos::resolve(name);
    if (host.empty() || !dos::is_regular_file(name)) {
        std::fprintf(stderr,
                     "gmdplay: no SoundFont: %s is missing. Install Debian's package %s "
                     "(sudo apt install %s), or name a SoundFont in BRELK.INI as "
                     "[GMDPLAY] SOUNDFONT=\n",
                     dos::printable(name).c_str(), music::kSoundFontPackage,
                     music::kSoundFontPackage);
        return {};
    }
    return host;
}

// Renders the whole tune into the WAV file; false when it cannot be written.
bool render_wav(music::Synth& synth, const std::string& name, double& seconds) {
    const int h = dos::open(name, dos::WRONLY | dos::CREAT | dos::TRUNC | dos::BINARY);
    if (h < 0) return false;
    voc::Sound format{music::kRate, 16, 2, {}};
    std::vector<std::uint8_t> header = voc::to_wav(format);
    bool ok = dos::write(h, header.data(), header.size()) == static_cast<long>(header.size());
    std::vector<std::int16_t> block(kBlockFrames * 2);
    std::uint64_t frames = 0;
    const std::uint64_t most = static_cast<std::uint64_t>(kMaxSeconds * music::kRate);
    while (ok && frames < most) {
        const std::size_t n = synth.render(block.data(), kBlockFrames);
        if (n == 0) break;
        frames += n;
        ok = dos::write(h, block.data(), n * kFrameBytes) == static_cast<long>(n * kFrameBytes);
    }
    seconds = static_cast<double>(frames) / music::kRate;
    // The two sizes of the header, now known: the RIFF chunk's and the data's.
    const std::uint64_t data = frames * kFrameBytes;
    auto put32 = [&](std::size_t at, std::uint64_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(4, 36 + data);
    put32(40, data);
    ok = ok && dos::lseek(h, 0, SEEK_SET) == 0 &&
         dos::write(h, header.data(), header.size()) == static_cast<long>(header.size());
    if (!ok) return dos::discard(h), false;
    return dos::close(h) == 0;
}

// Plays the tune, rendering ahead of the device; Esc stops. The exit code:
// 0, or 30 when no sound device opens.
int play(music::Synth& synth, double total_s) {
    std::vector<std::int16_t> block(kBlockFrames * 2);
    // The device starts with as much as is kept ahead, so that a busy
    // machine cannot leave it without sound in the first moments.
    std::vector<std::int16_t> start;
    bool more = true;
    while (more && start.size() * sizeof(std::int16_t) < kAheadBytes) {
        const std::size_t n = synth.render(block.data(), kBlockFrames);
        start.insert(start.end(), block.begin(),
                     block.begin() + static_cast<std::ptrdiff_t>(n * 2));
        more = n > 0;
    }
    if (const int code = companions::start_playing("gmdplay", music::kRate, 16, 2,
                                                   reinterpret_cast<std::uint8_t*>(start.data()),
                                                   start.size() * sizeof(std::int16_t));
        code >= 0)
        return code;
    std::uint64_t queued = start.size() * sizeof(std::int16_t);
    const double bytes_per_s = static_cast<double>(music::kRate) * kFrameBytes;
    for (;;) {
        while (more && speaker::pcm_left() < kAheadBytes) {
            const std::size_t n = synth.render(block.data(), kBlockFrames);
            if (n == 0 || queued / bytes_per_s > kMaxSeconds) {
                more = false;
                break;
            }
            speaker::queue_pcm(reinterpret_cast<std::uint8_t*>(block.data()), n * kFrameBytes);
            queued += n * kFrameBytes;
        }
        const std::size_t left = speaker::pcm_left();
        if (!more && left == 0) break;
        const double at = (static_cast<double>(queued) - static_cast<double>(left)) / bytes_per_s;
        companions::show_progress(at < total_s ? at : total_s, total_s);
        if (keyboard::kbhit() && keyboard::getch() == 27) break;
        speaker::delay(kPollMs);
    }
    companions::end_playing(kPollMs, total_s);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (companions::refuses_dash("gmdplay", argc, argv)) return usage();
    std::string wav, in;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wav") == 0) {
            if (++i == argc) return usage();
            wav = argv[i];
        } else if (std::strncmp(argv[i], "--", 2) == 0 || !in.empty()) {
            return usage();
        } else {
            in = argv[i];
        }
    }
    if (in.empty()) return usage();
    const std::string shown = dos::printable(in);
    std::vector<std::uint8_t> file;
    if (!dos::read_whole_file(in, file, kMaxInputBytes)) {
        std::fprintf(stderr, "gmdplay: cannot read %s\n", shown.c_str());
        return 20;
    }
    // A MIDI file as it is, else the MIDI data inside a GMD.
    std::vector<std::uint8_t> tune;
    std::string why;
    if (file.size() >= 4 && std::memcmp(file.data(), "MThd", 4) == 0)
        tune.swap(file);
    else
        why = gmd::extract(file, tune);
    midi::Info info;
    if (why.empty()) why = midi::check(tune, info);
    if (!why.empty()) {
        std::fprintf(stderr, "gmdplay: %s: %s\n", shown.c_str(), why.c_str());
        return 40;
    }
    if (info.seconds > kMaxSeconds) {
        std::fprintf(stderr, "gmdplay: %s: lasts %.0f minutes, more than the %.0f played\n",
                     shown.c_str(), info.seconds / 60, kMaxSeconds / 60);
        return 40;
    }
    const std::string font = soundfont();
    if (font.empty()) return 50;
    music::Synth synth;
    if (std::string e = synth.load_soundfont(font); !e.empty()) {
        std::fprintf(stderr, "gmdplay: the SoundFont %s: %s\n", dos::printable(font).c_str(),
                     e.c_str());
        return 50;
    }
    if (std::string e = synth.start(tune); !e.empty()) {
        std::fprintf(stderr, "gmdplay: %s: %s\n", shown.c_str(), e.c_str());
        return 40;
    }
    std::printf("%s: \"%s\", %d track%s, %ld notes, %.1f s\n", shown.c_str(),
                info.title.empty() ? "untitled" : info.title.c_str(), info.tracks,
                info.tracks == 1 ? "" : "s", info.notes, info.seconds);
    if (wav.empty()) return play(synth, info.seconds);
    double seconds = 0;
    if (!render_wav(synth, wav, seconds)) {
        std::fprintf(stderr, "gmdplay: cannot write %s\n", dos::printable(wav).c_str());
        return 30;
    }
    std::printf("%s -> %s (%.1f s, 44100 Hz, 16-bit stereo)\n", shown.c_str(),
                dos::printable(wav).c_str(), seconds);
    return 0;
}
