// Drawing the map. Every loop is bounded by the screen or by the level's
// own lists, and lines are clipped in floating point before they become
// pixels, so coordinates of any size draw in bounded time.
#include "companions/levmap/map.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <utility>

#include "platform/bgi/bgi.hpp"
#include "platform/dos/names.hpp"

namespace levmap {
namespace {

// Above this many object-by-wall tests the objects of all layers are drawn,
// rather than spend the time to sort them into layers.
constexpr double kPlacementWork = 2e8;

int colour_of(const std::string& c) {
    auto is = [&](const char* k) { return dos::iequal(c, k); };
    if (is("3D")) return 10;
    if (is("SPRITE")) return 14;
    if (is("FRAME")) return 11;
    if (is("SOUND")) return 13;
    return 7;
}

// Liang-Barsky: cuts the segment to the rectangle; false when nothing is left.
bool clip(double& x1, double& y1, double& x2, double& y2, double left, double top, double right,
          double bottom) {
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const double ox = x1, oy = y1;
    x1 = ox + t0 * dx, y1 = oy + t0 * dy;
    x2 = ox + t1 * dx, y2 = oy + t1 * dy;
    return true;
}

double map_top() {
    return kTopRows;
}
double map_bottom() {
    return bgi::getmaxy() - kBottomRows;
}
double area_cx() {
    return bgi::getmaxx() / 2.0;
}
double area_cy() {
    return (map_top() + map_bottom()) / 2.0;
}

void segment(double x1, double y1, double x2, double y2, int colour) {
    if (!clip(x1, y1, x2, y2, 0, map_top(), bgi::getmaxx(), map_bottom())) return;
    bgi::setcolor(colour);
    bgi::line(static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)),
              static_cast<int>(std::lround(x2)), static_cast<int>(std::lround(y2)));
}

}  // namespace

Map::Map(level::Lev lev, level::Objects objects, std::string title)
    : lev_(std::move(lev)), objects_(std::move(objects)), title_(std::move(title)) {
    int lowest = std::numeric_limits<int>::max();
    for (const auto& s : lev_.sectors) lowest = std::min(lowest, s.layer);
    layer_ = lev_.sectors.empty() ? 0 : lowest;
    double work = 0;
    for (const auto& s : lev_.sectors) work += static_cast<double>(s.walls.size());
    work *= static_cast<double>(objects_.objects.size());
    // Each object's layer: that of the sector it stands in whose floor lies
    // nearest its altitude (floors above one another share the map's area).
    object_layers_.resize(objects_.objects.size());
    if (work <= kPlacementWork)
        for (std::size_t o = 0; o < objects_.objects.size(); ++o) {
            const auto& ob = objects_.objects[o];
            double best = std::numeric_limits<double>::max();
            for (std::size_t s = 0; s < lev_.sectors.size(); ++s) {
                const double off = std::fabs(lev_.sectors[s].floor_altitude - ob.y);
                if (off < best && inside(static_cast<int>(s), ob.x, ob.z)) {
                    best = off;
                    object_layers_[o] = {lev_.sectors[s].layer};
                }
            }
        }
    placed_ = work <= kPlacementWork;
    next_sector();
    fit();
}

double Map::screen_x(double x) const {
    return area_cx() + (x - centre_x_) * scale_;
}

double Map::screen_y(double z) const {
    return area_cy() - (z - centre_z_) * scale_;
}

bool Map::inside(int sector, double x, double z) const {
    const auto& s = lev_.sectors[sector];
    bool in = false;
    for (const auto& w : s.walls) {
        const auto& a = s.vertices[w.left];
        const auto& b = s.vertices[w.right];
        if ((a.z > z) != (b.z > z)) {
            const double cross = a.x + (z - a.z) * (b.x - a.x) / (b.z - a.z);
            if (x < cross) in = !in;
        }
    }
    return in;
}

void Map::fit() {
    double lo_x = std::numeric_limits<double>::max(), hi_x = -lo_x;
    double lo_z = lo_x, hi_z = -lo_x;
    for (std::size_t i = 0; i < lev_.sectors.size(); ++i) {
        if (!on_layer(static_cast<int>(i))) continue;
        const auto& s = lev_.sectors[i];
        for (const auto& w : s.walls)
            for (int v : {w.left, w.right}) {
                lo_x = std::min(lo_x, s.vertices[v].x), hi_x = std::max(hi_x, s.vertices[v].x);
                lo_z = std::min(lo_z, s.vertices[v].z), hi_z = std::max(hi_z, s.vertices[v].z);
            }
    }
    if (lo_x > hi_x) {
        scale_ = 1, centre_x_ = centre_z_ = 0;
        return;
    }
    centre_x_ = (lo_x + hi_x) / 2, centre_z_ = (lo_z + hi_z) / 2;
    const double width = bgi::getmaxx() + 1 - 2 * kMargin;
    const double height = map_bottom() - map_top() - 2 * kMargin;
    const double dx = hi_x - lo_x, dz = hi_z - lo_z;
    double s = std::numeric_limits<double>::max();
    if (dx > 0) s = std::min(s, width / dx);
    if (dz > 0) s = std::min(s, height / dz);
    scale_ = std::clamp(s == std::numeric_limits<double>::max() ? 1.0 : s, 1e-6, 1e6);
}

void Map::pan(double dx_pixels, double dy_pixels) {
    centre_x_ += dx_pixels / scale_;
    centre_z_ -= dy_pixels / scale_;
}

void Map::zoom(double factor) {
    scale_ = std::clamp(scale_ * factor, 1e-6, 1e6);
}

void Map::change_layer(int direction) {
    std::set<int> layers;
    for (const auto& s : lev_.sectors) layers.insert(s.layer);
    if (direction > 0) {
        auto it = layers.upper_bound(layer_);
        if (it == layers.end()) return;
        layer_ = *it;
    } else {
        auto it = layers.lower_bound(layer_);
        if (it == layers.begin()) return;
        layer_ = *std::prev(it);
    }
    selected_ = -1;
    next_sector();
    fit();
}

void Map::next_sector() {
    const int n = static_cast<int>(lev_.sectors.size());
    for (int k = 1; k <= n; ++k) {
        const int i = ((selected_ < 0 ? -1 : selected_) + k) % n;
        if (on_layer(i)) {
            selected_ = i;
            return;
        }
    }
    selected_ = -1;
}

void Map::select_at(int sx, int sy) {
    const double x = centre_x_ + (sx - area_cx()) / scale_;
    const double z = centre_z_ - (sy - area_cy()) / scale_;
    int best = -1;
    double best_area = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < lev_.sectors.size(); ++i) {
        const int s = static_cast<int>(i);
        if (!on_layer(s) || !inside(s, x, z)) continue;
        // The innermost of nested sectors: the one of the smallest extent.
        double lo_x = 1e300, hi_x = -1e300, lo_z = 1e300, hi_z = -1e300;
        for (const auto& v : lev_.sectors[i].vertices) {
            lo_x = std::min(lo_x, v.x), hi_x = std::max(hi_x, v.x);
            lo_z = std::min(lo_z, v.z), hi_z = std::max(hi_z, v.z);
        }
        const double area = (hi_x - lo_x) * (hi_z - lo_z);
        if (area < best_area) best = s, best_area = area;
    }
    if (best >= 0) selected_ = best;
}

void Map::draw_sector_fill(int sector) const {
    // Scan lines from top to bottom. A wall crosses line y when one end lies
    // above it and the other not (lo <= y < hi): it is put in the bucket of
    // the first line it crosses and stays in the active list to its last, so
    // each wall costs one step a line it crosses. A line's pixels are those
    // between the 1st and 2nd crossing, the 3rd and 4th and so on: a pixel c
    // lies in such a pair when an odd number of crossings lie left of it, or
    // an even number do and one lies on it. Counting the crossings into
    // columns finds that without sorting them.
    const auto& s = lev_.sectors[sector];
    const int top = static_cast<int>(map_top()), bottom = static_cast<int>(map_bottom());
    if (bottom < top) return;
    const int mx = bgi::getmaxx();
    const int rows = bottom - top + 1;
    struct Edge {
        double ax, ay, dx, dy;
        int last;  // the last line it crosses
    };
    std::vector<Edge> edges;
    std::vector<int> first(static_cast<std::size_t>(rows) + 1, 0);  // bucket starts
    std::vector<int> row_of;                                        // each edge's first line
    for (const auto& w : s.walls) {
        const double ay = screen_y(s.vertices[w.left].z), by = screen_y(s.vertices[w.right].z);
        const double lo = std::min(ay, by), hi = std::max(ay, by);
        if (!(lo < hi)) continue;  // level, or not a number: crosses no line
        const double from = std::max<double>(top, std::ceil(lo));
        const double to = std::min<double>(bottom, std::ceil(hi) - 1);
        if (from > to) continue;
        const double ax = screen_x(s.vertices[w.left].x), bx = screen_x(s.vertices[w.right].x);
        edges.push_back({ax, ay, bx - ax, by - ay, static_cast<int>(to)});
        row_of.push_back(static_cast<int>(from) - top);
        ++first[static_cast<std::size_t>(row_of.back()) + 1];
    }
    for (int r = 0; r < rows; ++r) first[r + 1] += first[r];
    std::vector<int> order(edges.size()), next = first;
    for (std::size_t e = 0; e < edges.size(); ++e) order[next[row_of[e]]++] = static_cast<int>(e);

    std::vector<int> active;
    std::vector<int> left_of(static_cast<std::size_t>(mx) + 2),
        on(static_cast<std::size_t>(mx) + 1);
    bgi::setcolor(kFill);
    for (int y = top; y <= bottom; ++y) {
        const int r = y - top;
        for (int k = first[r]; k < first[r + 1]; ++k) active.push_back(order[k]);
        std::erase_if(active, [&](int e) { return edges[e].last < y; });
        // The crossings; of an odd number the rightmost has no partner.
        std::fill(left_of.begin(), left_of.end(), 0);
        std::fill(on.begin(), on.end(), 0);
        int before = 0;  // crossings left of column 0
        long count = 0;
        double rightmost = -std::numeric_limits<double>::infinity();
        auto count_in = [&](double x, int sign) {
            if (x < 0) {
                before += sign;
            } else if (x <= mx) {
                const double column = std::floor(x);
                left_of[static_cast<std::size_t>(column) + 1] += sign;
                if (column == x) on[static_cast<std::size_t>(column)] += sign;
            }
        };
        for (int e : active) {
            const Edge& g = edges[e];
            const double x = g.ax + (y - g.ay) * g.dx / g.dy;
            if (std::isnan(x)) continue;
            ++count;
            rightmost = std::max(rightmost, x);
            count_in(x, 1);
        }
        if (count % 2) count_in(rightmost, -1);
        int left = before;
        int run = -1;  // the first column of the run being filled
        for (int c = 0; c <= mx + 1; ++c) {
            bool filled = false;
            if (c <= mx) {
                left += left_of[c];
                filled = left % 2 != 0 || on[c] > 0;
            }
            if (filled && run < 0) run = c;
            if (!filled && run >= 0) {
                bgi::line(run, y, c - 1, y);
                run = -1;
            }
        }
    }
}

void Map::draw_objects() const {
    for (std::size_t o = 0; o < objects_.objects.size(); ++o) {
        const auto& ob = objects_.objects[o];
        if (placed_ && std::find(object_layers_[o].begin(), object_layers_[o].end(), layer_) ==
                           object_layers_[o].end())
            continue;
        const double x = screen_x(ob.x), y = screen_y(ob.z);
        const int colour = colour_of(ob.class_name);
        segment(x - 3, y, x + 3, y, colour);
        segment(x, y - 3, x, y + 3, colour);
    }
}

void Map::draw_text() const {
    char text[81];
    int sectors = 0;
    for (std::size_t i = 0; i < lev_.sectors.size(); ++i) sectors += on_layer(static_cast<int>(i));
    bgi::setcolor(kText);
    if (lev_.damaged > 0)
        std::snprintf(text, sizeof text, "%s  Layer %d  Sectors %d  Damaged lines %ld",
                      title_.c_str(), layer_, sectors, lev_.damaged);
    else
        std::snprintf(text, sizeof text, "%s  Layer %d  Sectors %d", title_.c_str(), layer_,
                      sectors);
    bgi::outtextxy(4, 4, text);
    const int y = bgi::getmaxy() - kBottomRows + 5;
    if (selected_ < 0) {
        bgi::outtextxy(4, y, "No sector");
        return;
    }
    const auto& s = lev_.sectors[selected_];
    std::snprintf(text, sizeof text, "Sector %d  %s  Ambient %d", selected_, s.name.c_str(),
                  s.ambient);
    bgi::outtextxy(4, y, text);
    std::snprintf(text, sizeof text, "Floor %.2f %s  Ceiling %.2f %s", s.floor_altitude,
                  lev_.texture_name(s.floor_texture).c_str(), s.ceiling_altitude,
                  lev_.texture_name(s.ceiling_texture).c_str());
    bgi::outtextxy(4, y + 10, text);
}

void Map::draw() const {
    bgi::cleardevice();
    if (selected_ >= 0) draw_sector_fill(selected_);
    for (std::size_t i = 0; i < lev_.sectors.size(); ++i) {
        if (!on_layer(static_cast<int>(i))) continue;
        const auto& s = lev_.sectors[i];
        for (const auto& w : s.walls) {
            const auto& a = s.vertices[w.left];
            const auto& b = s.vertices[w.right];
            segment(screen_x(a.x), screen_y(a.z), screen_x(b.x), screen_y(b.z),
                    w.adjoin >= 0 ? kAdjoined : kSolid);
        }
    }
    draw_objects();
    draw_text();
}

}  // namespace levmap
