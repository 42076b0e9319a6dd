// BRELK.INI of the sample, filled for Linux with the tools found here.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mkdemo {

struct Settings {
    std::string install_dir;                           // [INSTALLED] DIR
    std::vector<std::pair<char, std::string>> drives;  // [DOS-DRIVES]
    std::string editor = "nano %s";
    std::string pager = "less %s";
    std::string vocplayer;
    std::string voc2wav = "voc2wav %s";
};

// The editor from EDITOR or a common terminal editor, the pager from PAGER or
// less, more or pager, as found on PATH; the VOC player is the suite's own.
Settings detect_tools();

std::string brelk_ini(const Settings& s);

// Empty when every value brelk_ini writes can stand on its line of
// BRELK.INI, else which one holds a byte below 0x20 or 0x7F (a line break
// would start a line, a section or a setting of its own).
std::string check_values(const Settings& s);

}  // namespace mkdemo
