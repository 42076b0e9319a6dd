// Lines, frames and the message box on the text console.
#include "toolkit/textbox.hpp"

#include <algorithm>
#include <cstring>

#include "platform/conio/conio.hpp"
#include "toolkit/keys.hpp"
#include "toolkit/mouse.hpp"

namespace {

// Keeps the console from scrolling while a line is written, so that the
// bottom-right cell can be drawn.
class NoScroll {
  public:
    NoScroll() : saved_(conio::_wscroll) { conio::_wscroll = 0; }
    ~NoScroll() { conio::_wscroll = saved_; }
    NoScroll(const NoScroll&) = delete;
    NoScroll& operator=(const NoScroll&) = delete;

  private:
    int saved_;
};

char horizontal_char(int ltype) {
    switch (ltype) {
        case 1:
            return '\xCD';
        case 2:
            return '\xDB';
        default:
            return '\xC4';
    }
}

char vertical_char(int ltype) {
    switch (ltype) {
        case 1:
            return '\xBA';
        case 2:
            return '\xDB';
        default:
            return '\xB3';
    }
}

// Copies text cut to 76 characters into a 78-byte buffer.
void copy_cut(char (&dest)[78], const char* text) {
    std::size_t n = text ? strnlen(text, 76) : 0;
    if (n) std::memcpy(dest, text, n);
    dest[n] = 0;
}

}  // namespace

void DrawLine(int left, int top, int len, int ltype, int hv) {
    NoScroll no_scroll;
    if (hv == 0) {
        char buffer[160];
        int n = std::clamp(len, 0, 159);  // the buffer's capacity
        std::memset(buffer, horizontal_char(ltype), static_cast<std::size_t>(n));
        buffer[n] = 0;
        conio::gotoxy(left, top);
        conio::cputs(buffer);
        return;
    }
    const char one[2] = {vertical_char(ltype), 0};
    for (int i = 0; i < len; ++i) {
        conio::gotoxy(left, top + i);
        conio::cputs(one);
    }
}

void DrawBorder(int left, int top, int right, int bottom, int ltype) {
    NoScroll no_scroll;
    int across = 0, down = 0;  // line kinds of the horizontal and vertical sides
    const char* corners = "\xDA\xBF\xC0\xD9";
    switch (ltype) {
        case 1:
            across = down = 1;
            corners = "\xC9\xBB\xC8\xBC";
            break;
        case 8:
            across = 1;
            corners = "\xD5\xB8\xD4\xBE";
            break;
        case 9:
            down = 1;
            corners = "\xD6\xB7\xD3\xBD";
            break;
        default:
            break;
    }
    DrawLine(left, top, right - left + 1, across, 0);
    DrawLine(left, bottom, right - left + 1, across, 0);
    DrawLine(left, top, bottom - top + 1, down, 1);
    DrawLine(right, top, bottom - top + 1, down, 1);
    const int xs[4] = {left, right, left, right};
    const int ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i) {
        const char one[2] = {corners[i], 0};
        conio::gotoxy(xs[i], ys[i]);
        conio::cputs(one);
    }
}

int MessageBox(const char* Title, const char* Message, int /*Type*/, int Text, int Border) {
    char title[78], message[78];
    copy_cut(title, Title);
    copy_cut(message, Message);
    int title_len = static_cast<int>(std::strlen(title));
    int len = std::max(title_len, static_cast<int>(std::strlen(message))) + 3;
    if (len < 13) len = 13;

    conio::text_info t_info;
    conio::gettextinfo(&t_info);
    int Left = (t_info.winright - t_info.winleft - len) / 2;
    int Top = (t_info.winbottom - t_info.wintop - 4) / 2;
    // A box of 75 or 76 characters would start in column 0: start it in the
    // window's first column instead, so that all of it is on the screen.
    Left = std::max(Left, static_cast<int>(t_info.winleft));
    Top = std::max(Top, static_cast<int>(t_info.wintop));
    int Right = Left + len;
    int Bottom = Top + 4;

    HideMousePointer();
    char buffer[8192];  // the saved cells, two bytes each
    int saved = conio::gettext(Left, Top, Right, Bottom, buffer);

    conio::textattr(Border);
    DrawBorder(Left, Top, Right, Bottom, 1);
    conio::gotoxy(Left + (Right - Left - title_len) / 2, Top);
    conio::cprintf(" %s ", title);

    conio::textattr(Text);
    for (int x = Left + 1; x <= Right - 1; ++x)
        for (int y = Top + 1; y <= Bottom - 1; ++y) {
            conio::gotoxy(x, y);
            conio::cputs(" ");
        }
    conio::gotoxy(Left + 2, Top + 1);
    conio::cputs(message);
    ShowMousePointer();

    getVK();

    if (saved) conio::puttext(Left, Top, Right, Bottom, buffer);
    return 0;
}
