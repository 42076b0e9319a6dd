// The one-line string editor on the graphics screen: a field of 8 x 8 cells
// that scrolls sideways, a block cursor drawn with exclusive-or, and an
// editing mode that always inserts.
#include "toolkit/stredit.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/bgi/bgi.hpp"
#include "toolkit/keys.hpp"

namespace {

constexpr int kMaxText = 127;  // restorestr and wrkstr hold 128 bytes

// Copies at most cap characters of src into dst (cap + 1 bytes), terminated.
void copy_text(char* dst, const char* src, int cap) {
    std::size_t n = std::min<std::size_t>(std::strlen(src), static_cast<std::size_t>(cap));
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

void SE_erase_all(int x, int y, int maxlen, int col_back) {
    if (maxlen <= 0) return;
    // Only the part of the field on the screen can change.
    long long x_end = std::min<long long>(x + 8LL * maxlen - 1, bgi::getmaxx());
    for (long long px = std::max(x, 0); px <= x_end; ++px)
        for (int py = y; py <= y + 7; ++py) bgi::putpixel(static_cast<int>(px), py, col_back);
}

void SE_show_string(int x, int y, const char* editstr, int pos, int maxdisplay, int col_fore) {
    if (maxdisplay < 0) return;
    std::size_t len = std::strlen(editstr);
    std::size_t first = pos <= maxdisplay ? 0 : static_cast<std::size_t>(pos - maxdisplay);
    std::string shown;
    if (first < len)
        shown.assign(editstr + first, std::min<std::size_t>(len - first, maxdisplay + 1));
    int old = bgi::getcolor();
    bgi::setcolor(col_fore);
    bgi::outtextxy(x, y, shown.c_str());
    bgi::setcolor(old);
}

void SE_show_cursor(int x, int y, int pos, int maxdisplay, int col_curs) {
    if (maxdisplay < 0) return;
    int cell = pos < maxdisplay ? pos : maxdisplay;
    int left = x + 8 * cell;
    int old = bgi::getcolor();
    bgi::setcolor(col_curs);
    bgi::setwritemode(bgi::XOR_PUT);
    for (int i = 0; i < 8; ++i) {
        bgi::moveto(left, y + i);
        bgi::lineto(left + 7, y + i);
    }
    bgi::setwritemode(bgi::COPY_PUT);
    bgi::setcolor(old);
}

int stredit(int x, int y, char* editstr, int maxlen, int maxdisplay, int col_fore, int col_back,
            int col_curs) {
    char restorestr[kMaxText + 1];
    char wrkstr[kMaxText + 1];
    char bidon[2] = {0, 0};
    if (maxlen > kMaxText) maxlen = kMaxText;
    // The text is at most 127 characters: a longer one is cut there.
    if (std::strlen(editstr) > kMaxText) editstr[kMaxText] = '\0';
    copy_text(restorestr, editstr, kMaxText);
    int len = static_cast<int>(std::strlen(editstr));
    int pos = len;

    SE_erase_all(x, y, maxdisplay, col_back);
    bgi::setcolor(col_fore);
    bgi::outtextxy(x, y, editstr);

    for (;;) {
        SE_show_cursor(x, y, pos, maxdisplay - 1, col_curs);
        int ccc = getVK();
        if (ccc == vk::Esc || ccc == vk::Enter) return ccc;
        SE_show_cursor(x, y, pos, maxdisplay - 1, col_curs);
        SE_erase_all(x, y, maxdisplay, col_back);
        switch (ccc) {
            case vk::Left:
                if (pos > 0) --pos;
                break;
            case vk::Right:
                if (pos < len) ++pos;
                break;
            case vk::Home:
                pos = 0;
                break;
            case vk::End:
                pos = len;
                break;
            case vk::Backspace:
                if (pos > 0) {
                    std::memcpy(wrkstr, editstr, static_cast<std::size_t>(pos - 1));
                    copy_text(wrkstr + pos - 1, editstr + pos, kMaxText - (pos - 1));
                    copy_text(editstr, wrkstr, kMaxText);
                    --len;
                    --pos;
                } else {
                    Bip();
                }
                break;
            case vk::Del:
                if (pos < len) {
                    std::memcpy(wrkstr, editstr, static_cast<std::size_t>(pos));
                    copy_text(wrkstr + pos, editstr + pos + 1, kMaxText - pos);
                    copy_text(editstr, wrkstr, kMaxText);
                    --len;
                } else {
                    Bip();
                }
                break;
            case vk::CtrlY:
                editstr[0] = '\0';
                pos = len = 0;
                break;
            case vk::CtrlR:
                // restorestr is as long as the text the caller passed in, which
                // the caller's buffer held.
                std::strcpy(editstr, restorestr);
                pos = len = static_cast<int>(std::strlen(editstr));
                break;
            default:
                // 0 (a key without a code) would end the text: it changes nothing.
                if (ccc > 0 && ccc < 1000 && len < maxlen) {
                    bidon[0] = static_cast<char>(ccc);
                    std::memcpy(wrkstr, editstr, static_cast<std::size_t>(pos));
                    wrkstr[pos] = bidon[0];
                    copy_text(wrkstr + pos + 1, editstr + pos, kMaxText - pos - 1);
                    copy_text(editstr, wrkstr, kMaxText);
                    ++len;
                    ++pos;
                } else {
                    Bip();
                }
                break;
        }
        SE_show_string(x, y, editstr, pos, maxdisplay - 1, col_fore);
    }
}
