#include "tests/brelk/install.hpp"

namespace brelk_test {

// JEDI.LVL must stay first, since a test replaces it by index. Apart from the .PAL files, the two
// levels differ in the sizes of their files, so data taken from the wrong level shows up.
Entries dark_entries() {
    return {
        {"JEDI.LVL",
         test::bytes_of(
             "LEVELS 2\r\nFar Outpost, OUTPOST, L:\\OUTPOST\\\r\nRidge, RIDGE, L:\\RIDGE\\\r\n")},
        {"TEXT.MSG", test::bytes_of("MSG 1.0\r\nMSGS 1\r\n0 0: \"Hello\"\r\n")},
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

// The name must match exactly, including case. An unknown name gives empty bytes and no error.
Bytes entry(const Entries& entries, const std::string& name) {
    for (const auto& [n, data] : entries)
        if (n == name) return data;
    return {};
}

Install::Install()
    : Installation(
          {.directories = {"temp", "dark", "textures", "sprites", "sounds", "gobdata", "brqdata"},
           .programs = {"arclist", "pullfile", "arcbuild", "lvlnames"},
           .standin = BRELK_RECORDER,
           .standins = {"editor", "pager", "comspec", "killer", "sleeper"},
           .drives = "E=../cd\r\n",
           .record_variable = "BRELK_RECORD",
           .comspec = "comspec"}) {
    fs::create_directories(cd());
    // The order of these rows is the order in the archive picker, and the {Down} counts in the
    // tests depend on it.
    test::write_file(brelk() / "brqdata" / "gobs.brq",
                     "DARK     the levels and texts\r\nTEXTURES the textures\r\n"
                     "SPRITES  frames and sprites\r\nSOUNDS   sounds\r\n");
    write_gob(game() / "dark.gob", dark_entries());
    write_gob(game() / "textures.gob", textures_entries());
    write_gob(game() / "sprites.gob", sprites_entries());
    write_gob(game() / "sounds.gob", sounds_entries());
}

// Reads the file afresh on each call, so a test can poll it while a program is still running.
std::string Install::record() const {
    return test::read_file(record_file());
}

}  // namespace brelk_test
