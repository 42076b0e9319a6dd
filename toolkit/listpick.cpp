// The list picker: a framed box on the graphics screen showing the lines of
// a text file a page at a time; Up and Down move the highlight, Home, End,
// PgUp and PgDn move the page, Enter chooses, Esc gives up.
#include "toolkit/listpick.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/bgi/bgi.hpp"
#include "platform/dos/dos.hpp"
#include "platform/exit/exit.hpp"
#include "toolkit/keys.hpp"

namespace {

// The title line: the first 36 characters decide a centring padding of
// (37 - n) / 2 blanks; the padding and the whole title are cut to 38.
std::string title_line(const char* title) {
    std::size_t n = std::min<std::size_t>(std::strlen(title), 36);
    std::string line(static_cast<std::size_t>((37 - static_cast<int>(n)) / 2), ' ');
    line += title;
    if (line.size() > 38) line.resize(38);
    return line;
}

// Pieces that reads with a limit of wi bytes return: an upper bound for the
// number of items. -1 when the file cannot be opened.
long count_pieces(const char* filename, int wi) {
    std::FILE* f = dos::fopen(filename, "rt");
    if (f == nullptr) return -1;
    char buf[256];
    long n = 0;
    while (dos::fgets(buf, wi, f) != nullptr) ++n;
    std::fclose(f);
    return n;
}

// Stores the non-empty pieces of at most 254 characters, each cut to wi
// characters, into the item block of n slots. Returns the number stored.
long read_items(const char* filename, char* items, int wi, long n) {
    std::FILE* f = dos::fopen(filename, "rt");
    if (f == nullptr) return 0;
    char buf[256];
    long stored = 0;
    // The file may have grown since it was counted: never more than n items.
    while (stored < n && dos::fgets(buf, 255, f) != nullptr) {
        std::size_t len = std::strlen(buf);
        if (len > 0 && buf[len - 1] == '\n') buf[--len] = '\0';
        if (len > static_cast<std::size_t>(wi)) buf[wi] = '\0';
        if (buf[0] == '\0') continue;
        std::strcpy(items + stored * (wi + 1), buf);
        ++stored;
    }
    std::fclose(f);
    return stored;
}

}  // namespace

int listpick(int w, int h, const char* title, const char* filename, char* returned, int color_fore,
             int color_back, int color_border, int color_hilite) {
    int X0 = (bgi::getmaxx() - w) / 2;
    int Y0 = (bgi::getmaxy() - h) / 2;
    // Callers keep wi within 2 to 255 and he at least 1; the bounds hold the
    // line buffers to their size whatever the box.
    int wi = std::clamp((w - 8) / 8, 2, 255);
    int he = std::max((h - 30) / 9, 1);

    bgi::cleardevice();
    bgi::setcolor(color_border);
    bgi::rectangle(X0, Y0, X0 + w, Y0 + h);
    bgi::setfillstyle(bgi::SOLID_FILL, color_back);
    bgi::floodfill(X0 + 10, Y0 + 10, color_border);
    bgi::moveto(X0, Y0 + 20);
    bgi::lineto(X0 + w, Y0 + 20);

    bgi::setcolor(color_fore);
    bgi::outtextxy(X0 + 4, Y0 + 8, title_line(title ? title : "").c_str());

    // A file that cannot be opened is treated as an empty list.
    long n = count_pieces(filename, wi);
    if (n <= 0) {
        returned[0] = '\0';
        return -1;
    }

    long bytes = static_cast<long>(wi + 1) * n;
    auto* items = static_cast<char*>(std::calloc(static_cast<std::size_t>(bytes), 1));
    if (items == nullptr) {
        bgi::restorecrtmode();
        std::printf("\n\nCannot allocate buffer for picklist (%ld). Aborting...\n", bytes);
        platform::clean_exit(1);
    }
    long nbitems = read_items(filename, items, wi, n);
    // Blank lines are not items: a list of blank lines is an empty list.
    if (nbitems == 0) {
        std::free(items);
        returned[0] = '\0';
        return -1;
    }
    auto item = [&](long k) { return items + k * (wi + 1); };

    long top = 0, selected = 0;
    int ccc = 0;
    for (;;) {
        long oldtop = top;
        bool topchanged = false;
        switch (ccc) {
            case vk::Home:
                top = 0;
                topchanged = true;
                break;
            case vk::Up:
                if (--selected < 0) {
                    selected = 0;
                    topchanged = true;
                    if (top > 0) --top;
                }
                break;
            case vk::PgUp:
                top = std::max(top - he, 0L);
                topchanged = true;
                break;
            case vk::End:
                top = std::max(nbitems - he, 0L);
                topchanged = true;
                break;
            case vk::Down:
                ++selected;
                if (selected > nbitems - 1) --selected;
                if (selected > he - 1) {
                    --selected;
                    topchanged = true;
                    if (top + he < nbitems) ++top;
                }
                break;
            case vk::PgDn:
                top += he;
                if (top + he >= nbitems) top = nbitems - he;
                top = std::max(top, 0L);
                topchanged = true;
                break;
            default:
                break;
        }
        if (topchanged) {
            bgi::setcolor(color_back);
            for (long r = 0; r < he && oldtop + r < nbitems; ++r)
                bgi::outtextxy(X0 + 4, static_cast<int>(Y0 + 28 + 9 * r), item(oldtop + r));
        }
        for (long r = 0; r < he && top + r < nbitems; ++r) {
            bgi::setcolor(r == selected ? color_hilite : color_fore);
            bgi::outtextxy(X0 + 4, static_cast<int>(Y0 + 28 + 9 * r), item(top + r));
        }
        ccc = getVK();
        if (ccc == vk::Esc || ccc == vk::Enter) break;
    }
    long chosen = top + selected;
    if (ccc == vk::Enter)
        std::strcpy(returned, item(chosen));
    else
        returned[0] = '\0';
    std::free(items);
    return ccc == vk::Enter ? static_cast<int>(chosen) : -1;
}
