// Test helper: a small text-console program.
//   conioprobe      draws a frame, hides the cursor, prints "ready", waits for
//                   one virtual key, prints it and ends with exit code 0
//   conioprobe -t   the same with the terminal put into raw mode first, as a
//                   program reading keys from it has it
//   conioprobe -p   writes some text with code page 437 characters and ends
//   conioprobe -s   raw mode, then the terminal given back as for another
//                   program ("suspended", until a line is typed), then taken
//                   again ("resumed"); ends after one virtual key
#include <cstdio>
#include <cstring>

#include "platform/conio/conio.hpp"
#include "platform/conio/terminal.hpp"
#include "toolkit/keys.hpp"
#include "toolkit/textbox.hpp"

int main(int argc, char** argv) {
    bool raw = argc > 1 && std::strcmp(argv[1], "-t") == 0;
    if (argc > 1 && std::strcmp(argv[1], "-p") == 0) {
        conio::textattr(0x1E);
        conio::gotoxy(10, 5);
        conio::cputs("Box \xC9\xCD\xBB \x82t\xE9\r\n");
        conio::cprintf("%d%% done\r\n", 42);
        conio::cputs("\a\bend\n");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "-s") == 0) {
        terminal::enter_raw_input();
        terminal::suspend();
        std::printf("suspended\n");
        std::fflush(stdout);
        char line[80];
        if (!std::fgets(line, sizeof line, stdin)) return 1;
        terminal::resume();
        std::printf("resumed\n");
        std::fflush(stdout);
        std::printf("key %d\n", getVK());
        return 0;
    }
    if (raw) terminal::enter_raw_input();
    conio::textattr(0x1E);
    conio::clrscr();
    DrawBorder(1, 1, 10, 3, 1);
    HideCursor();
    conio::gotoxy(1, 5);
    conio::cputs("ready\r\n");
    int key = getVK();
    conio::cprintf("key %d\r\n", key);
    return 0;
}
