// The sample's game data beside the pictures: levels, messages, objects,
// frames, sprites and sounds.
#include "tools/mkdemo/content.hpp"

#include <cmath>
#include <cstdio>

#include "tools/mkdemo/levels.hpp"
#include "tools/mkdemo/sprites.hpp"

namespace mkdemo {
namespace {

// Builds the sample's non-picture data in memory as named byte blocks; nothing here writes to
// disk. dark_entries goes through levels() once: each Level becomes a LevelPlan for the level and
// object writers, text() turns the resulting strings into bytes with DOS line ends, and a running
// tint keeps a level's palette and light table in step. Sounds and music are synthesised here byte
// by byte, while sprites come ready from their own functions.
Bytes text(const std::string& s) {
    Bytes b;
    for (char c : s) {
        // The game's text files have DOS line ends.
        if (c == '\n') b.push_back('\r');
        b.push_back(static_cast<std::uint8_t>(c));
    }
    return b;
}

// LevelPlan is filled by position, so this order has to follow that struct's fields. has_cmp stays
// behind because dark_entries alone acts on it.
LevelPlan plan(const Level& l) {
    return {l.name, l.title, l.columns, l.rows, l.upper_columns, l.upper_rows};
}

std::string inf_file(const Level& l) {
    return "INF 1.0\n# triggers and elevators of " + l.name +
           "\nITEMS 2\nITEM: SECTOR NAME: room2\n SEQ\n  CLASS: ELEVATOR MOVE_FLOOR\n"
           "  STOP: 0.00 HOLD\n  STOP: -8.00 HOLD\n SEQEND\n"
           "ITEM: LINE NAME: room1 NUM: 2\n SEQ\n  CLASS: TRIGGER STANDARD\n  CLIENT: room2\n"
           " SEQEND\n";
}

std::string gol_file(const Level& l) {
    return "GOL 1.0\n# goals of " + l.name + "\nGOAL: 0 TRIG: 0\n";
}

// A box 2 x size across and as tall, standing on its origin (Y grows
// downwards), each face a quad of a hue of the sample palette's (its
// shades from 32 + 32 * hue); with a texture, its four sides are filled
// with it.
std::string object_3do(const std::string& name, double size, const char* texture) {
    std::string s = "3DO 1.2\n# the sample's " + name + "\n3DONAME " + name +
                    "\nOBJECTS 1\nVERTICES 8\nPOLYGONS 6\nPALETTE BRELK.PAL\n";
    s += texture ? std::string("TEXTURES 1\n TEXTURE: ") + texture + "\n" : "TEXTURES 0\n";
    s += "\nOBJECT \"" + name + "\"\nTEXTURE " + (texture ? "0" : "-1") + "\nVERTICES 8\n";
    char line[96];
    for (int i = 0; i < 8; ++i) {
        const double x = (i & 1) ? size : -size, y = (i & 2) ? 0 : -2 * size,
                     z = (i & 4) ? size : -size;
        std::snprintf(line, sizeof line, " %d: %.2f %.2f %.2f\n", i, x, y, z);
        s += line;
    }
    // Near (z = -size), right, far, left, top, bottom; the sides first.
    const int quads[6][4] = {{0, 1, 3, 2}, {1, 5, 7, 3}, {5, 4, 6, 7},
                             {4, 0, 2, 6}, {4, 5, 1, 0}, {2, 3, 7, 6}};
    s += "TRIANGLES 0\nQUADS 6\n";
    for (int q = 0; q < 6; ++q) {
        std::snprintf(line, sizeof line, " %d: %d %d %d %d %d %s\n", q, quads[q][0], quads[q][1],
                      quads[q][2], quads[q][3], 32 + 32 * q + 24,
                      texture && q < 4 ? "TEXTURE" : "FLAT");
        s += line;
    }
    if (texture)
        s += "TEXTURE VERTICES 4\n 0: 0.00 1.00\n 1: 1.00 1.00\n 2: 0.00 0.00\n 3: 1.00 0.00\n"
             "TEXTURE QUADS 4\n 0: 0 1 3 2\n 1: 0 1 3 2\n 2: 0 1 3 2\n 3: 0 1 3 2\n";
    return s;
}

// A Creative Voice sound: 8-bit unsigned samples at 11111 Hz (time constant
// 166) of a tone that falls from f0 to f1 over ms milliseconds, fading out.
Bytes voc_tone(double f0, double f1, int ms) {
    std::string sig = "Creative Voice File\x1a";
    Bytes b(sig.begin(), sig.end());
    // The 20 signature bytes and these 6 make 26, which is also the first value: the offset of the
    // first block. The version 0x010A follows, then its check word 0x1129, both low byte first.
    b.insert(b.end(), {26, 0, 0x0a, 0x01, 0x29, 0x11});
    // Gives 11111; the 166 here and the one in the sound block below have to stay equal, or the
    // pitch and length change on playback.
    const int rate = 1000000 / (256 - 166);
    const int n = rate * ms / 1000;
    Bytes samples;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / n;
        // The phase is summed sample by sample, so the tone glides without jumps while its
        // frequency changes.
        phase += 2 * M_PI * (f0 + (f1 - f0) * t) / rate;
        // The swing is at most 100 about the middle value 128, so samples stay within 28..228 and
        // fit a byte.
        double v = std::sin(phase) * (1 - t) * 100;
        samples.push_back(static_cast<std::uint8_t>(128 + std::lround(v)));
    }
    // The block length also counts the rate and codec bytes that precede the samples. DOOR.VOC has
    // 11111 * 400 / 1000 = 4444 samples, so len is 4446, stored in three bytes as 5E 11 00.
    std::size_t len = samples.size() + 2;
    b.insert(b.end(), {1, static_cast<std::uint8_t>(len & 0xff),
                       static_cast<std::uint8_t>((len >> 8) & 0xff),
                       static_cast<std::uint8_t>(len >> 16), 166, 0});
    b.insert(b.end(), samples.begin(), samples.end());
    // A block of type 0 ends the sound.
    b.push_back(0);
    return b;
}

// A General MIDI piece: a standard MIDI file of one track, a few notes.
Bytes gmd_tune() {
    Bytes track;
    int notes[] = {60, 64, 67, 72, 67, 64, 60};
    for (int n : notes) {
        // Each event starts with its delay in ticks. The note starts at once and is released 0x60
        // = 96 ticks later, one quarter note at the header's division of 0x60. Delays of 0x80 or
        // more would need more than one byte.
        track.insert(track.end(), {0x00, 0x90, static_cast<std::uint8_t>(n), 0x60});
        track.insert(track.end(), {0x60, 0x80, static_cast<std::uint8_t>(n), 0x00});
    }
    track.insert(track.end(), {0x00, 0xff, 0x2f, 0x00});
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M', 'T', 'r', 'k'};
    // The track is built first because its length precedes it, high byte first as MIDI requires: 7
    // notes of 8 bytes and the 4-byte end event make 60.
    std::uint32_t len = static_cast<std::uint32_t>(track.size());
    b.insert(b.end(), {static_cast<std::uint8_t>(len >> 24), static_cast<std::uint8_t>(len >> 16),
                       static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)});
    b.insert(b.end(), track.begin(), track.end());
    return b;
}

}  // namespace

const std::vector<Level>& levels() {
    static const std::vector<Level> list = {
        {"HANGAR", "Hangar Bay", true, 3, 3, 2, 2},
        {"CANYON", "Red Canyon", true, 4, 2, 2, 1},
        {"VAULT", "The Vault", false, 3, 2, 2, 2},
    };
    return list;
}

std::vector<NamedFile> dark_entries() {
    std::vector<NamedFile> out;
    std::string lvl = "LEVELS " + std::to_string(levels().size()) + "\n";
    for (const auto& l : levels()) lvl += l.title + ", " + l.name + ", dark\\\n";
    out.push_back({"JEDI.LVL", text(lvl)});
    out.push_back({"TEXT.MSG", text("MSG 1.0\nMSGS 3\n100 0: \"Sample messages\"\n"
                                    "101 0: \"You found the key\"\n"
                                    "102 0: \"The door is locked\"\nEND\n")});
    int tint = 0;
    for (const auto& l : levels()) {
        out.push_back({l.name + ".LEV", text(lev_text(plan(l)))});
        out.push_back({l.name + ".O", text(o_text(plan(l)))});
        out.push_back({l.name + ".INF", text(inf_file(l))});
        out.push_back({l.name + ".GOL", text(gol_file(l))});
        out.push_back({l.name + ".PAL", make_palette(tint)});
        if (l.has_cmp) out.push_back({l.name + ".CMP", make_colormap(tint)});
        ++tint;
    }
    out.push_back({"CRATE.3DO", text(object_3do("crate", 2.0, "BRICK.BM"))});
    out.push_back({"PILLAR.3DO", text(object_3do("pillar", 4.0, nullptr))});
    return out;
}

std::vector<NamedFile> sprite_entries() {
    return {{"TORCH.FME", torch_fme()},
            {"KEY.FME", key_fme()},
            {"GUARD.WAX", guard_wax()},
            {"DROID.WAX", droid_wax()}};
}

std::vector<NamedFile> sound_entries() {
    return {{"DOOR.VOC", voc_tone(220, 110, 400)},
            {"BEEP.VOC", voc_tone(880, 880, 150)},
            {"ZAP.VOC", voc_tone(1500, 300, 300)},
            {"THEME.GMD", gmd_tune()}};
}

Bytes make_pilot_file() {
    Bytes b(1068, 0);
    std::string name = "DEMOPILOT";
    // The 9 letters fill bytes 4 to 12; the zero already in byte 13 ends the name.
    for (std::size_t i = 0; i < name.size(); ++i) b[4 + i] = static_cast<std::uint8_t>(name[i]);
    b[37] = 3;  // three levels done, as a fresh pilot would show
    b[41] = 3;
    return b;
}

}  // namespace mkdemo
