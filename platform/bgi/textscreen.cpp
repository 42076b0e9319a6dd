// The text screen in the window: a pseudo-terminal read into libvterm and
// its cells drawn in the 8 x 16 font; typed keys sent to the terminal.
#include "platform/bgi/textscreen.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/bgi/font.hpp"
#include "platform/bgi/keymap.hpp"
#include "platform/conio/terminal.hpp"

namespace bgi::text {
namespace {

// At 8 x 16 pixels a cell, 80 columns and 25 rows make the 640 x 400 of kWidth and kHeight; render
// draws every cell without a bounds check, so these numbers must change together.
constexpr int kRows = 25, kColumns = 80;

// One terminal at a time. A non-null vt means started: start sets it once the descriptors are in
// place, stop clears it, and the other functions test it before touching the emulator. The screen
// belongs to vt and is freed with it.
struct State {
    int master = -1;
    int slave = -1;
    int saved[3] = {-1, -1, -1};  // the standard streams as they were
    char slave_name[64] = "";
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    bool changed = true;
    bool cursor_visible = true;
};

State g;

// Called by libvterm for the bytes of keys and for its answers to programs' queries, and by
// type_key for plain control bytes. A short write goes on from where it stopped.
void write_master(const char* bytes, std::size_t len, void*) {
    while (len > 0 && g.master >= 0) {
        ssize_t n = ::write(g.master, bytes, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            // EAGAIN: the programs read nothing for a while; the key is lost,
            // as when a PC's keyboard buffer is full.
            return;
        }
        bytes += n;
        len -= static_cast<std::size_t>(n);
    }
}

// The damaged area is ignored: one flag is enough, as render draws all cells again.
int on_damage(VTermRect, void*) {
    g.changed = true;
    return 1;
}
int on_move_cursor(VTermPos, VTermPos, int visible, void*) {
    g.cursor_visible = visible != 0;
    g.changed = true;
    return 1;
}
int on_term_prop(VTermProp prop, VTermValue* value, void*) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
        g.cursor_visible = value->boolean != 0;
        g.changed = true;
    }
    return 1;
}

const VTermScreenCallbacks kCallbacks = {
    .damage = on_damage,
    .moverect = nullptr,
    .movecursor = on_move_cursor,
    .settermprop = on_term_prop,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

// The PC's 16 text colours: blue 1, green 2, red 4 at two thirds, bright 8
// adding a third to each; brown (6) has its green at a third.
std::uint32_t pc_colour(int c) {
    auto level = [&](int bit) {
        unsigned v = (c & bit ? 0xAAu : 0u) + (c & 8 ? 0x55u : 0u);
        return v;
    };
    unsigned r = level(4), gr = level(2), b = level(1);
    // Only the dark colour: 6 becomes AA5500, while 14 keeps the formula's FFFF55.
    if (c == 6) gr = 0x55;
    return 0xFF000000u | (r << 16) | (gr << 8) | b;
}

// A terminal colour as the PC shows it: the 16 ANSI colours by their PC
// numbers, others as the emulator gives them.
std::uint32_t colour(VTermColor c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
        return pc_colour(foreground ? 7 : 0);
    // For example bright red, ANSI 9: the low bits 1 map to 4, bit 8 is kept, and PC colour 12 is
    // FF5555.
    if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) {
        static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI order to PC order
        int i = c.indexed.idx;
        return pc_colour(kPc[i & 7] | (i & 8));
    }
    // Turns c, a local copy, into RGB in place, so that the rgb fields below are valid for palette
    // entries from 16 up as well.
    vterm_screen_convert_color_to_rgb(g.screen, &c);
    return 0xFF000000u | (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) |
           c.rgb.blue;
}

// An empty cell holds 0 and draws as a space; a character outside code page 437 draws as a
// question mark, so a failed lookup never becomes a negative font index.
int glyph_of(std::uint32_t code) {
    if (code == 0) return ' ';
    int c = cp437_from_unicode(code);
    return c < 0 ? '?' : c;
}

}  // namespace

bool start() {
    if (g.vt) return true;
    // The descriptors stay in locals until nothing more can return false, so a failure only has to
    // close them and leaves g and the streams alone.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    const char* name = nullptr;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || !(name = ::ptsname(master)) ||
        std::strlen(name) >= sizeof g.slave_name) {
        ::close(master);
        return false;
    }
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    std::strcpy(g.slave_name, name);
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    ::ioctl(slave, TIOCSWINSZ, &size);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    // The terminal as it was found goes back before the streams move.
    terminal::suspend();
    for (int fd = 0; fd < 3; ++fd) {
        // The originals are kept at 10 or above and close on exec, while the copies dup2 puts on 0
        // to 2 are inherited by child programs. A stream that was closed gives -1 here, and stop
        // then skips it.
        g.saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
        ::dup2(slave, fd);
    }
    g.master = master;
    g.slave = slave;
    ::setenv("TERM", "xterm", 1);
    terminal::resume();

    g.vt = vterm_new(kRows, kColumns);
    vterm_set_utf8(g.vt, 1);
    vterm_output_set_callback(g.vt, write_master, nullptr);
    g.screen = vterm_obtain_screen(g.vt);
    vterm_screen_set_callbacks(g.screen, &kCallbacks, nullptr);
    // A program that draws on the alternate screen (an editor, a pager)
    // gives the primary screen back as it found it when it leaves.
    vterm_screen_enable_altscreen(g.screen, 1);
    // The hard reset clears the screen and sets the emulator's starting state before any input; it
    // may call the callbacks, which are already in place.
    vterm_screen_reset(g.screen, 1);
    g.changed = true;
    return true;
}

bool active() {
    return g.vt != nullptr;
}

void stop() {
    if (!g.vt) return;
    // Buffered output belongs to the text screen: flushed after the streams move back, it would
    // land on the original ones.
    std::fflush(nullptr);
    terminal::suspend();
    for (int fd = 0; fd < 3; ++fd)
        if (g.saved[fd] >= 0) {
            ::dup2(g.saved[fd], fd);
            ::close(g.saved[fd]);
            g.saved[fd] = -1;
        }
    terminal::resume();
    vterm_free(g.vt);
    g.vt = nullptr;
    g.screen = nullptr;
    ::close(g.slave);
    ::close(g.master);
    g.slave = g.master = -1;
    g.slave_name[0] = 0;
}

// The pointer leads into g: stop empties the name it points to.
const char* slave_path() {
    return g.vt ? g.slave_name : nullptr;
}

int master_fd() {
    return g.master;
}

void read_output() {
    if (!g.vt) return;
    char buf[4096];
    // The master is non-blocking, so the loop drains what is there and ends with EAGAIN. A
    // sequence cut at the buffer's end is no trouble: the emulator keeps its parsing state between
    // writes.
    for (;;) {
        ssize_t n = ::read(g.master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        vterm_input_write(g.vt, buf, static_cast<std::size_t>(n));
    }
    vterm_screen_flush_damage(g.screen);
}

void feed(const char* bytes, std::size_t size) {
    if (!g.vt) return;
    vterm_input_write(g.vt, bytes, size);
    vterm_screen_flush_damage(g.screen);
}

bool changed() {
    return g.vt && g.changed;
}

void render(std::uint32_t* pixels, int pitch) {
    if (!g.vt) return;
    // Lowering the flag here is what lets the waits see that the last change has been shown.
    g.changed = false;
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(g.vt), &cursor);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            VTermScreenCell cell{};
            VTermPos pos{row, col};
            vterm_screen_get_cell(g.screen, pos, &cell);
            std::uint32_t fg = colour(cell.fg, true), bg = colour(cell.bg, false);
            // Swapped after the defaults are resolved, so reversed default text is black on light
            // grey.
            if (cell.attrs.reverse) std::swap(fg, bg);
            const auto& glyph = font8x16[glyph_of(cell.chars[0])];
            const bool under_cursor = g.cursor_visible && cursor.row == row && cursor.col == col;
            for (int y = 0; y < 16; ++y) {
                unsigned bits = glyph[y];
                if (cell.attrs.underline && y == 14) bits = 0xFF;
                if (under_cursor && y >= 14) bits = 0xFF;
                std::uint32_t* out =
                    pixels + static_cast<std::size_t>(row * 16 + y) * pitch + col * 8;
                // Bit 7 is the leftmost pixel.
                for (int x = 0; x < 8; ++x) out[x] = (bits >> (7 - x)) & 1 ? fg : bg;
            }
        }
}

void type_key(int ch, int ext) {
    if (!g.vt) return;
    // A character code wins; ext counts only when ch is 0.
    if (ch != 0) {
        // These go by key name because the emulator picks the bytes: Backspace, for one, is sent
        // as 127, not 8.
        switch (ch) {
            case 13:
                vterm_keyboard_key(g.vt, VTERM_KEY_ENTER, VTERM_MOD_NONE);
                return;
            case 27:
                vterm_keyboard_key(g.vt, VTERM_KEY_ESCAPE, VTERM_MOD_NONE);
                return;
            case 9:
                vterm_keyboard_key(g.vt, VTERM_KEY_TAB, VTERM_MOD_NONE);
                return;
            case 8:
                vterm_keyboard_key(g.vt, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
                return;
            default:
                break;
        }
        // Sent as it is, so that the terminal's line discipline can act on it: 3 (Ctrl+C) raises
        // SIGINT when signals are enabled there.
        if (ch < 32) {
            char byte = static_cast<char>(ch);  // Ctrl+letter
            write_master(&byte, 1, nullptr);
            return;
        }
        // Leaves as UTF-8: code 130 is U+00E9 and is sent as the two bytes C3 A9.
        vterm_keyboard_unichar(g.vt, static_cast<std::uint32_t>(cp437_unicode_value(ch)),
                               VTERM_MOD_NONE);
        return;
    }
    VTermKey key = VTERM_KEY_NONE;
    // The emulator chooses the sequence, since an arrow's depends on the cursor key mode the
    // program has set.
    switch (ext) {
        case 72:
            key = VTERM_KEY_UP;
            break;
        case 80:
            key = VTERM_KEY_DOWN;
            break;
        case 75:
            key = VTERM_KEY_LEFT;
            break;
        case 77:
            key = VTERM_KEY_RIGHT;
            break;
        case 71:
            key = VTERM_KEY_HOME;
            break;
        case 79:
            key = VTERM_KEY_END;
            break;
        case 73:
            key = VTERM_KEY_PAGEUP;
            break;
        case 81:
            key = VTERM_KEY_PAGEDOWN;
            break;
        case 82:
            key = VTERM_KEY_INS;
            break;
        case 83:
            key = VTERM_KEY_DEL;
            break;
        case 133:
            key = static_cast<VTermKey>(VTERM_KEY_FUNCTION(11));
            break;
        case 134:
            key = static_cast<VTermKey>(VTERM_KEY_FUNCTION(12));
            break;
        default:
            // F1 to F10 are consecutive: 63 - 58 gives F5. F11 and F12 lie apart, hence their own
            // cases.
            if (ext >= 59 && ext <= 68) key = static_cast<VTermKey>(VTERM_KEY_FUNCTION(ext - 58));
            break;
    }
    // An extended code with no counterpart here sends nothing.
    if (key != VTERM_KEY_NONE) vterm_keyboard_key(g.vt, key, VTERM_MOD_NONE);
}

// Takes Unicode directly, so characters outside code page 437 reach the programs too. Control
// codes are refused; they come through type_key.
void type_char(unsigned long code) {
    if (g.vt && code >= 32)
        vterm_keyboard_unichar(g.vt, static_cast<std::uint32_t>(code), VTERM_MOD_NONE);
}

}  // namespace bgi::text
