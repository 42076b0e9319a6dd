// The Viewers menu and its .BM, .FME, .WAX and .VOC sub-menus: a directory
// listed, a file picked and handed to a viewer, converter or player.
#include "brelk/brqview.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "brelk/command.hpp"
#include "brelk/frame.hpp"
#include "platform/bgi/bgi.hpp"
#include "toolkit/toolkit.hpp"

// Draws a menu, waits for a key, and lets the user list a directory, pick a file and run an
// outside program on it. The three picture menus share one drawer and one key handler and differ
// only in a PictureMenu record; the sound menu has its own pair but the same listing, picking and
// running steps. The directories and the palette choice live in the globals below, so they last
// between menus until BRELK ends. A picked line, an edited directory and a joined path all pass
// through the shared buffer tmpstr, so each step must use or copy it before the next one
// overwrites it.
char bm_data_dir[DATA_DIR_SIZE] = "textures";
char fme_data_dir[DATA_DIR_SIZE] = "sprites";
// Starts out equal to fme_data_dir but is a buffer of its own, so changing one menu's directory
// leaves the other's alone.
char wax_data_dir[DATA_DIR_SIZE] = "sprites";
char vo_data_dir[DATA_DIR_SIZE] = "sounds";
// The palette directory and pa_file together name one palette for all three picture menus: a
// change made in one shows in the others.
char pa_data_dir[DATA_DIR_SIZE] = "dark";
char pa_file[PA_FILE_SIZE] = "brelk.pal";

namespace {

// Directory and palette texts are shown cut to this many characters.
constexpr int kShownChars = 40;

// What tells the .BM, .FME and .WAX menus apart.
struct PictureMenu {
    const char* kind;  // for prepare_viewer
    // Points at one of the writable buffers above, so change_dir can alter the directory although
    // the record itself is const.
    char* dir;
    const char* title;
    const char* dir_label;
    const char* pal_label;
    const char* change_line;
    const char* view_line;
    // Takes the directory as its one %s. Its output file must be the one named in list_file and
    // del, or the pick would read another list and the temporary file would stay behind.
    const char* listing;  // with the directory
    const char* pick_title;
    const char* list_file;
    // The four %s are filled by position in view_files. With the starting values and a pick of
    // WALL.BM, kBm gives "texlook textures\WALL.BM dark\brelk.pal".
    const char* viewer;  // with directory, file, palette directory, palette file
    const char* del;
};

const PictureMenu kBm{"BM",
                      bm_data_dir,
                      "      BRELK .BM  MENU",
                      " Current .BM directory is :",
                      " Current .PAL for [V] & [2] is :",
                      " [C].  Change .BM directory",
                      " [V].  View .BM",
                      "dir /B %s\\*.bm  | sort > temp\\bms.$$$",
                      "Please pick a .bm",
                      "temp\\bms.$$$",
                      "texlook %s\\%s %s\\%s",
                      "del temp\\bms.$$$ > NUL"};
const PictureMenu kFme{"FME",
                       fme_data_dir,
                       "     BRELK .FME MENU",
                       " Current .FME directory is :",
                       " Current .PAL for [V] is :",
                       " [C].  Change .FME directory",
                       " [V].  View .FME",
                       "dir /B %s\\*.fme | sort > temp\\fmes.$$$",
                       "Please pick a .fme",
                       "temp\\fmes.$$$",
                       "frmlook %s\\%s %s\\%s",
                       "del temp\\fmes.$$$ > NUL"};
const PictureMenu kWax{"WAX",
                       wax_data_dir,
                       "     BRELK .WAX MENU",
                       " Current .WAX directory is :",
                       " Current .PAL for [V] is :",
                       " [C].  Change .WAX directory",
                       " [V].  View .WAX",
                       "dir /B %s\\*.wax | sort > temp\\waxs.$$$",
                       "Please pick a .wax",
                       "temp\\waxs.$$$",
                       "sprlook %s\\%s %s\\%s",
                       "del temp\\waxs.$$$ > NUL"};

int X0() {
    return OUT_X - 48;
}
int Y0() {
    return OUT_Y;
}

// The palette's directory in commands: an empty one stands for the current
// directory, as the menus show it, rather than for the root of the drive.
const char* pal_dir() {
    return pa_data_dir[0] != '\0' ? pa_data_dir : ".";
}

// Edits tmpstr in place, so callers load the current value first. They compare the returned key
// with vk::Enter and ignore the edited text for any other key.
int edit_tmpstr() {
    return stredit(X0() + 8, Y0() + 80, tmpstr, TMPSTR_SIZE - 1, 38, EDIT_FORE, EDIT_BACK,
                   EDIT_CURSOR);
}

// tmpstr becomes dir\name. A path that does not fit tmpstr is refused with a
// message rather than cut into the name of some other file.
bool join_into_tmpstr(const char* dir, const char* name) {
    // Callers pass tmpstr itself as name. Formatting tmpstr from itself would overlap source and
    // destination, which snprintf does not allow, so the name is copied first.
    char copy[TMPSTR_SIZE];
    std::snprintf(copy, sizeof copy, "%s", name);
    int n = std::snprintf(tmpstr, TMPSTR_SIZE, "%s\\%s", dir, copy);
    // snprintf returns the length the whole path needs, without its ending zero. A result of
    // TMPSTR_SIZE - 1 just fits; TMPSTR_SIZE already means that the last character was lost.
    if (n >= 0 && n < TMPSTR_SIZE) return true;
    char message[3 * TMPSTR_SIZE];
    std::snprintf(message, sizeof message,
                  "The path %s\\%s is longer than %d characters; nothing is run.\n", dir, copy,
                  TMPSTR_SIZE - 1);
    refuse(message);
    // Drops the cut path so that it cannot be taken for a file name later; the message was built
    // from dir and copy and does not need it.
    tmpstr[0] = '\0';
    return false;
}

// Runs the menu loop shape every menu here shares.

void change_dir(const char* kind, char* dir) {
    prepare_viewer(kind);
    std::snprintf(tmpstr, TMPSTR_SIZE, "%s", dir);
    // Enter on unchanged text stores the same directory again; any other key leaves dir as it was.
    if (edit_tmpstr() == vk::Enter) std::snprintf(dir, DATA_DIR_SIZE, "%s", tmpstr);
    bgi::cleardevice();
}

// Offers the listing again after each viewer run, until the user cancels.
void view_files(const PictureMenu& m) {
    // The listing is made once, before the loop, so files added or removed while viewing show up
    // only when [V] is chosen again.
    run_command(m.listing, m.dir);
    while (pick_from_list(m.pick_title, m.list_file) != -1) {
        if (!picked_name_ok(tmpstr)) continue;
        // The graphics screen is closed while the viewer runs and must be open again for the next
        // pick. An exit added between these two calls would skip gr_startup.
        gr_shutdown();
        run_command(m.viewer, m.dir, tmpstr, pal_dir(), pa_file);
        gr_startup();
    }
    run_command(m.del);
    bgi::cleardevice();
}

// One texture to BMP, written beside it: X.BM gives X.BMp, the file X.BMP.
void convert_texture() {
    run_command("dir /B %s\\*.bm | sort > temp\\bms.$$$", bm_data_dir);
    // The name is checked only after a real pick, as a cancelled one leaves nothing to check.
    // Unlike view_files this does not loop: one call converts at most one texture.
    if (pick_from_list("Please pick a .bm", "temp\\bms.$$$") != -1 && picked_name_ok(tmpstr)) {
        gr_shutdown();
        if (char* blank = std::strchr(tmpstr, ' ')) *blank = '\0';
        // On success tmpstr holds the whole path and serves as both input and output name, the
        // letter p after the last %s being literal: "texout textures\X.BM dark\brelk.pal
        // textures\X.BMp". A refused path still reaches gr_startup.
        if (join_into_tmpstr(bm_data_dir, tmpstr))
            run_command("texout %s %s\\%s %sp", tmpstr, pal_dir(), pa_file, tmpstr);
        gr_startup();
    }
    run_command("del temp\\bms.$$$ > NUL");
    bgi::cleardevice();
}

// converts adds the [2] entry. It must match the flag given to act_picture, or the menu would show
// a dead key or hide a working one.
void write_picture_menu(const PictureMenu& m, bool converts) {
    using namespace bgi;
    draw_menu_box();
    char dir_text[kShownChars + 1];
    char pal_text[kShownChars + 1];
    // Only the displayed text is cut, to 40 characters; commands use the full directory and
    // palette names.
    std::snprintf(dir_text, sizeof dir_text, "%s", m.dir);
    std::snprintf(pal_text, sizeof pal_text, "%s\\%s", pal_dir(), pa_file);
    setcolor(MENU_FORE);
    text_at(8, m.title);
    draw_menu_copyright();
    text_at(35, m.dir_label);
    text_at(65, m.pal_label);
    setcolor(MENU_DIR);
    outtextxy(X0() + 4, Y0() + 50, dir_text);
    outtextxy(X0() + 4, Y0() + 80, pal_text);
    setcolor(MENU_FORE);
    text_at(95, m.change_line);
    text_at(110, " [I].  Edit BRELK.INI");
    text_at(125, " [P].  Change .PAL");
    text_at(140, m.view_line);
    if (converts) text_at(155, " [2].  .BM -> .BMP");
    draw_menu_footer();
}

void act_picture(const PictureMenu& m, int key, bool converts) {
    switch (menu_letter(key)) {
        case 'C':
            change_dir(m.kind, m.dir);
            break;
        case 'I':
            edit_ini();
            break;
        case 'P':
            choose_palette();
            break;
        case 'V':
            view_files(m);
            break;
        case '2':
            if (converts) convert_texture();
            break;
        default:
            break;
    }
}

// Plays each picked sound, or converts one, with a configured template.
void sound_files(const char* tmpl, bool repeat) {
    run_command("dir /B %s\\*.voc | sort > temp\\vocs.$$$", vo_data_dir);
    while (pick_from_list("Please pick a .voc", "temp\\vocs.$$$") != -1) {
        if (!picked_name_ok(tmpstr)) continue;
        gr_shutdown();
        if (join_into_tmpstr(vo_data_dir, tmpstr)) run_command(tmpl, tmpstr);
        gr_startup();
        // Reached only by a name that passed picked_name_ok: a rejected one goes back to the list
        // even when repeat is false, while a path too long to join ends a conversion.
        if (!repeat) break;
    }
    run_command("del temp\\vocs.$$$ > NUL");
    bgi::cleardevice();
}

void act_voc(int key) {
    switch (menu_letter(key)) {
        case 'C':
            change_dir("VOC", vo_data_dir);
            break;
        case 'I':
            edit_ini();
            break;
        // Here [P] plays a sound; in the picture menus the same letter changes the palette.
        case 'P':
            sound_files(call_vocplayer, true);
            break;
        case '2':
            sound_files(call_voc2wav, false);
            break;
        default:
            break;
    }
}

void act_view(int key) {
    void (*menu)() = nullptr;
    switch (menu_letter(key)) {
        case 'B':
            menu = bm_menu;
            break;
        case 'F':
            menu = fme_menu;
            break;
        case 'V':
            menu = voc_menu;
            break;
        case 'W':
            menu = wax_menu;
            break;
        default:
            // Leaves before the clearing below, so an unknown key does not wipe the Viewers menu
            // off the screen.
            return;
    }
    // Runs the chosen menu's whole key loop and comes back when the user leaves it; its picture is
    // then cleared away.
    menu();
    bgi::cleardevice();
}

}  // namespace

void write_view_menu() {
    using namespace bgi;
    draw_menu_box();
    setcolor(MENU_FORE);
    text_at(8, "    BRELK Viewers MENU");
    draw_menu_copyright();
    text_at(50, " [B].  .BM  Menu (Textures)");
    text_at(65, " [F].  .FME Menu (Frames)");
    text_at(80, " [V].  .VOC Menu (Sounds)");
    text_at(95, " [W].  .WAX Menu (Sprites)");
    draw_menu_footer();
}

void view_menu() {
    run_menu(write_view_menu, act_view);
}

void write_bm_menu() {
    write_picture_menu(kBm, true);
}
void bm_menu() {
    // run_menu's handler gets only the key, so the lambda supplies the record and the flag. It
    // needs no capture because kBm is a namespace-scope constant.
    run_menu(write_bm_menu, [](int key) { act_picture(kBm, key, true); });
}

void write_fme_menu() {
    write_picture_menu(kFme, false);
}
void fme_menu() {
    run_menu(write_fme_menu, [](int key) { act_picture(kFme, key, false); });
}

void write_wax_menu() {
    write_picture_menu(kWax, false);
}
void wax_menu() {
    run_menu(write_wax_menu, [](int key) { act_picture(kWax, key, false); });
}

void write_voc_menu() {
    using namespace bgi;
    draw_menu_box();
    char dir_text[kShownChars + 1];
    std::snprintf(dir_text, sizeof dir_text, "%s", vo_data_dir);
    setcolor(MENU_FORE);
    text_at(8, "      BRELK .VOC MENU");
    draw_menu_copyright();
    text_at(50, " Current .VOC directory is :");
    setcolor(MENU_DIR);
    outtextxy(X0() + 4, Y0() + 65, dir_text);
    setcolor(MENU_FORE);
    text_at(95, " [C].  Change .VOC directory");
    text_at(110, " [I].  Edit BRELK.INI");
    text_at(125, " [P].  Play .VOC");
    text_at(140, " [2].  .VOC -> .WAV");
    draw_menu_footer();
}
void voc_menu() {
    run_menu(write_voc_menu, act_voc);
}

// Only draws the prompt: "BM" gives the title ".BM directory". The caller then reads the input
// with edit_tmpstr, whose field lies below the prompt line.
void prepare_viewer(const char* which) {
    using namespace bgi;
    char title[COMMAND_SIZE];
    char prompt[COMMAND_SIZE];
    std::snprintf(title, sizeof title, "       .%s directory", which);
    std::snprintf(prompt, sizeof prompt, "    Please enter .%s dir", which);
    cleardevice();
    draw_menu_box();
    setcolor(MENU_FORE);
    text_at(8, title);
    text_at(50, prompt);
    text_at(188, "    Press [Esc] to Cancel");
}

void choose_palette() {
    using namespace bgi;
    cleardevice();
    draw_menu_box();
    setcolor(MENU_FORE);
    text_at(8, "      .PAL directory ");
    text_at(50, "    Please enter .PAL dir");
    text_at(188, "    Press [Esc] to Cancel");
    std::snprintf(tmpstr, TMPSTR_SIZE, "%s", pa_data_dir);
    // Directory and file name are set separately: Enter stores the directory at once, while
    // pa_file changes only after a good pick below.
    if (edit_tmpstr() == vk::Enter) std::snprintf(pa_data_dir, DATA_DIR_SIZE, "%s", tmpstr);
    // Esc keeps the directory; its palettes are offered all the same.
    run_command("dir /B %s\\*.pal | sort > temp\\pals.$$$", pal_dir());
    if (pick_from_list("Please pick a .pal", "temp\\pals.$$$") != -1 && picked_name_ok(tmpstr)) {
        // A name too long for pa_file would be cut into another file's name.
        if (std::strlen(tmpstr) < sizeof pa_file)
            std::snprintf(pa_file, sizeof pa_file, "%s", tmpstr);
        else {
            char message[2 * TMPSTR_SIZE];
            std::snprintf(message, sizeof message,
                          "The palette name %s is too long; the palette stays %s.\n", tmpstr,
                          pa_file);
            // pa_file is left untouched here, so the message can name the palette that stays in
            // use.
            refuse(message);
        }
    }
    run_command("del temp\\pals.$$$ > NUL");
    cleardevice();
}

// The name is relative, like the one handle_ini reads, so BRELK's own directory must be current.
// With the default template the command is "edit BRELK.INI".
void edit_ini() {
    gr_shutdown();
    // The editor whatever EDIT_ALLOWED says; changes count from the next start.
    run_command(call_editor, "BRELK.INI");
    gr_startup();
}
