// The menu frame every menu draws, the start and end of graphics, the OS
// shell, messages on the text screen and the moves between directories.
#include "brelk/frame.hpp"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brelk/command.hpp"
#include "platform/bgi/bgi.hpp"
#include "platform/conio/conio.hpp"
#include "platform/dos/names.hpp"
#include "platform/dos/system.hpp"
#include "platform/exit/exit.hpp"
#include "toolkit/toolkit.hpp"

int OUT_X, OUT_Y;
int ccc;
char tmpstr[TMPSTR_SIZE];
int errorcode = -1;
int gdriver, gmode;

namespace {

constexpr int kBoxW = 318, kBoxH = 198;

// Between gr_shutdown and gr_startup the programs BRELK runs show on the
// text screen; a failure among them keeps it there until a key.
bool g_text_run = false;
bool g_failed = false;
std::string g_said;  // what went to standard error for the failure

int box_left() {
    return (bgi::getmaxx() - kBoxW) / 2;
}
int box_top() {
    return (bgi::getmaxy() - kBoxH) / 2;
}

}  // namespace

namespace {

// What start-up said, for the window of BRELK_STARTUP_WINDOW.
constexpr std::size_t kMaxStartUpSaid = 4096;
std::string g_start_up_said;

}  // namespace

void say(const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    std::fputs(line.c_str(), stdout);
    g_start_up_said.append(line, 0,
                           kMaxStartUpSaid - std::min(kMaxStartUpSaid, g_start_up_said.size()));
}

void end_start_up(int code) {
    std::fflush(stdout);
    const char* window = std::getenv("BRELK_STARTUP_WINDOW");
    if (window && std::strcmp(window, "1") == 0)
        bgi::show_message_and_end(g_start_up_said.c_str(), code);
    platform::clean_exit(code);
}

void back_to_golden_path() {
    if (golden_path_drive[0]) run_command("%s", golden_path_drive);
    run_command("cd %s", golden_path);
}

void enter_install_dir() {
    bool has_drive =
        std::isalpha(static_cast<unsigned char>(df_inst_dir[0])) && df_inst_dir[1] == ':';
    if (has_drive) {
        run_command("%-2.2s", df_inst_dir);
        run_command("cd %s", df_inst_dir + 2);
    } else {
        run_command("cd %s", df_inst_dir);
    }
}

void place_menu_text() {
    OUT_X = box_left() + 48;
    OUT_Y = box_top();
}

void copy_text(char* dst, int size, const char* src) {
    if (size <= 0) return;
    std::size_t n = strnlen(src, static_cast<std::size_t>(size - 1));
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

void text_at(int dy, const char* text) {
    bgi::outtextxy(OUT_X, OUT_Y + dy, text);
}

int menu_letter(int key) {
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
    std::fflush(stdout);
    getVK();
    gr_startup();
}

int pick_from_list(const char* title, const char* list_file) {
    return listpick(kBoxW, kBoxH, title, list_file, tmpstr, TMPSTR_SIZE, PICK_FORE, PICK_BACK,
                    PICK_BORDER, PICK_HILITE);
}

void note_failed_command(const std::string& said) {
    if (!g_text_run) return;
    g_failed = true;
    if (!said.empty()) g_said = said;
}

void refuse(const char* message) {
    const bool from_graphics = !g_text_run && bgi::graphics_on();
    if (from_graphics) gr_shutdown();
    std::fputs(message, stdout);
    std::fflush(stdout);
    g_failed = g_text_run;
    if (from_graphics) gr_startup();
}

namespace {

void refuse_line(const std::string& why) {
    refuse((why + "\n").c_str());
}

// A command's failure shows as the frame's own.
const CommandFailures kFailures = {note_failed_command, refuse_line};

}  // namespace

bool picked_name_ok(const char* name) {
    if (dos::is_safe_name(name)) return true;
    std::string message =
        "The name \"" + dos::escaped(name) + "\" is no plain file name; nothing is run for it.\n";
    refuse(message.c_str());
    return false;
}

void gr_startup() {
    if (g_text_run && g_failed) {
        // The failure stays on the text screen, under what the program wrote;
        // where standard error goes elsewhere (a log), its line comes along.
        std::fflush(stdout);
        if (!g_said.empty() && !dos::errors_join_output()) std::printf("%s\n", g_said.c_str());
        std::fputs("\nPress a key to return to BRELK\n", stdout);
        std::fflush(stdout);
        getVK();
    }
    g_text_run = g_failed = false;
    g_said.clear();
    on_command_failures(&kFailures);
    back_to_golden_path();
    gdriver = bgi::installuserdriver(BGIdriver, nullptr);
    gmode = BGImode;
    bgi::initgraph(&gdriver, &gmode, "");
    errorcode = bgi::graphresult();
    if (errorcode != 0) {
        say("\n\n\n\nGraphic Error : %d \n%s\n", errorcode, bgi::grapherrormsg(errorcode));
        end_start_up(40);
    }
    bgi::cleardevice();
}

void gr_shutdown() {
    bgi::closegraph();
    bgi::restorecrtmode();
    // The text mode starts cleared, as a PC's mode change leaves it: no
    // program sees what an earlier one left.
    conio::clrscr();
    g_text_run = true;
    g_failed = false;
    g_said.clear();
}

void shell_to_DOS() {
    gr_shutdown();
    Beep(100, 20);
    std::printf("\n\n\nType 'exit' to return to BRELK.\n\n");
    std::fflush(stdout);
    // The shell's status is that of the user's last command: only a shell
    // that was refused, not found or not started keeps its message up.
    if (run_command("%s", dos::comspec()) != -1 && !dos::last_outcome().not_run) g_failed = false;
    gr_startup();
}

void draw_menu_box() {
    int l = box_left(), t = box_top();
    bgi::setcolor(MENU_BORDER);
    bgi::rectangle(l, t, l + kBoxW, t + kBoxH);
    bgi::setfillstyle(bgi::SOLID_FILL, MENU_BACK);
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
