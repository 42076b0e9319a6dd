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

constexpr int kMaxText = 127;  // the longest text the editor holds

// One key applied to the text and the cursor position: moves, deletions,
// Ctrl+Y (clear), Ctrl+R (the text as it came) and characters, which are
// inserted while the text is shorter than maxlen. False when the key can do
// nothing there, for a beep.
bool edit(std::string& text, int& pos, int key, int maxlen, const std::string& original) {
    const int len = static_cast<int>(text.size());
    switch (key) {
        case vk::Left:
            if (pos > 0) --pos;
            return true;
        case vk::Right:
            if (pos < len) ++pos;
            return true;
        case vk::Home:
            pos = 0;
            return true;
        case vk::End:
            pos = len;
            return true;
        case vk::Backspace:
            if (pos == 0) return false;
            text.erase(static_cast<std::size_t>(--pos), 1);
            return true;
        case vk::Del:
            if (pos >= len) return false;
            text.erase(static_cast<std::size_t>(pos), 1);
            return true;
        case vk::CtrlY:
            text.clear();
            pos = 0;
            return true;
        case vk::CtrlR:
            text = original;
            pos = static_cast<int>(text.size());
            return true;
        default:
            // 0 (a key without a code) would end the text: it changes nothing.
            if (key <= 0 || key >= 1000 || len >= maxlen) return false;
            text.insert(static_cast<std::size_t>(pos++), 1, static_cast<char>(key));
            return true;
    }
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
    maxlen = std::min(maxlen, kMaxText);
    // The text is at most 127 characters: a longer one is cut there.
    if (std::strlen(editstr) > kMaxText) editstr[kMaxText] = '\0';
    const std::string original = editstr;
    std::string text = original;
    int pos = static_cast<int>(text.size());

    SE_erase_all(x, y, maxdisplay, col_back);
    bgi::setcolor(col_fore);
    bgi::outtextxy(x, y, editstr);
    for (;;) {
        SE_show_cursor(x, y, pos, maxdisplay - 1, col_curs);
        int key = getVK();
        if (key == vk::Esc || key == vk::Enter) return key;
        SE_show_cursor(x, y, pos, maxdisplay - 1, col_curs);
        SE_erase_all(x, y, maxdisplay, col_back);
        if (!edit(text, pos, key, maxlen, original)) Bip();
        // The caller's buffer holds the text as it came or maxlen characters,
        // whichever is more: the text is never longer.
        std::memcpy(editstr, text.c_str(), text.size() + 1);
        SE_show_string(x, y, editstr, pos, maxdisplay - 1, col_fore);
    }
}
