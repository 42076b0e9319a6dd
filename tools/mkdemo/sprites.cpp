// The sample's FME frames and WAX sprites, their cells drawn and coded.
#include "tools/mkdemo/sprites.hpp"

#include <cmath>
#include <vector>

namespace mkdemo {
namespace {

void put_int(Bytes& b, std::size_t at, long v) {
    if (b.size() < at + 4) b.resize(at + 4, 0);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

long append(Bytes& f, const Bytes& s) {
    const long at = static_cast<long>(f.size());
    f.insert(f.end(), s.begin(), s.end());
    return at;
}

// A picture drawn row by row from the top; 0 is transparent.
struct Canvas {
    int w, h;
    std::vector<std::uint8_t> px;
    Canvas(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(w) * h, 0) {}
    void set(int x, int y, std::uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y) * w + x] = c;
    }
    std::uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    void rect(int x0, int y0, int x1, int y1, std::uint8_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
    // An ellipse shaded from light at the top left to dark at the bottom right.
    void ball(double cx, double cy, double rx, double ry, int hue_or_grey, bool is_grey) {
        for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry); ++y)
            for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx); ++x) {
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                if (dx * dx + dy * dy > 1) continue;
                const double light = 1 - 0.5 * (dx + dy + 1);
                set(x, y,
                    is_grey ? grey(4 + static_cast<int>(11 * light))
                            : hue(hue_or_grey, 8 + static_cast<int>(22 * light)));
            }
    }
};

Bytes cell_header(const Canvas& c, int compressed) {
    Bytes b(24, 0);
    put_int(b, 0, c.w);
    put_int(b, 4, c.h);
    put_int(b, 8, compressed);
    return b;
}

// Column by column from the left, each from the bottom pixel up.
Bytes column(const Canvas& c, int x) {
    Bytes col;
    for (int y = c.h - 1; y >= 0; --y) col.push_back(c.at(x, y));
    return col;
}

Bytes plain_cell(const Canvas& c) {
    Bytes b = cell_header(c, 0);
    for (int x = 0; x < c.w; ++x) {
        Bytes col = column(c, x);
        b.insert(b.end(), col.begin(), col.end());
    }
    return b;
}

// Runs of transparent pixels (n + 128, up to 127) and literal groups (n, up
// to 128), the column offsets counted from the cell header.
Bytes coded_cell(const Canvas& c) {
    Bytes b = cell_header(c, 1);
    b.resize(24 + 4 * static_cast<std::size_t>(c.w), 0);
    for (int x = 0; x < c.w; ++x) {
        put_int(b, 24 + 4 * static_cast<std::size_t>(x), static_cast<long>(b.size()));
        const Bytes col = column(c, x);
        for (std::size_t i = 0; i < col.size();) {
            std::size_t j = i;
            if (col[i] == 0) {
                while (j < col.size() && col[j] == 0 && j - i < 127) ++j;
                b.push_back(static_cast<std::uint8_t>(128 + (j - i)));
            } else {
                while (j < col.size() && col[j] != 0 && j - i < 128) ++j;
                b.push_back(static_cast<std::uint8_t>(j - i));
                b.insert(b.end(), col.begin() + static_cast<long>(i),
                         col.begin() + static_cast<long>(j));
            }
            i = j;
        }
    }
    put_int(b, 12, static_cast<long>(b.size()));
    return b;
}

Bytes fme(int insert_x, int insert_y, const Bytes& cell) {
    Bytes f(32, 0);
    put_int(f, 0, insert_x);
    put_int(f, 4, insert_y);
    put_int(f, 12, 32);
    f.insert(f.end(), cell.begin(), cell.end());
    return f;
}

// ---- The guard: a figure in grey armour, seen from five directions --------

enum class Facing { Front, FrontSide, Side, BackSide, Back };

// pose: the walking phase 0 to 3, or 4 and 5 for the two frames of firing,
// 6 to 8 for falling.
Canvas guard(Facing f, int pose) {
    Canvas c(32, 56);
    const bool side = f == Facing::Side || f == Facing::FrontSide || f == Facing::BackSide;
    const int fall = pose >= 6 ? pose - 5 : 0;  // 1 to 3
    const int lift = fall * 10;                 // the body sinks as it falls
    const int half = side ? 5 : 7;              // half the torso's width
    const int cx = 16;
    // Legs, swinging with the walk.
    const int swing = pose < 4 ? (pose == 1 ? 3 : pose == 3 ? -3 : 0) : 0;
    if (fall < 3) {
        c.rect(cx - 5 + swing, 36 + lift / 2, cx - 2 + swing, 55, grey(7));
        c.rect(cx + 2 - swing, 36 + lift / 2, cx + 5 - swing, 55, grey(6));
        c.rect(cx - 6 + swing, 53, cx - 1 + swing, 55, grey(2));  // boots
        c.rect(cx + 1 - swing, 53, cx + 6 - swing, 55, grey(2));
    }
    // Torso and belt.
    c.rect(cx - half, 18 + lift, cx + half, 36 + lift / 2, grey(12));
    c.rect(cx - half + 1, 19 + lift, cx + half - 1, 22 + lift, grey(14));
    c.rect(cx - half, 33 + lift / 2, cx + half, 35 + lift / 2, grey(3));
    if (f == Facing::Front || f == Facing::FrontSide)
        c.rect(cx - 2, 24 + lift, cx + 2, 28 + lift, hue(5, 12));
    // Arms; the weapon forward when firing.
    const bool firing = pose == 4 || pose == 5;
    if (side) {
        c.rect(cx - 1, 20 + lift, cx + 2, 33 + lift, grey(10));
        if (firing || pose < 4) {
            c.rect(cx + 2, 26 + lift, cx + 13, 28 + lift, grey(2));         // blaster
            if (pose == 5) c.ball(cx + 15, 27 + lift, 2.5, 2.5, 1, false);  // its flash
        }
    } else {
        c.rect(cx - half - 3, 20 + lift, cx - half - 1, 33 + lift, grey(10));
        c.rect(cx + half + 1, 20 + lift, cx + half + 3, 33 + lift, grey(10));
        if (firing && f == Facing::Front) {
            c.rect(cx + half, 27 + lift, cx + half + 3, 31 + lift, grey(2));
            if (pose == 5) c.ball(cx + half + 2, 29 + lift, 3, 3, 1, false);
        }
    }
    // Helmet, with a visor on the sides that face us.
    c.ball(cx, 11 + lift, side ? 6 : 7, 8, 0, true);
    if (f == Facing::Front) c.rect(cx - 5, 10 + lift, cx + 5, 12 + lift, grey(1));
    if (f == Facing::FrontSide || f == Facing::Side)
        c.rect(cx + 1, 10 + lift, cx + 6, 12 + lift, grey(1));
    if (fall == 3) c.rect(2, 50, 29, 55, hue(0, 6));  // lying in his own shadow
    return c;
}

// ---- The droid: a round probe, the same from every side ----------------------

Canvas droid(int pose) {
    Canvas c(24, 30);
    c.ball(12, 12, 10, 10, 5, false);
    c.rect(4, 11, 19, 12, grey(3));
    c.ball(12 + (pose % 2 ? 2 : -2), 9, 2.5, 2.5, 0, false);  // its red eye, looking about
    for (int k = 0; k < 3; ++k) c.rect(6 + 5 * k, 22, 7 + 5 * k, 22 + (pose + k) % 3 + 4, grey(6));
    return c;
}

struct Wax {
    Bytes bytes = Bytes(160, 0);
    Wax() { put_int(bytes, 0, 0x00100100); }
    long frame(int insert_x, int insert_y, bool flip, long cell) {
        Bytes f(32, 0);
        put_int(f, 0, insert_x);
        put_int(f, 4, insert_y);
        put_int(f, 8, flip ? 1 : 0);
        put_int(f, 12, cell);
        return append(bytes, f);
    }
    long sequence(const std::vector<long>& frames) {
        Bytes s(144, 0);
        for (std::size_t i = 0; i < frames.size(); ++i) put_int(s, 16 + 4 * i, frames[i]);
        return append(bytes, s);
    }
    long action(int rate, const std::vector<long>& views, int width, int height) {
        Bytes a(156, 0);
        put_int(a, 0, width);
        put_int(a, 4, height);
        put_int(a, 8, rate);
        for (std::size_t i = 0; i < views.size(); ++i) put_int(a, 28 + 4 * i, views[i]);
        return append(bytes, a);
    }
    void counts(int seqs, int frames, int cells, const std::vector<long>& actions) {
        put_int(bytes, 4, seqs);
        put_int(bytes, 8, frames);
        put_int(bytes, 12, cells);
        for (std::size_t i = 0; i < actions.size(); ++i) put_int(bytes, 32 + 4 * i, actions[i]);
    }
};

}  // namespace

Bytes torch_fme() {
    Canvas c(12, 40);
    c.rect(5, 14, 7, 39, hue(1, 6));  // the handle
    c.rect(4, 12, 8, 15, grey(5));    // its metal cup
    c.ball(6, 7, 5, 7, 1, false);     // the flame, orange outside
    c.ball(6, 8, 3, 4, 2, false);     // yellow inside
    return fme(-6, -40, coded_cell(c));
}

Bytes key_fme() {
    Canvas c(16, 8);
    c.ball(4, 4, 3.5, 3.5, 2, false);
    c.rect(3, 3, 4, 4, 0);  // the ring's hole
    c.rect(7, 3, 15, 4, hue(2, 20));
    c.rect(12, 5, 13, 7, hue(2, 16));
    c.rect(15, 5, 15, 6, hue(2, 16));
    return fme(-8, -8, plain_cell(c));
}

// Five directions drawn; the views of the left side are those of the right
// mirrored. View v (0 the front, going round) shows direction
// d = round(v / 4) of 8, folded onto the five drawn ones.
Bytes guard_wax() {
    Wax w;
    constexpr int kPoses = 9;
    long frame[5][kPoses][2];
    int cells = 0, frames = 0;
    for (int f = 0; f < 5; ++f)
        for (int p = 0; p < kPoses; ++p) {
            const Canvas c = guard(static_cast<Facing>(f), p);
            const long cell = append(w.bytes, p % 2 ? coded_cell(c) : plain_cell(c));
            ++cells;
            for (int flip = 0; flip < 2; ++flip) {
                frame[f][p][flip] = w.frame(-16, -56, flip, cell);
                ++frames;
            }
        }
    const std::vector<std::vector<int>> actions = {{0, 1, 2, 3}, {4, 5}, {6, 7, 8}};
    const int rates[] = {6, 4, 5};
    std::vector<long> offsets;
    int seqs = 0;
    for (std::size_t a = 0; a < actions.size(); ++a) {
        // One sequence per drawn direction and side, shared by its views.
        long seq[8];
        for (int d = 0; d < 8; ++d) {
            const int drawn = d <= 4 ? d : 8 - d;
            const int flip = d > 4 ? 1 : 0;
            std::vector<long> list;
            for (int p : actions[a]) list.push_back(frame[drawn][p][flip]);
            seq[d] = w.sequence(list);
            ++seqs;
        }
        std::vector<long> views;
        for (int v = 0; v < 32; ++v) views.push_back(seq[((v + 2) / 4) % 8]);
        offsets.push_back(w.action(rates[a], views, 40, 70));
    }
    w.counts(seqs, frames, cells, offsets);
    return w.bytes;
}

// All 32 views share one sequence: the droid looks the same from every side.
Bytes droid_wax() {
    Wax w;
    std::vector<long> hover;
    for (int p = 0; p < 4; ++p)
        hover.push_back(w.frame(-12, -30, false, append(w.bytes, coded_cell(droid(p)))));
    const long seq_hover = w.sequence(hover);
    const long seq_still = w.sequence({hover[0]});
    const long moving = w.action(8, std::vector<long>(32, seq_hover), 24, 30);
    const long still = w.action(1, std::vector<long>(32, seq_still), 24, 30);
    w.counts(2, 4, 4, {moving, still});
    return w.bytes;
}

}  // namespace mkdemo
