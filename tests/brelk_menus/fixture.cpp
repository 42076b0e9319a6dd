#include "tests/brelk_menus/fixture.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/bgi/bgi.hpp"

namespace menus_test {

namespace {

void put16(Bytes& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, sep)) parts.push_back(part);
    return parts;
}

}  // namespace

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
    shot.width = bgi::getmaxx() + 1;
    shot.height = bgi::getmaxy() + 1;
    shot.indexed = true;
    const std::uint8_t* p = bgi::framebuffer();
    shot.index.assign(p, p + static_cast<std::size_t>(shot.width) * shot.height);
    shot.rgb.resize(shot.index.size());
    return shot;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes palette(unsigned seed) {
    Bytes p = pattern(768, seed);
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
    put32(b, 16, static_cast<std::uint32_t>(w * h));
    Bytes pixels = pattern(static_cast<std::size_t>(w * h), seed);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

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
    return (fs::path(cwd) / args[i]).lexically_normal().string();
}

bool all_colour(const test::Image& shot, int left, int top, int right, int bottom, int c) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (shot.at(x, y) != c) return false;
    return true;
}

Brelk::Brelk() {
    for (const char* d : {"temp", "dark", "textures", "sprites", "sounds", "brqtest", "brqplus"})
        fs::create_directories(dir() / d);
    fs::create_directories(game());
    write_ini();
    fs::create_symlink(test::program("brelk"), dir() / "brelk");
    for (const char* tool : {"lvlnames", "bundler", "texout"})
        fs::create_symlink(test::program(tool), dir() / tool);
    for (const char* name :
         {"editor", "pager", "geoedit", "texlook", "frmlook", "sprlook", "vocplay", "vocconv"})
        fs::copy_file(MENUS_STANDIN, dir() / name);
    fs::copy_file(MENUS_STANDIN, game() / "dark");

    // The level list and the messages, extracted before.
    test::write_file(dir() / "dark" / "JEDI.LVL",
                     "LEVELS 2\r\nFar Outpost, OUTPOST, L:\\OUTPOST\\\r\n"
                     "Ridge, RIDGE, L:\\RIDGE\\\r\n");
    test::write_file(dir() / "dark" / "TEXT.MSG", "MSG 1.0\r\n");
    Entries dark = outpost_entries();
    dark.emplace_back("JEDI.LVL", text("LEVELS 0\r\n"));
    write_gob(game() / "dark.gob", dark);
    write_gob(game() / "textures.gob", {{"WALL.BM", simple_bm(4, 2, 1)}});
    write_gob(game() / "sprites.gob", {{"GUARD.WAX", pattern(30, 7)}});
    write_gob(game() / "sounds.gob", {{"BOOM.VOC", pattern(30, 8)}});
}

void Brelk::write_ini(const std::string& extra) {
    test::write_file(dir() / "BRELK.INI",
                     "[INSTALLED]\r\nDIR=C:\\DARK\r\n"
                     "[TOOLS]\r\nEDIT=editor %s\r\nPAGE=pager %s\r\n"
                     "VOCPLAYER=vocplay %s\r\nVOC2WAV=vocconv %s\r\n"
                     "[BRELK-BGI]\r\n.BGI=SVGA256\r\nMODE=2\r\n"
                     "[DOS-DRIVES]\r\nC=../c\r\n" +
                         extra);
}

test::RunResult Brelk::run(const std::string& keys) const {
    fs::remove_all(root() / "shots");
    fs::create_directory(root() / "shots");
    fs::remove(root() / "commands.log");
    fs::remove(root() / "record.txt");
    fs::create_directories(root() / "home");
    test::RunOptions options;
    options.cwd = dir();
    options.env = {{"BRELK_KEYS", keys},
                   {"BRELK_KEYS_FILE", std::nullopt},
                   {"BRELK_COMMAND_LOG", (root() / "commands.log").string()},
                   {"MENUS_RECORD", (root() / "record.txt").string()},
                   {"BRELK_SCREENSHOTS", (root() / "shots").string()},
                   {"COMSPEC", (dir() / "pager").string()},
                   // DOSBox keeps its configuration there.
                   {"HOME", (root() / "home").string()}};
    return test::run({(dir() / "brelk").string()}, options);
}

std::vector<std::string> Brelk::commands() const {
    std::vector<std::string> lines;
    if (!fs::exists(root() / "commands.log")) return lines;
    std::istringstream in(test::read_file(root() / "commands.log"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<Record> Brelk::records() const {
    std::vector<Record> records;
    if (!fs::exists(root() / "record.txt")) return records;
    std::istringstream in(test::read_file(root() / "record.txt"));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> parts = split(line, '|');
        if (parts.size() < 2) continue;
        records.push_back({parts[0], parts[1], {parts.begin() + 2, parts.end()}});
    }
    return records;
}

std::vector<fs::path> Brelk::shots() const {
    std::vector<fs::path> shots;
    for (const auto& e : fs::directory_iterator(root() / "shots"))
        if (e.path().extension() == ".png") shots.push_back(e.path());
    std::sort(shots.begin(), shots.end());
    return shots;
}

std::optional<test::Image> Brelk::shot_before(std::size_t n) const {
    std::vector<fs::path> all = shots();
    if (n >= all.size()) return std::nullopt;
    return test::read_png(all[n]);
}

std::vector<std::string> lines_from(const std::vector<std::string>& lines, const std::string& first,
                                    std::size_t n) {
    auto at = std::find(lines.begin(), lines.end(), first);
    std::size_t left = static_cast<std::size_t>(lines.end() - at);
    return {at, at + static_cast<long>(std::min(n, left))};
}

}  // namespace menus_test
