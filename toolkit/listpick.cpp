// The list picker: a framed box on the graphics screen showing the lines of
// a text file a page at a time; Up and Down move the highlight, Home, End,
// PgUp and PgDn move the page, Enter chooses, Esc gives up.
#include "toolkit/listpick.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/bgi/bgi.hpp"
#include "platform/dos/dos.hpp"
#include "platform/exit/exit.hpp"
#include "toolkit/keys.hpp"

namespace {

constexpr int kLineBuffer = 256;  // the reader's line buffer
constexpr int kLongestPiece = 254;

// The box centred on the screen, its row width in characters and its number
// of visible rows.
struct Box {
    int x0, y0, w, h;
    int wi, he;
};

Box place_box(int w, int h) {
    Box b{(bgi::getmaxx() - w) / 2, (bgi::getmaxy() - h) / 2, w, h, 0, 0};
    // Callers keep wi within 2 to 255 and he at least 1; the bounds hold the
    // line buffers to their size whatever the box.
    b.wi = std::clamp((w - 8) / 8, 2, 255);
    b.he = std::max((h - 30) / 9, 1);
    return b;
}

// The title line: the first 36 characters decide a centring padding of
// (37 - n) / 2 blanks; the padding and the whole title are cut to 38.
std::string title_line(const char* title) {
    std::size_t n = std::min<std::size_t>(std::strlen(title), 36);
    std::string line(static_cast<std::size_t>((37 - static_cast<int>(n)) / 2), ' ');
    line += title;
    if (line.size() > 38) line.resize(38);
    return line;
}

// The frame, the filled inside, the separator line and the title.
void draw_box(const Box& b, const char* title, int fore, int back, int border) {
    bgi::cleardevice();
    bgi::setcolor(border);
    bgi::rectangle(b.x0, b.y0, b.x0 + b.w, b.y0 + b.h);
    bgi::setfillstyle(bgi::SOLID_FILL, back);
    bgi::floodfill(b.x0 + 10, b.y0 + 10, border);
    bgi::moveto(b.x0, b.y0 + 20);
    bgi::lineto(b.x0 + b.w, b.y0 + 20);
    bgi::setcolor(fore);
    bgi::outtextxy(b.x0 + 4, b.y0 + 8, title_line(title ? title : "").c_str());
}

// Pieces that reads with a limit of wi bytes return: an upper bound for the
// number of items. -1 when the file cannot be opened.
long count_pieces(const char* filename, int wi) {
    std::FILE* f = dos::fopen(filename, "rt");
    if (f == nullptr) return -1;
    char buf[kLineBuffer];
    long n = 0;
    while (dos::fgets(buf, wi, f) != nullptr) ++n;
    std::fclose(f);
    return n;
}

// The non-empty pieces of at most 254 characters, each cut to wi characters,
// at most n of them: the file may have grown since it was counted.
std::vector<std::string> read_items(const char* filename, int wi, long n) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(n));
    std::FILE* f = dos::fopen(filename, "rt");
    if (f == nullptr) return items;
    char buf[kLineBuffer];
    while (static_cast<long>(items.size()) < n &&
           dos::fgets(buf, kLongestPiece + 1, f) != nullptr) {
        std::string piece = buf;
        if (!piece.empty() && piece.back() == '\n') piece.pop_back();
        if (piece.size() > static_cast<std::size_t>(wi)) piece.resize(static_cast<std::size_t>(wi));
        if (!piece.empty()) items.push_back(std::move(piece));
    }
    std::fclose(f);
    return items;
}

// The items, or the end of the program with exit code 1 when the memory for
// them cannot be had. The size named is the item block's: n slots of wi + 1.
std::vector<std::string> read_items_or_exit(const char* filename, int wi, long n) {
    try {
        return read_items(filename, wi, n);
    } catch (const std::bad_alloc&) {
        long bytes = static_cast<long>(wi + 1) * n;
        bgi::restorecrtmode();
        std::printf("\n\nCannot allocate buffer for picklist (%ld). Aborting...\n", bytes);
        platform::clean_exit(1);
    }
}

// Which item shows in the first visible row, and which row is highlighted.
struct Page {
    long top = 0;
    long selected = 0;
};

// Acts on a movement key; true when the page moved and must be redrawn.
// Home, PgUp, End and PgDn move the page and keep the highlighted row; only
// Up and Down move the highlight.
bool move(Page& p, int key, long nbitems, long he) {
    switch (key) {
        case vk::Home:
            p.top = 0;
            return true;
        case vk::Up:
            if (--p.selected >= 0) return false;
            p.selected = 0;
            if (p.top > 0) --p.top;
            return true;
        case vk::PgUp:
            p.top = std::max(p.top - he, 0L);
            return true;
        case vk::End:
            p.top = std::max(nbitems - he, 0L);
            return true;
        case vk::Down:
            ++p.selected;
            if (p.selected > nbitems - 1) --p.selected;
            if (p.selected <= he - 1) return false;
            --p.selected;
            if (p.top + he < nbitems) ++p.top;
            return true;
        case vk::PgDn:
            p.top += he;
            if (p.top + he >= nbitems) p.top = nbitems - he;
            p.top = std::max(p.top, 0L);
            return true;
        default:
            return false;
    }
}

// Draws the rows of the page that starts at item top, each in the colour
// colour_of(row) gives.
template <typename Colour>
void draw_rows(const Box& b, const std::vector<std::string>& items, long top, Colour colour_of) {
    long nbitems = static_cast<long>(items.size());
    for (long r = 0; r < b.he && top + r < nbitems; ++r) {
        bgi::setcolor(colour_of(r));
        bgi::outtextxy(b.x0 + 4, static_cast<int>(b.y0 + 28 + 9 * r),
                       items[static_cast<std::size_t>(top + r)].c_str());
    }
}

void set_returned(char* returned, std::size_t size, const std::string& text) {
    if (size == 0) return;
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(returned, text.data(), n);
    returned[n] = '\0';
}

}  // namespace

int listpick(int w, int h, const char* title, const char* filename, char* returned,
             std::size_t returned_size, int color_fore, int color_back, int color_border,
             int color_hilite) {
    Box box = place_box(w, h);
    draw_box(box, title, color_fore, color_back, color_border);

    // A file that cannot be opened is treated as an empty list; blank lines
    // are not items, so a list of blank lines is an empty list too.
    long n = count_pieces(filename, box.wi);
    std::vector<std::string> items;
    if (n > 0) items = read_items_or_exit(filename, box.wi, n);
    if (items.empty()) {
        set_returned(returned, returned_size, "");
        return -1;
    }

    long nbitems = static_cast<long>(items.size());
    Page page;
    int key = 0;
    for (;;) {
        long oldtop = page.top;
        if (move(page, key, nbitems, box.he))  // erase the old page
            draw_rows(box, items, oldtop, [&](long) { return color_back; });
        draw_rows(box, items, page.top,
                  [&](long r) { return r == page.selected ? color_hilite : color_fore; });
        key = getVK();
        if (key == vk::Esc || key == vk::Enter) break;
    }
    long chosen = page.top + page.selected;
    if (key != vk::Enter) {
        set_returned(returned, returned_size, "");
        return -1;
    }
    set_returned(returned, returned_size, items[static_cast<std::size_t>(chosen)]);
    return static_cast<int>(chosen);
}
