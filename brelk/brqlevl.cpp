// The Levels menu: the current level chosen, its files opened, its palette
// shown, and test runs of it in the game.
#include "brelk/brqlevl.hpp"

#include <cctype>
#include <cstdio>

#include "brelk/brqgob.hpp"
#include "brelk/brqpal.hpp"
#include "brelk/command.hpp"
#include "brelk/frame.hpp"
#include "platform/bgi/bgi.hpp"
#include "platform/conio/conio.hpp"
#include "toolkit/toolkit.hpp"

namespace {

// The staging directory of a packed test.
constexpr const char* kTestDir = "brqtest";

// Opens a level file in the editor when `gate` allows editing, else in the
// pager.
void open_level_file(const char* file, int gate) {
    gr_shutdown();
    run_command(gate ? call_editor : call_pager, file);
    gr_startup();
}

// The ten copies of a test, each into `target`: the level's files, the
// level list, the messages, the 3D objects and every resource, then the
// user's additions in brqplus.
void copy_level_files(const char* target) {
    run_command("copy dark\\%s.* %s", level_name, target);
    run_command("copy dark\\jedi.lvl %s", target);
    run_command("copy dark\\text.msg %s", target);
    run_command("copy dark\\*.3do %s", target);
    run_command("copy textures\\*.bm %s", target);
    run_command("copy sprites\\*.fme %s", target);
    run_command("copy sprites\\*.wax %s", target);
    run_command("copy sounds\\*.voc %s", target);
    run_command("copy sounds\\*.gmd %s", target);
    run_command("copy brqplus\\*.* %s", target);
}

void test_level() {
    gr_shutdown();
    if (TEST_AS_GOB == 1) {
        char df_test_dir[COMMAND_SIZE];
        std::snprintf(df_test_dir, sizeof df_test_dir, "%s", kTestDir);
        run_command("del brqtest\\*.*");
        copy_level_files(df_test_dir);
        run_command("BUNDLER BRQTEST testlevl.gob");
        run_command("copy testlevl.gob %s", df_inst_dir);
        run_command("del brqtest\\*.*");
        run_command("del testlevl.gob");
    } else {
        copy_level_files(df_inst_dir);
    }
    conio::clrscr();
    Beep(100, 20);
    enter_install_dir();
    run_command(TEST_AS_GOB == 1 ? "dark -utestlevl.gob" : "dark");
    gr_startup();
}

// Carries out the menu's action for key `key`.
void act(int key) {
    switch (menu_letter(key)) {
        case 'C':
            choose_level(0);
            return;
        default:
            break;
    }
    if (!level_selected) return;
    switch (menu_letter(key)) {
        case 'I':
            open_level_file(fname_inf, EDIT_ALLOWED);
            break;
        case 'G':
            open_level_file(fname_gol, EDIT_ALLOWED);
            break;
        case 'L':
            open_level_file(fname_lev, EDIT_LEV_ALLOWED);
            break;
        case 'O':
            open_level_file(fname_o, EDIT_ALLOWED);
            break;
        case 'M':
            gr_shutdown();
            run_command("geoedit %s", fname_lev);
            gr_startup();
            break;
        case 'P':
            set_mode_pal();
            break;
        case 'T':
            test_level();
            break;
        default:
            break;
    }
}

}  // namespace

void write_lvl_menu() {
    using namespace bgi;
    draw_menu_box();
    setcolor(MENU_FORE);
    text_at(8, "     BRELK Levels MENU");
    draw_menu_copyright();
    if (level_selected) {
        char line[COMMAND_SIZE];
        std::snprintf(line, sizeof line, " [C].  Change from %s", level_name);
        text_at(50, line);
    } else {
        text_at(50, " [C].  CHOOSE LEVEL !!");
        // The entries that need a level are drawn in the box's own colour.
        setcolor(MENU_BACK);
    }
    text_at(65, " [I].  Edit .INF");
    text_at(80, " [G].  Edit .GOL");
    text_at(95, " [L].  Edit .LEV (Txt)");
    text_at(110, " [M].  Edit .LEV (Map)");
    text_at(125, " [O].  Edit .O");
    text_at(140, " [P].  View Palette");
    text_at(155, " [T].  Test Level");
    setcolor(MENU_FORE);
    draw_menu_footer();
}

void lvl_menu() {
    run_menu(write_lvl_menu, act);
}
