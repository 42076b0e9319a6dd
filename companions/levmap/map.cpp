// Drawing the map. Every loop is bounded by the screen or by the level's
// own lists, and lines are clipped in floating point before they become
// pixels, so coordinates of any size draw in bounded time.
#include "companions/levmap/map.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <set>
#include <utility>

#include "platform/bgi/bgi.hpp"
#include "platform/dos/names.hpp"

namespace levmap {
namespace {

// Class names are compared without regard to case, and a name that matches none of the four takes
// colour 7.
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
    // t0 and t1 bound the part of the segment still kept, as fractions of its length. An edge with
    // negative p is one the segment enters through and raises t0; positive p lowers t1. With x
    // from -10 to 30 and limits 0 and 20, dx is 40, so t0 becomes 10/40 = 0.25 and t1 30/40 =
    // 0.75, which gives x from 0 to 20.
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge would divide by zero: it lies wholly outside when q is
        // negative, otherwise the edge cuts nothing.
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
    // The start is saved because x1 and y1 are overwritten before the new end is worked out from
    // them.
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

// std::lround of a value on the screen (clipped to it), without the call.
int round_half_away(double v) {
    const long t = static_cast<long>(v);
    const double rest = v - static_cast<double>(t);  // exact
    return static_cast<int>(rest >= 0.5 ? t + 1 : rest <= -0.5 ? t - 1 : t);
}

// The map area, looked up once a drawing.
struct Area {
    double right = bgi::getmaxx(), top = map_top(), bottom = map_bottom();
};

void segment(const Area& a, double x1, double y1, double x2, double y2, int colour) {
    if (x1 >= 0 && x1 <= a.right && x2 >= 0 && x2 <= a.right && y1 >= a.top && y1 <= a.bottom &&
        y2 >= a.top && y2 <= a.bottom) {
        // Wholly inside: clip() would keep t0 = 0 and t1 = 1; the same
        // ends, without its divisions.
        const double dx = x2 - x1, dy = y2 - y1;
        x2 = x1 + 1 * dx, y2 = y1 + 1 * dy;
        x1 = x1 + 0 * dx, y1 = y1 + 0 * dy;
    } else if (!clip(x1, y1, x2, y2, 0, a.top, a.right, a.bottom)) {
        return;
    }
    bgi::setcolor(colour);
    bgi::line(round_half_away(x1), round_half_away(y1), round_half_away(x2), round_half_away(y2));
}

// The better of two sectors for an object: the floor nearer its altitude,
// then the lower index. `best` < 0: none yet.
bool better(double off, int s, double best_off, int best) {
    return off < best_off || (best >= 0 && off == best_off && s < best);
}

// A sector's bounds: where inside() can hold. A wall is crossed only at z
// in [lo, hi) of its ends, so z lies in [lo_z, hi_z). A crossing lies at
// a.x + r, where r has the sign of b.x - a.x and, the arithmetic being
// monotonic, a size of at most that of the crossing at the wall's far end
// as computed: so x < hi_x. Left of every crossing the count is that of
// all walls crossing the line, which is even when every vertex ends an even
// number of walls (the walls close into loops): such a sector holds nothing
// left of lo_x. Others (`open`) may hold points anywhere left of hi_x.
struct Bounds {
    enum Kind { kNone, kBox, kAnywhere } kind = kNone;  // kNone: holds nothing
    double lo_x = 0, hi_x = 0, lo_z = 0, hi_z = 0;
    bool open = false;
};

Bounds bounds_of(const level::Sector& s, std::vector<int>& ends) {
    Bounds b;
    const double inf = std::numeric_limits<double>::infinity();
    b.lo_x = b.lo_z = inf, b.hi_x = b.hi_z = -inf;
    const long n = static_cast<long>(s.vertices.size());
    ends.assign(s.vertices.size(), 0);
    bool finite = true;
    for (const auto& w : s.walls) {
        if (w.left < 0 || w.right < 0 || w.left >= n || w.right >= n) {
            b.kind = Bounds::kAnywhere;
            return b;
        }
        ++ends[w.left], ++ends[w.right];
        const level::Vertex& p = s.vertices[w.left];
        const level::Vertex& q = s.vertices[w.right];
        if (!(p.z < q.z || q.z < p.z)) continue;  // crosses no line
        const double dz = q.z - p.z, dx = q.x - p.x;
        const double far = std::fabs(dz) * std::fabs(dx) / std::fabs(dz);
        const double lo = dx < 0 ? p.x - far : p.x, hi = dx < 0 ? p.x : p.x + far;
        finite = finite && std::isfinite(lo) && std::isfinite(hi) && std::isfinite(p.z) &&
                 std::isfinite(q.z);
        b.lo_x = std::min(b.lo_x, lo), b.hi_x = std::max(b.hi_x, hi);
        b.lo_z = std::min({b.lo_z, p.z, q.z}), b.hi_z = std::max({b.hi_z, p.z, q.z});
    }
    for (int e : ends) b.open = b.open || e % 2 != 0;
    if (!finite)
        b.kind = Bounds::kAnywhere;
    else if (b.lo_z <= b.hi_z)
        b.kind = Bounds::kBox;
    return b;
}

bool holds(const Bounds& b, double x, double z) {
    return z >= b.lo_z && z < b.hi_z && x <= b.hi_x && (b.open || x >= b.lo_x);
}

// A uniform grid of cells over the sectors' bounds, each cell listing the
// sectors whose bounds meet it.
class Grid {
  public:
    Grid(double lo_x, double hi_x, double lo_z, double hi_z, std::size_t sectors)
        : lo_x_(lo_x), lo_z_(lo_z) {
        // About as many cells as sectors, square in the world.
        const double w = std::max(hi_x - lo_x, 1e-300), h = std::max(hi_z - lo_z, 1e-300);
        const double n = static_cast<double>(std::max<std::size_t>(sectors, 1));
        columns_ = static_cast<int>(std::clamp(std::round(std::sqrt(n * w / h)), 1.0, n));
        rows_ = static_cast<int>(std::clamp(std::round(n / columns_), 1.0, n));
        cell_w_ = w / columns_, cell_h_ = h / rows_;
    }
    // The cell's column of x and row of z, clamped to the grid; both are
    // monotonic, so the cells of a point within bounds lie within the cells
    // of the bounds.
    int column(double x) const { return index(x, lo_x_, cell_w_, columns_); }
    int row(double z) const { return index(z, lo_z_, cell_h_, rows_); }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    std::size_t cell(int column, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
               static_cast<std::size_t>(column);
    }
    std::size_t cells() const { return cell(0, rows_); }

  private:
    static int index(double v, double lo, double size, int n) {
        const double t = (v - lo) / size;
        if (!(t >= 1)) return 0;  // also not a number
        if (t >= n - 1) return n - 1;
        return static_cast<int>(t);
    }
    double lo_x_, lo_z_, cell_w_ = 1, cell_h_ = 1;
    int columns_ = 1, rows_ = 1;
};

}  // namespace

bool inside(const level::Sector& s, double x, double z) {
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

bool place_objects_brute(const level::Lev& lev, const level::Objects& objects,
                         std::vector<int>& sector_of, double budget) {
    double work = 0;
    for (const auto& s : lev.sectors) work += static_cast<double>(s.walls.size());
    work *= static_cast<double>(objects.objects.size());
    sector_of.clear();
    if (work > budget) return false;
    sector_of.assign(objects.objects.size(), -1);
    for (std::size_t o = 0; o < objects.objects.size(); ++o) {
        const auto& ob = objects.objects[o];
        double best = std::numeric_limits<double>::max();
        for (std::size_t s = 0; s < lev.sectors.size(); ++s) {
            const double off = std::fabs(lev.sectors[s].floor_altitude - ob.y);
            if (off < best && inside(lev.sectors[s], ob.x, ob.z)) {
                best = off;
                sector_of[o] = static_cast<int>(s);
            }
        }
    }
    return true;
}

bool place_objects(const level::Lev& lev, const level::Objects& objects,
                   std::vector<int>& sector_of, double budget) {
    const std::size_t n = lev.sectors.size();
    sector_of.clear();
    // Each sector's bounds; those without finite ones are tested everywhere.
    std::vector<Bounds> bounds(n);
    std::vector<int> ends, anywhere;
    double anywhere_walls = 0;
    double lo_x = std::numeric_limits<double>::infinity(), hi_x = -lo_x, lo_z = lo_x, hi_z = -lo_x;
    for (std::size_t i = 0; i < n; ++i) {
        bounds[i] = bounds_of(lev.sectors[i], ends);
        const Bounds& b = bounds[i];
        if (b.kind == Bounds::kAnywhere) {
            anywhere.push_back(static_cast<int>(i));
            anywhere_walls += static_cast<double>(lev.sectors[i].walls.size());
        }
        if (b.kind != Bounds::kBox) continue;
        lo_x = std::min(lo_x, b.lo_x), hi_x = std::max(hi_x, b.hi_x);
        lo_z = std::min(lo_z, b.lo_z), hi_z = std::max(hi_z, b.hi_z);
    }
    if (!(lo_x <= hi_x)) lo_x = hi_x = lo_z = hi_z = 0;  // no finite bounds
    const Grid grid(lo_x, hi_x, lo_z, hi_z, n);
    // The cells each sector's bounds meet, counted before they are listed:
    // bounds that each cover much of the grid would make the lists
    // quadratic; then every sector is tested for every object, as far as
    // the budget allows.
    auto span = [&](const Bounds& b, int& c0, int& c1, int& r0, int& r1) {
        c0 = b.open ? 0 : grid.column(b.lo_x), c1 = grid.column(b.hi_x);
        r0 = grid.row(b.lo_z), r1 = grid.row(b.hi_z);
    };
    double entries = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (bounds[i].kind != Bounds::kBox) continue;
        int c0, c1, r0, r1;
        span(bounds[i], c0, c1, r0, r1);
        entries += static_cast<double>(c1 - c0 + 1) * static_cast<double>(r1 - r0 + 1);
    }
    const double kMaxEntries = 16.0 * static_cast<double>(n + grid.cells()) + 65536;
    if (entries > kMaxEntries) return place_objects_brute(lev, objects, sector_of, budget);
    // The lists, cell by cell in one array, in the order of the sectors.
    std::vector<std::uint32_t> first(grid.cells() + 1, 0), list;
    std::vector<double> cell_walls(grid.cells(), 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            if (bounds[i].kind != Bounds::kBox) continue;
            int c0, c1, r0, r1;
            span(bounds[i], c0, c1, r0, r1);
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    const std::size_t k = grid.cell(c, r);
                    if (pass == 0) {
                        ++first[k + 1];
                        cell_walls[k] += static_cast<double>(lev.sectors[i].walls.size());
                    } else {
                        list[first[k]++] = static_cast<std::uint32_t>(i);
                    }
                }
        }
        if (pass == 0) {
            for (std::size_t k = 0; k < grid.cells(); ++k) first[k + 1] += first[k];
            list.assign(first[grid.cells()], 0);
        } else {
            // Each cell's start has moved on to the next cell's: back by one.
            for (std::size_t k = grid.cells(); k > 0; --k) first[k] = first[k - 1];
            first[0] = 0;
        }
    }
    // The wall steps the objects' cells may take, against the budget.
    const std::size_t count = objects.objects.size();
    std::vector<std::size_t> cell_of(count);
    double work = anywhere_walls * static_cast<double>(count);
    for (std::size_t o = 0; o < count; ++o) {
        const auto& ob = objects.objects[o];
        cell_of[o] = grid.cell(grid.column(ob.x), grid.row(ob.z));
        work += cell_walls[cell_of[o]];
    }
    if (work > budget) return false;
    sector_of.assign(count, -1);
    for (std::size_t o = 0; o < count; ++o) {
        const auto& ob = objects.objects[o];
        double best_off = std::numeric_limits<double>::max();
        int best = -1;
        auto test = [&](int s) {
            const double off = std::fabs(lev.sectors[s].floor_altitude - ob.y);
            if (better(off, s, best_off, best) && inside(lev.sectors[s], ob.x, ob.z))
                best_off = off, best = s;
        };
        for (std::uint32_t k = first[cell_of[o]]; k < first[cell_of[o] + 1]; ++k) {
            const int s = static_cast<int>(list[k]);
            if (holds(bounds[s], ob.x, ob.z)) test(s);
        }
        for (int s : anywhere) test(s);
        sector_of[o] = best;
    }
    return true;
}

Map::Map(const level::Lev& lev, const level::Objects& objects, std::string title)
    : lev_(lev), objects_(objects), title_(std::move(title)) {
    start();
}

Map::Map(level::Lev&& lev, level::Objects&& objects, std::string title)
    : own_lev_(std::make_unique<const level::Lev>(std::move(lev))),
      own_objects_(std::make_unique<const level::Objects>(std::move(objects))),
      lev_(*own_lev_),
      objects_(*own_objects_),
      title_(std::move(title)) {
    start();
}

void Map::start() {
    int lowest = std::numeric_limits<int>::max();
    for (const auto& s : lev_.sectors) lowest = std::min(lowest, s.layer);
    layer_ = lev_.sectors.empty() ? 0 : lowest;
    place_objects();
    next_sector();
    fit();
}

void Map::refresh(bool objects_moved) {
    // Placing the objects costs objects times walls: only when they or the
    // sectors changed in number, or an object moved.
    if (objects_moved || object_sectors_.size() != objects_.objects.size() ||
        placed_sectors_ != lev_.sectors.size())
        place_objects();
    if (selected_ >= static_cast<int>(lev_.sectors.size())) selected_ = -1;
}

void Map::place_objects() {
    // Each object's layer: that of the sector it stands in whose floor lies
    // nearest its altitude (floors above one another share the map's area).
    placed_ = levmap::place_objects(lev_, objects_, object_sectors_);
    object_sectors_.resize(objects_.objects.size(), -1);
    object_layers_.assign(objects_.objects.size(), 0);
    for (std::size_t o = 0; o < object_sectors_.size(); ++o)
        if (object_sectors_[o] >= 0) object_layers_[o] = lev_.sectors[object_sectors_[o]].layer;
    placed_sectors_ = lev_.sectors.size();
}

double Map::world_x(double sx) const {
    return centre_x_ + (sx - area_cx()) / scale_;
}

double Map::world_z(double sy) const {
    return centre_z_ - (sy - area_cy()) / scale_;
}

void Map::centre_on(double x, double z) {
    centre_x_ = x, centre_z_ = z;
}

double Map::screen_x(double x) const {
    return area_cx() + (x - centre_x_) * scale_;
}

double Map::screen_y(double z) const {
    // Screen rows grow downwards while Z grows upwards, hence the minus: at scale 2 a point 5
    // units above the centre lands 10 pixels higher.
    return area_cy() - (z - centre_z_) * scale_;
}

bool Map::inside(int sector, double x, double z) const {
    return levmap::inside(lev_.sectors[sector], x, z);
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
    // The bounds start inverted and remain so only when the layer gave no wall to measure.
    if (lo_x > hi_x) {
        scale_ = 1, centre_x_ = centre_z_ = 0;
        return;
    }
    centre_x_ = (lo_x + hi_x) / 2, centre_z_ = (lo_z + hi_z) / 2;
    const double width = bgi::getmaxx() + 1 - 2 * kMargin;
    const double height = map_bottom() - map_top() - 2 * kMargin;
    const double dx = hi_x - lo_x, dz = hi_z - lo_z;
    double s = std::numeric_limits<double>::max();
    // An extent of zero sets no limit, and the tighter of the two scales wins so that both
    // directions fit. On a 640 by 480 screen the room is 608 by 407 pixels, so a layer of 304 by
    // 407 units gets min(2, 1) = 1.
    if (dx > 0) s = std::min(s, width / dx);
    if (dz > 0) s = std::min(s, height / dz);
    scale_ = std::clamp(s == std::numeric_limits<double>::max() ? 1.0 : s, 1e-6, 1e6);
}

void Map::pan(double dx_pixels, double dy_pixels) {
    centre_x_ += dx_pixels / scale_;
    // A positive dy moves the centre down the screen, which is towards smaller z.
    centre_z_ -= dy_pixels / scale_;
}

void Map::zoom(double factor) {
    // The lower limit keeps scale_ above zero, as pan() and select_at() divide by it.
    scale_ = std::clamp(scale_ * factor, 1e-6, 1e6);
}

void Map::change_layer(int direction) {
    std::set<int> layers;
    for (const auto& s : lev_.sectors) layers.insert(s.layer);
    if (direction > 0) {
        // Both searches are strict: with layers 0, 2 and 5 and layer 2 shown, up gives 5 and down
        // gives 0. Past either end the method returns with the selection and view untouched.
        auto it = layers.upper_bound(layer_);
        if (it == layers.end()) return;
        layer_ = *it;
    } else {
        auto it = layers.lower_bound(layer_);
        if (it == layers.begin()) return;
        layer_ = *std::prev(it);
    }
    // Clearing the selection makes next_sector() search from index 0 rather than from a sector of
    // the old layer.
    selected_ = -1;
    next_sector();
    fit();
}

void Map::next_sector() {
    const int n = static_cast<int>(lev_.sectors.size());
    // k runs up to n, so the current sector is tried last and stays selected when it is alone on
    // its layer. With 4 sectors and 2 selected the order is 3, 0, 1, 2.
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
    // The inverse of screen_x() and screen_y(); it must change along with them.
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
        // This is the area of the bounding box, not of the sector's outline; equal areas keep the
        // lower index.
        const double area = (hi_x - lo_x) * (hi_z - lo_z);
        if (area < best_area) best = s, best_area = area;
    }
    if (best >= 0) selected_ = best;
}

void Map::draw_sector_fill(int sector) const {
    // Scan lines from top to bottom. A wall crosses line y when one end lies
    // above it and the other not (lo <= y < hi). A line's pixels are those
    // between its 1st and 2nd crossing, the 3rd and 4th and so on: pixel c
    // is one when an odd number of crossings lie left of it, or an even
    // number do and one lies on it. So only where each crossing lies counts:
    // left of the screen, right of it, or in which column and whether on it.
    // Along a wall the crossing moves one way, so the lines of one place
    // form runs, found by search: a wall costs a few steps a column it
    // passes, not one a line. The runs go into tables of changes from one
    // line to the next, added up line by line.
    const auto& s = lev_.sectors[sector];
    const int top = static_cast<int>(map_top()), bottom = static_cast<int>(map_bottom());
    if (bottom < top) return;
    const int mx = bgi::getmaxx();
    const std::size_t rows = static_cast<std::size_t>(bottom - top) + 1;
    const std::size_t cols = static_cast<std::size_t>(mx) + 2;
    // Per line: crossings left of the screen, right of it, all of them; per
    // line and column c: in [c, c + 1) (at c + 1), exactly on c (at c).
    std::vector<int> before(rows + 1), after(rows + 1), count(rows + 1);
    std::vector<int> in_column((rows + 1) * cols), on((rows + 1) * cols);
    const long right_of_screen = 2L * (mx + 1);
    for (const auto& w : s.walls) {
        const double ay = screen_y(s.vertices[w.left].z), by = screen_y(s.vertices[w.right].z);
        const double lo = std::min(ay, by), hi = std::max(ay, by);
        if (!(lo < hi)) continue;  // level: crosses no line
        const double from = std::max<double>(top, std::ceil(lo));
        const double to = std::min<double>(bottom, std::ceil(hi) - 1);
        if (from > to) continue;
        const double ax = screen_x(s.vertices[w.left].x), bx = screen_x(s.vertices[w.right].x);
        const double dx = bx - ax, dy = by - ay;
        const int first = static_cast<int>(from), last_line = static_cast<int>(to);
        ++count[first - top];
        --count[last_line + 1 - top];
        // Where the crossing of line y lies: -1 left of the screen, 2c in
        // column c, 2c + 1 on it, right_of_screen right of it, -2 no number.
        auto place = [&](int y) {
            const double x = ax + (y - ay) * dx / dy;
            if (!(x >= 0)) return x < 0 ? -1L : -2L;
            if (x > mx) return right_of_screen;
            const double c = std::floor(x);
            return 2 * static_cast<long>(c) + (c == x ? 1 : 0);
        };
        const long last_place = place(last_line);
        for (int y = first; y <= last_line;) {
            const long k = place(y);
            int last = last_line;
            if (k != last_place) {  // the run ends before the last line
                last = y;
                int step = 1;
                while (last + step < last_line && place(last + step) == k) last += step, step *= 2;
                for (step /= 2; step >= 1; step /= 2)
                    if (last + step < last_line && place(last + step) == k) last += step;
            }
            const auto a = static_cast<std::size_t>(y - top);
            const auto b = static_cast<std::size_t>(last + 1 - top);
            if (k == -1) {
                ++before[a], --before[b];
            } else if (k == right_of_screen) {
                ++after[a], --after[b];
            } else if (k >= 0) {
                const auto c = static_cast<std::size_t>(k / 2);
                ++in_column[a * cols + c + 1], --in_column[b * cols + c + 1];
                if (k % 2) ++on[a * cols + c], --on[b * cols + c];
            } else {
                --count[a], ++count[b];
            }
            y = last + 1;
        }
    }
    std::vector<int> column_row(cols), on_row(cols);
    int before_row = 0, after_row = 0, count_row = 0;
    bgi::setcolor(kFill);
    for (int y = top; y <= bottom; ++y) {
        const auto r = static_cast<std::size_t>(y - top);
        before_row += before[r], after_row += after[r], count_row += count[r];
        for (std::size_t c = 0; c < cols; ++c) {
            column_row[c] += in_column[r * cols + c];
            on_row[c] += on[r * cols + c];
        }
        // Of an odd number of crossings the rightmost has no partner: no
        // pixel from it on is filled, but one that another crossing shares.
        int cut = mx + 1, keep = -1;
        if (count_row % 2 != 0 && after_row == 0) {
            int c = mx;
            while (c >= 0 && column_row[c + 1] == 0) --c;
            if (c < 0) {
                cut = 0;
            } else if (on_row[c] == column_row[c + 1]) {  // the rightmost lies on c
                cut = c;
                if (column_row[c + 1] >= 2) keep = c;
            } else {
                cut = c + 1;
            }
        }
        int left = before_row;
        int run = -1;  // the first column of the run being filled
        for (int c = 0; c <= mx + 1; ++c) {
            bool filled = false;
            if (c <= mx) {
                left += column_row[c];
                filled = (left % 2 != 0 || on_row[c] > 0) && (c < cut || c == keep);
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
    const Area area;
    for (std::size_t o = 0; o < objects_.objects.size(); ++o) {
        const auto& ob = objects_.objects[o];
        if (placed_ && (object_sectors_[o] < 0 || object_layers_[o] != layer_)) continue;
        const double x = screen_x(ob.x), y = screen_y(ob.z);
        const int colour = colour_of(ob.class_name);
        segment(area, x - 3, y, x + 3, y, colour);
        segment(area, x, y - 3, x, y + 3, colour);
    }
}

void Map::draw_text() const {
    // Room for 80 characters and the terminating null; snprintf cuts a longer title or name.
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
    const Area area;
    // screen_x and screen_y, the area's centre looked up once.
    const double cx = area_cx(), cy = area_cy();
    auto sx = [&](double x) { return cx + (x - centre_x_) * scale_; };
    auto sy = [&](double z) { return cy - (z - centre_z_) * scale_; };
    for (const auto& s : lev_.sectors) {
        if (s.layer != layer_) continue;
        for (const auto& w : s.walls) {
            const auto& a = s.vertices[w.left];
            const auto& b = s.vertices[w.right];
            segment(area, sx(a.x), sy(a.z), sx(b.x), sy(b.z), w.adjoin >= 0 ? kAdjoined : kSolid);
        }
    }
    draw_objects();
    draw_text();
}

}  // namespace levmap
