// The sample's BRELK.INI: the editor, pager and other tools found on this
// machine filled in.
#include "tools/mkdemo/settings.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

namespace mkdemo {
namespace {

// PATH is walked from left to right until a directory holds the program. An absolute name such as
// /usr/bin/vim replaces the directory in the join, so it is tested as it stands.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string d;
    while (std::getline(dirs, d, ':')) {
        std::error_code ec;
        // Empty PATH entries are skipped, and with the error code a directory that cannot be
        // examined counts as a miss instead of throwing.
        if (!d.empty() && std::filesystem::exists(std::filesystem::path(d) / program, ec))
            return true;
    }
    return false;
}

// The first word of a command, the program it names.
std::string program_of(const std::string& command) {
    // Without a space, find gives npos and substr keeps the whole command; "vim -n" gives "vim".
    return command.substr(0, command.find(' '));
}

// The order of the list is the order of preference.
std::string first_found(std::initializer_list<const char*> programs) {
    for (const char* p : programs)
        if (on_path(p)) return p;
    return {};
}

}  // namespace

std::string check_values(const Settings& s) {
    std::vector<std::pair<std::string, const std::string*>> values = {
        {"[INSTALLED] DIR (the game's directory)", &s.install_dir},
        {"[TOOLS] EDIT (from EDITOR)", &s.editor},
        {"[TOOLS] PAGE (from PAGER)", &s.pager},
        {"[TOOLS] VOCPLAYER", &s.vocplayer},
        {"[TOOLS] VOC2WAV", &s.voc2wav}};
    // The pointers reach into s itself, since dir is bound by reference; a copy here would leave
    // them dangling.
    for (const auto& [letter, dir] : s.drives)
        values.push_back({std::string("[DOS-DRIVES] ") + letter, &dir});
    // Bytes are compared unsigned: as signed chars, the UTF-8 bytes of an accented path would be
    // negative and fall below 0x20.
    for (const auto& [name, value] : values)
        for (unsigned char c : *value)
            if (c < 0x20 || c == 0x7F) {
                char byte[8];
                std::snprintf(byte, sizeof byte, "0x%02X", c);
                return name + " would hold the control character " + byte +
                       ", which BRELK.INI cannot hold on one line";
            }
    return {};
}

Settings detect_tools() {
    Settings s;
    const char* editor = std::getenv("EDITOR");
    // Only the first word is looked up, but options are kept: "vim -n" becomes "vim -n %s". If
    // nothing is found, the default from Settings stays.
    if (editor && *editor && on_path(program_of(editor)))
        s.editor = std::string(editor) + " %s";
    else if (std::string e = first_found({"nano", "vim", "vi", "mcedit", "emacs", "editor"});
             !e.empty())
        s.editor = e + " %s";
    const char* pager = std::getenv("PAGER");
    if (pager && *pager && on_path(program_of(pager)))
        s.pager = std::string(pager) + " %s";
    else if (std::string p = first_found({"less", "more", "pager"}); !p.empty())
        s.pager = p + " %s";
    // The suite's own player, which plays through the sound device SDL finds.
    s.vocplayer = "vocplay %s";
    return s;
}

// Values go in verbatim, so check_values has to pass first, as main sees to.
std::string brelk_ini(const Settings& s) {
    std::string ini;
    ini += "[INSTALLED]\nDIR=" + s.install_dir + "\n\n";
    if (!s.drives.empty()) {
        ini += "[DOS-DRIVES]\n";
        // The letter is made a string first, because a char plus a literal would be pointer
        // arithmetic.
        for (const auto& [letter, dir] : s.drives) ini += std::string(1, letter) + "=" + dir + "\n";
        ini += "\n";
    }
    ini += "[TOOLS]\nEDIT=" + s.editor + "\nPAGE=" + s.pager + "\nVOCPLAYER=" + s.vocplayer +
           "\nVOC2WAV=" + s.voc2wav + "\n\n";
    ini += "[BRELK-SECURITY]\nEDIT_ALLOWED=1\nEDIT_LEV_ALLOWED=0\n\n";
    ini += "[BRELK-TESTMETHOD]\nTEST_AS_GOB=1\n\n";
    ini += "[DOS-EMULATOR]\nCOMMAND=dosbox\nCONFIG=\nEXIT=1\n\n";
    ini +=
        "[BRELK-COLORS]\nMENU_FORE=15\nMENU_BACK=1\nMENU_BORDER=11\nMENU_DIR=10\n"
        "PICK_FORE=15\nPICK_BACK=0\nPICK_BORDER=15\nPICK_HILITE=12\n"
        "EDIT_FORE=15\nEDIT_BACK=1\nEDIT_CURSOR=9\n\n";
    ini += "[BRELK-BGI]\n.BGI=SVGA256\nMODE=2\n\n";
    ini += "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n\n";
    ini += "[TEXLOOK-BGI]\n.BGI=SVGA256\nMODE=2\n\n";
    // This names the palette that make_brelk_dir writes as dark/brelk.pal, without its extension.
    ini += "[TEXLOOK-PAL]\n.PAL=dark\\brelk\n\n";
    ini += "[DEFAULT-PAL]\n.PAL=dark\\brelk\n\n";
    ini += "[TEXOUT-RGB]\nR=1\nG=1\nB=1\n";
    return ini;
}

}  // namespace mkdemo
