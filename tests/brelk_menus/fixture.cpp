#include "tests/brelk_menus/fixture.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/bgi/bgi.hpp"

namespace menus_test {

namespace {

// Writes the low byte first: 0x0140 becomes 40 01. The bytes must exist already, as operator[]
// neither grows the vector nor checks the range.
void put16(Bytes& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Empty parts in the middle are kept, but one after a final separator is lost: "a||b" gives three
// parts, "a|" gives one and an empty line none.
std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, sep)) parts.push_back(part);
    return parts;
}

}  // namespace

// The environment is set before initgraph, which starts the graphics, and stays changed for the
// whole test process. A failed start leaves started false, so the next call tries again.
bool headless_screen() {
    static bool started = false;
    if (!started) {
        setenv("BRELK_VIDEO", "headless", 1);
        unsetenv("BRELK_SCREENSHOTS");
        int driver = bgi::installuserdriver("SVGA256");
        int mode = 2;
        bgi::initgraph(&driver, &mode, "");
        started = bgi::graphresult() == bgi::grOk;
    }
    return started;
}

test::Image screen_now() {
    test::Image shot;
    if (!headless_screen()) return shot;
    // getmaxx and getmaxy give the last coordinate, not the size: 639 means 640 columns.
    shot.width = bgi::getmaxx() + 1;
    shot.height = bgi::getmaxy() + 1;
    shot.indexed = true;
    const std::uint8_t* p = bgi::framebuffer();
    shot.index.assign(p, p + static_cast<std::size_t>(shot.width) * shot.height);
    // The colours are sized to match the pixels but keep their default value, so comparisons
    // should use the colour numbers.
    shot.rgb.resize(shot.index.size());
    return shot;
}

Bytes text(const std::string& s) {
    return test::bytes_of(s);
}

Bytes palette(unsigned seed) {
    Bytes p = pattern(768, seed);
    // Keeps the low six bits, so 0xC5 becomes 0x05 and no component exceeds 63.
    for (auto& c : p) c &= 0x3F;
    return p;
}

Bytes simple_bm(int w, int h, unsigned seed) {
    Bytes b(32);
    b[0] = 'B', b[1] = 'M', b[2] = ' ', b[3] = 0x1E;
    put16(b, 4, static_cast<std::uint16_t>(w));
    put16(b, 6, static_cast<std::uint16_t>(h));
    put16(b, 8, static_cast<std::uint16_t>(w));
    put16(b, 10, static_cast<std::uint16_t>(h));
    // The pixel count, which is also the data size at one byte per pixel. A 4 x 2 texture has 8
    // here and is 32 + 8 = 40 bytes long.
    put32(b, 16, static_cast<std::uint32_t>(w * h));
    Bytes pixels = pattern(static_cast<std::size_t>(w * h), seed);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// The patterns differ in seed and length, so a file extracted under another's name would not
// compare equal.
Entries outpost_entries() {
    return {{"OUTPOST.LEV", text("LEV 2.1\r\nLEVELNAME OUTPOST\r\n")},
            {"OUTPOST.O", pattern(40, 2)},
            {"OUTPOST.INF", pattern(50, 3)},
            {"OUTPOST.GOL", pattern(60, 4)},
            {"OUTPOST.PAL", palette(5)},
            {"OUTPOST.CMP", pattern(128, 6)}};
}

std::string Record::path(std::size_t i) const {
    if (i >= args.size()) return "";
    // An absolute argument replaces cwd when joined. The normalising works on the text alone, so
    // the file need not exist any more.
    return (fs::path(cwd) / args[i]).lexically_normal().string();
}

bool all_colour(const test::Image& shot, int left, int top, int right, int bottom, int c) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (shot.at(x, y) != c) return false;
    return true;
}

Brelk::Brelk()
    : Installation(
          {.directories = {"temp", "dark", "textures", "sprites", "sounds", "brqtest", "brqplus"},
           .programs = {"lvlnames", "bundler", "texout"},
           .standin = MENUS_STANDIN,
           .standins = {"editor", "pager", "geoedit", "texlook", "frmlook", "sprlook", "vocplay",
                        "vocconv"},
           .tools = "VOCPLAYER=vocplay %s\r\nVOC2WAV=vocconv %s\r\n",
           .record_variable = "MENUS_RECORD",
           .comspec = "pager"}) {
    // The level list and the messages, extracted before.
    test::write_file(brelk() / "dark" / "JEDI.LVL",
                     "LEVELS 2\r\nFar Outpost, OUTPOST, L:\\OUTPOST\\\r\n"
                     "Ridge, RIDGE, L:\\RIDGE\\\r\n");
    test::write_file(brelk() / "dark" / "TEXT.MSG", "MSG 1.0\r\n");
    Entries dark = outpost_entries();
    // This list has no levels, unlike the extracted one in dark, so OUTPOST can be chosen only if
    // the menu reads the extracted copy.
    dark.push_back({"JEDI.LVL", text("LEVELS 0\r\n")});
    write_gob(game() / "dark.gob", dark);
    write_gob(game() / "textures.gob", {{"WALL.BM", simple_bm(4, 2, 1)}});
    write_gob(game() / "sprites.gob", {{"GUARD.WAX", pattern(30, 7)}});
    write_gob(game() / "sounds.gob", {{"BOOM.VOC", pattern(30, 8)}});
}

test::RunResult Brelk::run(const std::string& keys) const {
    fs::remove(record_file());
    // DOSBox keeps its configuration there.
    fs::create_directories(root() / "home");
    return Installation::run(keys, {}, {{"HOME", (root() / "home").string()}});
}

std::vector<Record> Brelk::records() const {
    std::vector<Record> records;
    if (!fs::exists(record_file())) return records;
    std::istringstream in(test::read_file(record_file()));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> parts = split(line, '|');
        // The arguments start at the third part, so a line with fewer than two parts would put
        // begin() + 2 past the end.
        if (parts.size() < 2) continue;
        records.push_back({parts[0], parts[1], {parts.begin() + 2, parts.end()}});
    }
    return records;
}

std::optional<test::Image> Brelk::shot_before(std::size_t n) const {
    std::vector<fs::path> all = screenshots();
    if (n >= all.size()) return std::nullopt;
    return test::read_png(all[n]);
}

std::vector<std::string> lines_from(const std::vector<std::string>& lines, const std::string& first,
                                    std::size_t n) {
    auto at = std::find(lines.begin(), lines.end(), first);
    // When first is absent this is 0 and the result is empty, so a test's comparison fails without
    // reading past the end.
    std::size_t left = static_cast<std::size_t>(lines.end() - at);
    return {at, at + static_cast<long>(std::min(n, left))};
}

}  // namespace menus_test
