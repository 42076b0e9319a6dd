// The single GOB extract menu, the full GOB menu and the level chooser.
#include "brelk/brqgob.hpp"

#include <cstdio>
#include <cstring>

#include "brelk/command.hpp"
#include "brelk/extract.hpp"
#include "brelk/frame.hpp"
#include "platform/bgi/bgi.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "toolkit/toolkit.hpp"

char level_name[LEVEL_NAME_SIZE];
char fname_lev[FNAME_SIZE];
char fname_pal[FNAME_SIZE];
char fname_inf[FNAME_SIZE];
char fname_gol[FNAME_SIZE];
char fname_o[FNAME_SIZE];
int level_selected;

namespace {

// Lets the user pick an archive from brqdata\gobs.brq; the archive's name
// goes to name (at least 10 bytes) and its path is returned. nullptr when
// the user cancelled, or after a message when the line names no archive.
// *cancelled tells the two apart.
const char* pick_archive(const char* title, char* name, bool* cancelled) {
    *cancelled = pick_from_list(title, "brqdata\\gobs.brq") == -1;
    if (*cancelled) return nullptr;
    cut_picked_line(tmpstr);
    copy_text(name, 10, tmpstr);
    const char* path = gob_path_of(tmpstr);
    if (!path) {
        char message[TMPSTR_SIZE + 80];
        std::snprintf(message, sizeof message,
                      "%s is none of DARK, TEXTURES, SPRITES and SOUNDS !\n",
                      dos::printable(tmpstr).c_str());
        report_and_wait(message);
    }
    return path;
}

void extract_single_file() {
    char name[10];
    bool cancelled;
    const char* path = pick_archive("Please pick a .GOB", name, &cancelled);
    if (cancelled) {
        bgi::cleardevice();
        return;
    }
    if (!path) {
        bgi::cleardevice();
        return;
    }
    run_command("arclist %s /r | sort > temp\\gobdir.$$$", path);
    // extract_a_file refuses, with its own message, a name that is no plain file name.
    if (pick_from_list("Please pick a file", "temp\\gobdir.$$$") != -1)
        extract_a_file(name, tmpstr);
    run_command("del temp\\gobdir.$$$ > NUL");
    bgi::cleardevice();
}

// ---- Full GOB menu -----------------------------------------------------------

void list_goms() {
    run_command("dir /B gobdata\\*.gom | sort > temp\\goms.$$$");
}

void edit_gom() {
    list_goms();
    while (pick_from_list("Please pick a .gom", "temp\\goms.$$$") != -1) {
        if (!picked_name_ok(tmpstr)) continue;
        gr_shutdown();
        char file[TMPSTR_SIZE];
        std::snprintf(file, sizeof file, "gobdata\\%s", tmpstr);
        copy_text(tmpstr, TMPSTR_SIZE, file);
        run_command(call_editor, tmpstr);
        gr_startup();
    }
    run_command("del temp\\goms.$$$ > NUL");
    bgi::cleardevice();
}

void gob_info() {
    for (;;) {
        char name[10];
        bool cancelled;
        const char* path = pick_archive("Please pick a .gob", name, &cancelled);
        if (cancelled) break;
        if (!path) continue;
        run_command("arclist %s > temp\\arclist.$$$", path);
        gr_shutdown();
        run_command(call_pager, "temp\\arclist.$$$");
        run_command("del temp\\arclist.$$$ > NUL");
        gr_startup();
    }
    bgi::cleardevice();
}

void gob_make() {
    list_goms();
    while (pick_from_list("Please pick a .gom", "temp\\goms.$$$") != -1) {
        if (!picked_name_ok(tmpstr)) continue;
        gr_shutdown();
        run_command("arcbuild gobdata\\%s > arcbuild.log", tmpstr);
        run_command(call_pager, "arcbuild.log");
        gr_startup();
    }
    run_command("del temp\\goms.$$$ > NUL");
    bgi::cleardevice();
}

// Extracts a whole archive into gobdata: its .GOM list and its .GOX
// directory, through the batch that arclist writes.
void gob_extract() {
    for (;;) {
        char name[10];
        bool cancelled;
        const char* found = pick_archive("Please pick a .gob", name, &cancelled);
        if (cancelled) break;
        if (!found) continue;
        // The archive path is kept in a buffer of its own: an installation
        // directory of 79 characters makes it longer than tmpstr holds.
        char gob[COMMAND_SIZE];
        copy_text(gob, sizeof gob, found);

        bgi::cleardevice();
        draw_menu_box();
        bgi::setcolor(MENU_FORE);
        text_at(8, "      GOB Extraction");

        text_at(50, "Creating Extract Batch...");
        run_command("arclist %s /s > gobx$$$.bat", gob);

        text_at(65, "Updating GOBDATA...");
        dos::fnsplit(gob, fns_drive, fns_dir, fns_fname, fns_ext);
        copy_text(fns_ext2, FNS_EXT_SIZE, fns_ext);
        if (size_t n = std::strlen(fns_ext2)) fns_ext2[n - 1] = 'M';
        run_command("arclist %s /r > gobdata\\%s%s", gob, fns_fname, fns_ext2);

        std::snprintf(tmpstr, TMPSTR_SIZE, "gobdata\\%s%s", fns_fname, fns_ext);
        tmpstr[std::strlen(tmpstr) - 1] = 'X';

        text_at(80, "Deleting Extract Dir...");
        run_command("deltree /Y %s > NUL", tmpstr);

        text_at(95, "Creating Extract Dir...");
        run_command("md %s > NUL", tmpstr);
        run_command("move gobx$$$.bat %s > NUL", tmpstr);
        run_command("copy pullfile.exe %s > NUL", tmpstr);
        bool entered = run_command("cd %s > NUL", tmpstr) == 0;

        text_at(110, "Extracting from .GOB...");
        // Outside the .GOX directory the batch would extract into BRELK's
        // own directory and delete its pullfile.exe: only the stray batch
        // is removed then.
        if (entered) run_command("gobx$$$.bat > NUL");
        run_command("del gobx$$$.bat > NUL");
        if (entered) run_command("del pullfile.exe > NUL");

        back_to_golden_path();
    }
    bgi::cleardevice();
}

}  // namespace

void cut_picked_line(char* line) {
    for (int i = 0; i < 9 && line[i]; ++i)
        if (line[i] == ' ') line[i] = 0;
}

int is_level_name(const char* name) {
    size_t n = std::strlen(name);
    if (n < 1 || n > 8) return 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (std::strchr("*?.", c)) return 0;
    }
    return dos::is_safe_name(name);
}

void choose_level(int always_extract) {
    run_command("lvlnames dark\\jedi.lvl > temp\\levels.$$$");
    if (pick_from_list("Please pick a level", "temp\\levels.$$$") != -1) {
        cut_picked_line(tmpstr);
        // The name comes from the game's files and is joined into paths and
        // command lines: only a plain base name is taken.
        if (!is_level_name(tmpstr)) {
            char message[TMPSTR_SIZE + 80];
            std::snprintf(message, sizeof message, "%s is not a level name !\n",
                          dos::printable(tmpstr).c_str());
            report_and_wait(message);
        } else {
            copy_text(level_name, LEVEL_NAME_SIZE, tmpstr);
            std::snprintf(fname_lev, FNAME_SIZE, "dark\\%s.LEV", level_name);
            if (always_extract || !fexists(fname_lev)) extract_a_level(level_name);
            std::snprintf(fname_pal, FNAME_SIZE, "dark\\%s.PAL", level_name);
            std::snprintf(fname_inf, FNAME_SIZE, "dark\\%s.INF", level_name);
            std::snprintf(fname_gol, FNAME_SIZE, "dark\\%s.GOL", level_name);
            std::snprintf(fname_o, FNAME_SIZE, "dark\\%s.O", level_name);
            level_selected = 1;
        }
    }
    run_command("del temp\\levels.$$$ > NUL");
    bgi::cleardevice();
}

// ---- Single GOB extract menu ---------------------------------------------------

void write_gob_menu() {
    draw_menu_box();
    bgi::setcolor(MENU_FORE);
    text_at(8, "    Single .GOB Extract");
    draw_menu_copyright();
    bgi::setcolor(MENU_FORE);
    text_at(50, " [J].  Extract JEDI.LVL");
    text_at(65, " [L].  Extract a Level");
    text_at(80, " [T].  Extract TEXT.MSG");
    text_at(110, " [X].  Extract Single File");
    draw_menu_footer();
}

namespace {

void act_gob(int key) {
    switch (menu_letter(key)) {
        case 'J':
            extract_a_file("DARK", "JEDI.LVL");
            break;
        case 'T':
            extract_a_file("DARK", "TEXT.MSG");
            break;
        case 'L':
            choose_level(1);
            break;
        case 'X':
            extract_single_file();
            break;
        default:
            break;
    }
}

}  // namespace

void gob_menu() {
    run_menu(write_gob_menu, act_gob);
}

// ---- Full GOB menu -------------------------------------------------------------

void write_full_gob_menu() {
    draw_menu_box();
    bgi::setcolor(MENU_FORE);
    text_at(8, "    Full .GOB Extract");
    draw_menu_copyright();
    text_at(50, " [E].  Edit GOM file");
    text_at(65, " [I].  GOB info");
    text_at(80, " [M].  GOB make (reconstruct)");
    text_at(95, " [X].  GOB extract");
    draw_menu_footer();
}

namespace {

void act_full_gob(int key) {
    switch (menu_letter(key)) {
        case 'E':
            edit_gom();
            break;
        case 'I':
            gob_info();
            break;
        case 'M':
            gob_make();
            break;
        case 'X':
            gob_extract();
            break;
        default:
            break;
    }
}

}  // namespace

void full_gob_menu() {
    run_menu(write_full_gob_menu, act_full_gob);
}
