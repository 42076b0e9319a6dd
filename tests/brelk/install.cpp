#include "tests/brelk/install.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace brelk_test {

namespace {

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

void link(const fs::path& target, const fs::path& name) {
    fs::create_symlink(target, name);
}

}  // namespace

Entries dark_entries() {
    return {
        {"JEDI.LVL",
         text("LEVELS 2\r\nFar Outpost, OUTPOST, L:\\OUTPOST\\\r\nRidge, RIDGE, L:\\RIDGE\\\r\n")},
        {"TEXT.MSG", text("MSG 1.0\r\nMSGS 1\r\n0 0: \"Hello\"\r\n")},
        {"OUTPOST.LEV", pattern(300, 1)},
        {"OUTPOST.O", pattern(40, 2)},
        {"OUTPOST.INF", pattern(50, 3)},
        {"OUTPOST.GOL", pattern(60, 4)},
        {"OUTPOST.PAL", pattern(768, 5)},
        {"RIDGE.LEV", pattern(310, 6)},
        {"RIDGE.O", pattern(41, 7)},
        {"RIDGE.INF", pattern(51, 8)},
        {"RIDGE.GOL", pattern(61, 9)},
        {"RIDGE.PAL", pattern(768, 10)},
        {"RIDGE.CMP", pattern(128, 11)},
    };
}

Entries textures_entries() {
    return {{"ZWALL.BM", pattern(1000, 20)},
            {"AWALL.BM", pattern(70000, 21)},
            {"MWALL.BM", pattern(32768, 22)}};
}

Entries sprites_entries() {
    return {{"OFFCFIN.WAX", pattern(500, 30)}};
}
Entries sounds_entries() {
    return {{"BOOM.VOC", pattern(800, 40)}};
}

Bytes entry(const Entries& entries, const std::string& name) {
    for (const auto& [n, data] : entries)
        if (n == name) return data;
    return {};
}

Install::Install() {
    fs::create_directories(brelk());
    fs::create_directories(game());
    fs::create_directories(cd());
    for (const char* dir : {"temp", "dark", "textures", "sprites", "sounds", "gobdata", "brqdata"})
        fs::create_directory(brelk() / dir);
    test::write_file(brelk() / "brqdata" / "gobs.brq",
                     "DARK     the levels and texts\r\nTEXTURES the textures\r\n"
                     "SPRITES  frames and sprites\r\nSOUNDS   sounds\r\n");
    write_ini();
    link(test::program("brelk"), brelk() / "brelk");
    for (const char* tool : {"arclist", "pullfile", "arcbuild", "lvlnames"})
        link(test::program(tool), brelk() / tool);
    for (const char* name : {"editor", "pager", "comspec", "killer", "sleeper"})
        fs::copy_file(BRELK_RECORDER, brelk() / name);
    fs::copy_file(BRELK_RECORDER, game() / "dark");

    write_gob(game() / "dark.gob", dark_entries());
    write_gob(game() / "textures.gob", textures_entries());
    write_gob(game() / "sprites.gob", sprites_entries());
    write_gob(game() / "sounds.gob", sounds_entries());
}

void Install::write_ini(const std::string& extra) {
    test::write_file(brelk() / "BRELK.INI",
                     "[INSTALLED]\r\nDIR=C:\\DARK\r\n"
                     "[TOOLS]\r\nEDIT=editor %s\r\nPAGE=pager %s\r\n"
                     "[BRELK-BGI]\r\n.BGI=SVGA256\r\nMODE=2\r\n"
                     "[DOS-DRIVES]\r\nC=../c\r\nE=../cd\r\n" +
                         extra);
}

test::RunOptions Install::options(const std::string& keys,
                                  std::map<std::string, std::optional<std::string>> env) const {
    fs::remove_all(root() / "shots");
    fs::create_directory(root() / "shots");
    fs::remove(root() / "commands.log");
    test::RunOptions options;
    options.cwd = brelk();
    options.env = {{"BRELK_KEYS", keys},
                   {"BRELK_KEYS_FILE", std::nullopt},
                   {"BRELK_COMMAND_LOG", (root() / "commands.log").string()},
                   {"BRELK_RECORD", (root() / "record.txt").string()},
                   {"BRELK_SCREENSHOTS", (root() / "shots").string()},
                   {"COMSPEC", (brelk() / "comspec").string()}};
    for (auto& [k, v] : env) options.env[k] = v;
    return options;
}

test::RunResult Install::run(const std::string& keys, const std::vector<std::string>& args,
                             std::map<std::string, std::optional<std::string>> env) const {
    std::vector<std::string> argv{(brelk() / "brelk").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run(argv, options(keys, std::move(env)));
}

test::Started Install::start(const std::optional<std::string>& keys,
                             std::map<std::string, std::optional<std::string>> env) const {
    test::RunOptions o = options(keys.value_or(""), std::move(env));
    if (!keys) o.env["BRELK_KEYS"] = std::nullopt;
    return test::start({(brelk() / "brelk").string()}, o);
}

std::vector<std::string> Install::commands() const {
    std::vector<std::string> lines;
    std::istringstream in(test::read_file(root() / "commands.log"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Install::record() const {
    return test::read_file(root() / "record.txt");
}

std::vector<fs::path> Install::screenshots() const {
    std::vector<fs::path> shots;
    if (fs::exists(root() / "shots"))
        for (const auto& e : fs::directory_iterator(root() / "shots"))
            if (e.path().extension() == ".png") shots.push_back(e.path());
    std::sort(shots.begin(), shots.end());
    return shots;
}

}  // namespace brelk_test
