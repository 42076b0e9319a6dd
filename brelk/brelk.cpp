// The menu frame every menu draws, the start and end of graphics, the OS
// shell, and the main menu with the launch of the game.
#include "brelk/brelk.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "brelk/brqgob.hpp"
#include "brelk/brqlevl.hpp"
#include "brelk/brqtext.hpp"
#include "brelk/brqview.hpp"
#include "brelk/command.hpp"
#include "platform/bgi/bgi.hpp"
#include "platform/conio/conio.hpp"
#include "platform/dos/names.hpp"
#include "platform/dos/system.hpp"
#include "platform/exit/exit.hpp"
#include "toolkit/toolkit.hpp"

// Runs the menus as nested draw-and-act loops over one graphics session. A loop draws its screen,
// stores a key in ccc and hands it to an action, which may open a further menu or start an outside
// program. Outside programs need the text screen, so graphics are closed before them and started
// again after them. The text origin must be set after graphics start, because it is derived from
// the screen size.
int OUT_X, OUT_Y;
int ccc;
char tmpstr[TMPSTR_SIZE];
int errorcode = -1;
int gdriver, gmode;

char level_name[LEVEL_NAME_SIZE];
char fname_lev[FNAME_SIZE];
char fname_pal[FNAME_SIZE];
char fname_inf[FNAME_SIZE];
char fname_gol[FNAME_SIZE];
char fname_o[FNAME_SIZE];
int level_selected;

namespace {

constexpr int kBoxW = 318, kBoxH = 198;

// Centres the box with integer division: a largest x of 639 gives (639 - 318) / 2 = 160, and 319
// gives 0.
int box_left() {
    return (bgi::getmaxx() - kBoxW) / 2;
}
int box_top() {
    return (bgi::getmaxy() - kBoxH) / 2;
}

// Makes BRELK's own drive and directory current. A host-path directory has
// no drive, and then only the cd is run.
void back_to_golden_path() {
    if (golden_path_drive[0]) run_command("%s", golden_path_drive);
    run_command("cd %s", golden_path);
}

// An empty path fails on its terminator, so path[1] is not read. The cast keeps negative char
// values out of isalpha, where they are undefined.
bool has_drive_letter(const char* path) {
    return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Runs the game in its installation directory. A directory with a drive
// letter selects that drive first; a host path is entered as a whole.
void launch_game() {
    gr_shutdown();
    conio::clrscr();
    Beep(100, 20);
    if (has_drive_letter(df_inst_dir)) {
        // The precision keeps two characters: "C:\DARK" gives "C:" here and "\DARK" for the cd
        // below.
        run_command("%-2.2s", df_inst_dir);
        run_command("cd %s", df_inst_dir + 2);
    } else {
        run_command("cd %s", df_inst_dir);
    }
    run_command("dark");
    // Also makes BRELK's own directory current again after the changes above.
    gr_startup();
}

}  // namespace

void copy_text(char* dst, int size, const char* src) {
    if (size <= 0) return;
    // Reads at most size - 1 characters of src: with size 9, a 10-character text is cut to 8 plus
    // the terminator. The buffers must not overlap.
    std::size_t n = strnlen(src, static_cast<std::size_t>(size - 1));
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

void text_at(int dy, const char* text) {
    bgi::outtextxy(OUT_X, OUT_Y + dy, text);
}

int menu_letter(int key) {
    // The range check keeps toupper within its domain; 'f' gives 'F', while 0 and codes from 256
    // up give 0.
    return key > 0 && key < 256 ? std::toupper(key) : 0;
}

void menu_loop(void (*draw)(), void (*act)(int key)) {
    ccc = 0;
    draw();
    for (;;) {
        // Every menu offers the OS shell under Z.
        if (menu_letter(ccc) == 'Z')
            shell_to_DOS();
        else
            act(ccc);
        draw();
        // Overwrites whatever a nested loop left in ccc, so the Esc that closed a sub-menu doesn't
        // close this one too.
        ccc = getVK();
        if (ccc == vk::Esc) return;
    }
}

void run_menu(void (*draw)(), void (*act)(int key)) {
    bgi::cleardevice();
    menu_loop(draw, act);
}

void report_and_wait(const char* message) {
    gr_shutdown();
    std::fputs(message, stdout);
    // The message has no newline of its own to push it out, so it is flushed before the wait.
    std::fflush(stdout);
    getVK();
    gr_startup();
}

int pick_from_list(const char* title, const char* list_file) {
    return listpick(318, 198, title, list_file, tmpstr, TMPSTR_SIZE, PICK_FORE, PICK_BACK,
                    PICK_BORDER, PICK_HILITE);
}

bool picked_name_ok(const char* name) {
    if (dos::is_safe_name(name)) return true;
    std::fprintf(stderr, "The name \"%s\" is no plain file name; nothing is run for it.\n",
                 dos::escaped(name).c_str());
    return false;
}

void gr_startup() {
    back_to_golden_path();
    gdriver = bgi::installuserdriver(BGIdriver, nullptr);
    // Set again at each start, because initgraph takes both variables by address and may change
    // them.
    gmode = BGImode;
    bgi::initgraph(&gdriver, &gmode, "");
    // Kept in a variable because graphresult resets the error once it is read.
    errorcode = bgi::graphresult();
    if (errorcode != 0) {
        std::printf("\n\n\n\nGraphic Error : %d \n%s\n", errorcode, bgi::grapherrormsg(errorcode));
        platform::clean_exit(40);
    }
    bgi::cleardevice();
}

void gr_shutdown() {
    bgi::closegraph();
    bgi::restorecrtmode();
}

void shell_to_DOS() {
    gr_shutdown();
    conio::clrscr();
    Beep(100, 20);
    std::printf("\n\n\nType 'exit' to return to BRELK.\n\n");
    // Puts the hint on screen before the shell writes its own output.
    std::fflush(stdout);
    run_command("%s", dos::comspec());
    gr_startup();
}

void draw_menu_box() {
    int l = box_left(), t = box_top();
    bgi::setcolor(MENU_BORDER);
    bgi::rectangle(l, t, l + kBoxW, t + kBoxH);
    bgi::setfillstyle(bgi::SOLID_FILL, MENU_BACK);
    // The fill spreads from inside the box until it meets the border colour. The divider at t + 30
    // has that colour too, so it must be drawn afterwards, or only the title strip would be
    // filled.
    bgi::floodfill(l + 10, t + 10, MENU_BORDER);
    bgi::moveto(l, t + 30);
    bgi::lineto(l + kBoxW, t + 30);
}

void draw_menu_copyright() {
    text_at(20, "  BRELK for Linux");
}

void draw_menu_footer() {
    text_at(173, " [Z].  OS Shell");
    text_at(188, "[Esc]  Return to Main MENU");
}

void write_top_menu() {
    draw_menu_box();
    bgi::setcolor(MENU_FORE);
    text_at(8, " BRELK Main MENU v 2.14.00");
    draw_menu_copyright();
    text_at(50, " [F].  Full   .GOB Extract");
    text_at(65, " [G].  Single .GOB Extract");
    text_at(80, " [L].  Levels  Menu");
    text_at(95, " [T].  Special Text Files");
    text_at(110, " [V].  Viewers Menu");
    text_at(140, " [X].  Launch DF");
    text_at(173, " [Z].  OS Shell");
    text_at(188, "[Esc]  Exit BRELK");
}

namespace {

// The main menu's keys; a sub-menu leaves its screen to be cleared.
void act_top(int key) {
    void (*sub_menu)() = nullptr;
    switch (menu_letter(key)) {
        case 'F':
            sub_menu = full_gob_menu;
            break;
        case 'G':
            sub_menu = gob_menu;
            break;
        case 'L':
            sub_menu = lvl_menu;
            break;
        case 'T':
            sub_menu = text_menu;
            break;
        case 'V':
            sub_menu = view_menu;
            break;
        case 'X':
            launch_game();
            // Skips the clearing below, since gr_startup has already cleared the screen.
            return;
        default:
            return;
    }
    sub_menu();
    bgi::cleardevice();
}

}  // namespace

void top_menu() {
    gr_startup();
    OUT_X = (bgi::getmaxx() - kBoxW) / 2 + 48;
    OUT_Y = (bgi::getmaxy() - kBoxH) / 2;
    menu_loop(write_top_menu, act_top);
    gr_shutdown();
}
