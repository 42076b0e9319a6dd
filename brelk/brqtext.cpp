// The Special Text Files menu: the level list and the message file opened
// in the editor or the pager.
#include "brelk/brqtext.hpp"

#include <cctype>

#include "brelk/command.hpp"
#include "brelk/frame.hpp"
#include "platform/bgi/bgi.hpp"
#include "toolkit/toolkit.hpp"

namespace {

// The file is handed over as it is, extracted or not.
void open_text_file(const char* file) {
    gr_shutdown();
    run_command(EDIT_ALLOWED ? call_editor : call_pager, file);
    gr_startup();
}

}  // namespace

void write_text_menu() {
    using namespace bgi;
    draw_menu_box();
    setcolor(MENU_FORE);
    text_at(8, "      BRELK Text MENU");
    draw_menu_copyright();
    text_at(50, " [J].  Edit JEDI.LVL");
    text_at(65, " [T].  Edit TEXT.MSG");
    draw_menu_footer();
}

namespace {

void act_text(int key) {
    switch (menu_letter(key)) {
        case 'J':
            open_text_file("dark\\jedi.lvl");
            break;
        case 'T':
            open_text_file("dark\\text.msg");
            break;
        default:
            break;
    }
}

}  // namespace

void text_menu() {
    run_menu(write_text_menu, act_text);
}
