// BRELK: the menu front end. Start-up in order: run lock, own directory,
// command line, settings, archive locations; then the main menu.
#include "brelk/brelk.hpp"
#include "brelk/brqinit.hpp"
#include "brelk/frame.hpp"
#include "companions/archive_tools.hpp"
#include "platform/bgi/bgi.hpp"
#include "platform/dos/command_exec.hpp"

int main(int argc, char** argv) {
    // The shell, the editor and every message show in BRELK's window.
    bgi::text_screen_in_window();
    // The extraction's archive programs run inside BRELK: their work on most
    // archives costs less than starting them.
    dos::cmd::run_in_process("arclist", companions::arclist_main);
    dos::cmd::run_in_process("pullfile", companions::pullfile_main);
    if (!create_lock()) {
        say("%s\n Please quit the shell.\n\n", "BRELK is already RUNNING!");
        say("[if you're getting this erroneously, delete the file brelk.run]\n\n");
        end_start_up(50);
    }
    find_golden_path(argc > 0 && argv[0] ? argv[0] : "brelk");
    arg_count = argc;
    chk_cmdline();
    handle_ini();
    handle_dos_emulator();
    handle_locations();
    top_menu();
    remove_lock();
    return 0;
}
