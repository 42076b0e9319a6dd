// BRELK's start-up: the run lock, the program's own directory, the command
// line, the settings read from BRELK.INI and the four archives' locations.
#include "brelk/brqinit.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "brelk/command.hpp"
#include "brelk/frame.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/lock.hpp"
#include "platform/dos/system.hpp"
#include "platform/exit/exit.hpp"
#include "toolkit/toolkit.hpp"

// ---- Settings and locations ----------------------------------------------------

char df_inst_dir[INST_DIR_SIZE];
char call_editor[TEMPLATE_SIZE];
char call_pager[TEMPLATE_SIZE];
char call_vocplayer[TEMPLATE_SIZE];
char call_voc2wav[TEMPLATE_SIZE];
int EDIT_ALLOWED;
int EDIT_LEV_ALLOWED;
int TEST_AS_GOB;
int MENU_FORE, MENU_BACK, MENU_BORDER, MENU_DIR;
int PICK_FORE, PICK_BACK, PICK_BORDER, PICK_HILITE;
int EDIT_FORE, EDIT_BACK, EDIT_CURSOR;
char BGIdriver[BGI_DRIVER_SIZE];
int BGImode;

char dark_gob[GOB_PATH_SIZE];
char textures_gob[GOB_PATH_SIZE];
char sprites_gob[GOB_PATH_SIZE];
char sounds_gob[GOB_PATH_SIZE];
char golden_path[GOLDEN_PATH_SIZE];
char golden_path_drive[GOLDEN_DRIVE_SIZE];
char fns_drive[FNS_DRIVE_SIZE];
char fns_dir[FNS_DIR_SIZE];
char fns_fname[FNS_FNAME_SIZE];
char fns_ext[FNS_EXT_SIZE];
char fns_ext2[FNS_EXT_SIZE];

int arg_count = 1;

namespace {

constexpr const char* kIni = "BRELK.INI";
constexpr const char* kLock = "brelk.run";
constexpr const char* kLockText = "BRELK is already RUNNING!";
constexpr int kModeAbsent = 30000;

// The lock file this run made, by its host path (taken when it was made, so
// that a cleanup run while another directory is current removes the right
// one). Only the process that made it removes it, and only while the name
// still stands for the file it made.
dos::LockFile g_lock;

// The host path of the current directory.
std::string host_cwd() {
    return dos::resolve(dos::getcwd());
}

std::string without_trailing_separator(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

void remove_lock_cleanup() {
    dos::remove_lock_file(g_lock);
}

// Ends start-up with code; the registered cleanup deletes the lock file.
[[noreturn]] void fail(int code) {
    end_start_up(code);
}

bool coherent() {
    return BGIdriver[0] != 0 && BGImode != kModeAbsent;
}

}  // namespace

int create_lock() {
    // A lock of any case counts; the lock is made at once, exclusively, so
    // that of two runs started together only one gets it. A link planted at
    // the name counts as a lock and is not followed.
    if (fexists(kLock)) return 0;
    std::string path = (std::filesystem::path(host_cwd()) / kLock).lexically_normal().string();
    int made = dos::make_lock_file(path, kLockText, g_lock);
    if (made == 0) return 0;
    // A lock that cannot be made does not stop BRELK.
    if (!g_lock.host.empty()) platform::at_clean_exit(remove_lock_cleanup);
    return 1;
}

void remove_lock() {
    remove_lock_cleanup();
    platform::cancel_clean_exit(remove_lock_cleanup);
}

namespace {

// The menus return to BRELK's directory with "cd DIR": a directory that
// line cannot hold (or that would change it) is refused now, not in a menu
// later.
void refuse_unreachable(const std::string& dir) {
    char line[COMMAND_SIZE];
    std::string why;
    if (format_command(line, sizeof line, why, "cd %s", {dir})) return;
    say("BRELK can't work from %s:\n%s\n", dir.c_str(), why.c_str());
    say("Move BRELK to a directory with a shorter, plain name.\n\n");
    fail(60);
}

}  // namespace

void find_golden_path(const char* argv0) {
    // The split parts, as DOS gave them; the full GOB menu reuses the buffers.
    dos::fnsplit(argv0, fns_drive, fns_dir, fns_fname, fns_ext);

    std::filesystem::path cwd(host_cwd());
    std::filesystem::path exe(argv0);
    if (exe.is_relative()) exe = cwd / exe;
    std::string dir = without_trailing_separator(exe.lexically_normal().parent_path().string());

    std::string dos_cwd = dos::getcwd();
    bool on_drive = dos_cwd.size() >= 2 && std::isalpha(static_cast<unsigned char>(dos_cwd[0])) &&
                    dos_cwd[1] == ':';
    const bool dos_form =
        on_drive && without_trailing_separator(cwd.lexically_normal().string()) == dir;
    refuse_unreachable(dos_form ? dos_cwd : dir);
    if (dos_form) {
        copy_text(golden_path, GOLDEN_PATH_SIZE, dos_cwd.c_str());
        std::snprintf(golden_path_drive, GOLDEN_DRIVE_SIZE, "%.2s", dos_cwd.c_str());
    } else {
        copy_text(golden_path, GOLDEN_PATH_SIZE, dir.c_str());
        golden_path_drive[0] = 0;
    }
}

void chk_cmdline() {
    if (arg_count != 1) {
        say("Usage is BRELK\n");
        fail(20);
    }
}

void handle_ini() {
    if (!fexists(kIni)) {
        say("BRELK can't find BRELK.INI\n");
        say("Please restore and reconfigure it.\n\n");
        fail(10);
    }
    static_assert(INST_DIR_READ_SIZE <= INST_DIR_SIZE && TEMPLATE_READ_SIZE <= TEMPLATE_SIZE);
    ReadIniString("INSTALLED", "DIR", "c:\\dark", df_inst_dir, INST_DIR_READ_SIZE, kIni);
    ReadIniString("TOOLS", "EDIT", "edit %s", call_editor, TEMPLATE_READ_SIZE, kIni);
    ReadIniString("TOOLS", "PAGE", "edit %s", call_pager, TEMPLATE_READ_SIZE, kIni);
    ReadIniString("TOOLS", "VOCPLAYER", "", call_vocplayer, TEMPLATE_READ_SIZE, kIni);
    ReadIniString("TOOLS", "VOC2WAV", "", call_voc2wav, TEMPLATE_READ_SIZE, kIni);
    EDIT_ALLOWED = ReadIniInt("BRELK-SECURITY", "EDIT_ALLOWED", 1, kIni);
    EDIT_LEV_ALLOWED = ReadIniInt("BRELK-SECURITY", "EDIT_LEV_ALLOWED", 0, kIni);
    TEST_AS_GOB = ReadIniInt("BRELK-TESTMETHOD", "TEST_AS_GOB", 1, kIni);
    MENU_FORE = ReadIniInt("BRELK-COLORS", "MENU_FORE", 15, kIni);
    MENU_BACK = ReadIniInt("BRELK-COLORS", "MENU_BACK", 14, kIni);
    MENU_BORDER = ReadIniInt("BRELK-COLORS", "MENU_BORDER", 9, kIni);
    MENU_DIR = ReadIniInt("BRELK-COLORS", "MENU_DIR", 10, kIni);
    PICK_FORE = ReadIniInt("BRELK-COLORS", "PICK_FORE", 15, kIni);
    PICK_BACK = ReadIniInt("BRELK-COLORS", "PICK_BACK", 0, kIni);
    PICK_BORDER = ReadIniInt("BRELK-COLORS", "PICK_BORDER", 15, kIni);
    PICK_HILITE = ReadIniInt("BRELK-COLORS", "PICK_HILITE", 12, kIni);
    EDIT_FORE = ReadIniInt("BRELK-COLORS", "EDIT_FORE", 15, kIni);
    EDIT_BACK = ReadIniInt("BRELK-COLORS", "EDIT_BACK", 1, kIni);
    EDIT_CURSOR = ReadIniInt("BRELK-COLORS", "EDIT_CURSOR", 9, kIni);
    ReadIniString("BRELK-BGI", ".BGI", "", BGIdriver, BGI_DRIVER_SIZE, kIni);
    BGImode = ReadIniInt("BRELK-BGI", "MODE", kModeAbsent, kIni);
    if (coherent()) return;

    ReadIniString("DEFAULT-BGI", ".BGI", "", BGIdriver, BGI_DRIVER_SIZE, kIni);
    BGImode = ReadIniInt("DEFAULT-BGI", "MODE", kModeAbsent, kIni);
    if (coherent()) return;

    say("BRELK can't find coherent values for .BGI and MODE !\n");
    say("Please reconfigure the [DEFAULT-BGI] or [BRELK-BGI] sections of BRELK.INI .\n\n");
    fail(40);
}

namespace {

// A setting read whole: values whose line the reader would cut are refused,
// since a cut program or file name would name another one.
bool read_whole(const char* section, const char* key, const char* def, std::string& value) {
    constexpr int kPiece = 254;  // the reader's longest piece of a line, its end included
    char buf[kPiece + 1];
    int n = ReadIniString(section, key, def, buf, sizeof buf, kIni);
    value = buf;
    return n + static_cast<int>(std::strlen(key)) + 2 <= kPiece;
}

}  // namespace

void handle_dos_emulator() {
    dos::DosEmulator e;
    if (!read_whole("DOS-EMULATOR", "COMMAND", "dosbox", e.command))
        e.error = "[DOS-EMULATOR] COMMAND is too long";
    if (!read_whole("DOS-EMULATOR", "CONFIG", "", e.config))
        e.error = "[DOS-EMULATOR] CONFIG is too long";
    e.exit = ReadIniInt("DOS-EMULATOR", "EXIT", 1, kIni) != 0;
    dos::set_dos_emulator(e);
}

namespace {

struct Archive {
    const char* file;  // "dark.gob", ...
    char* path;        // dark_gob, ...
};

}  // namespace

void handle_locations() {
    constexpr int kArchives = 4;
    Archive archives[kArchives] = {{"dark.gob", dark_gob},
                                   {"textures.gob", textures_gob},
                                   {"sprites.gob", sprites_gob},
                                   {"sounds.gob", sounds_gob}};
    bool found[kArchives] = {};
    bool all = true;
    char path[GOB_PATH_SIZE + 32];
    for (int i = 0; i < kArchives; ++i) {
        std::snprintf(path, sizeof path, "%s\\%s", df_inst_dir, archives[i].file);
        if (fexists(path)) {
            copy_text(archives[i].path, GOB_PATH_SIZE, path);
            found[i] = true;
        } else {
            all = false;
        }
    }
    if (all) return;

    std::snprintf(path, sizeof path, "%s\\drive.cd", df_inst_dir);
    if (!fexists(path)) {
        say("BRELK can't find drive.cd in your install dir.\n");
        say("It needs it to find your CD files.\n");
        say("Try to launch the game, as this will recreate it.\n");
        say("Aborting...\n");
        fail(30);
    }
    char cd_root[3] = "?:";
    int f = dos::open(path, dos::RDONLY | dos::BINARY);
    if (f >= 0) {
        char letter;
        if (dos::read(f, &letter, 1) == 1 && letter != 0) cd_root[0] = letter;
        dos::close(f);
    }

    const char* missing = nullptr;
    for (int i = 0; i < kArchives; ++i) {
        if (found[i]) continue;
        std::snprintf(path, sizeof path, "%s\\dark\\%s", cd_root, archives[i].file);
        if (fexists(path))
            copy_text(archives[i].path, GOB_PATH_SIZE, path);
        else
            missing = archives[i].file;
    }
    if (missing) {
        say("BRELK can't find %s on the CD.\n", missing);
        say("If you have inserted the wrong CD, replace it and restart BRELK.\n");
        say("Else you may have a software / hardware / CD support problem.\n");
        say("Aborting...\n");
        fail(30);
    }
}
