// The main menu: the entries that lead to the sub-menus, the OS shell and
// the launch of the game.
#include "brelk/brelk.hpp"

#include "brelk/brqgob.hpp"
#include "brelk/brqlevl.hpp"
#include "brelk/brqtext.hpp"
#include "brelk/brqview.hpp"
#include "brelk/command.hpp"
#include "brelk/frame.hpp"
#include "platform/bgi/bgi.hpp"
#include "platform/conio/conio.hpp"
#include "toolkit/toolkit.hpp"

namespace {

// Runs the game in its installation directory.
void launch_game() {
    gr_shutdown();
    conio::clrscr();
    Beep(100, 20);
    enter_install_dir();
    run_command("dark");
    gr_startup();
}

}  // namespace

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
    place_menu_text();
    menu_loop(write_top_menu, act_top);
    gr_shutdown();
}
