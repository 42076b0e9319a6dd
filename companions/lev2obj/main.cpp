// lev2obj LEVEL.LEV OUT.OBJ [PALETTE.PAL]: exports a level's geometry to
// Wavefront OBJ with its MTL beside it, for viewing in a 3D tool: each
// sector a group of its floor, its ceiling and the visible parts of its
// walls (a solid wall whole, an adjoined one where the sector beyond has a
// higher floor or a lower ceiling), textures as materials with PNG pictures
// beside the OBJ, Y up (north towards -Z). Sectors whose walls do not close are skipped with a
// warning naming them.
// Exit codes: 0 done, 10 usage, 20 an input cannot be read, 30 an output
// cannot be written, 40 the level holds no sector to export.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "companions/args.hpp"
#include "companions/export.hpp"
#include "level/level.hpp"
#include "level/words.hpp"
#include "model/model.hpp"
#include "model/obj.hpp"
#include "platform/dos/dos.hpp"

namespace {

constexpr long kMaxLevelBytes = 8L << 20;
// Texture pixels a level unit.
constexpr double kPixelsPerUnit = 8;
// Holes are joined to a sector's outline one by one, each against the whole
// outline: more loops than this make the sector too costly to join.
constexpr std::size_t kMaxLoops = 256;

// The textures of one WALL line, as the level module skips them.
struct WallTextures {
    int left = -1, right = -1;
    int mid = -1, top = -1, bot = -1;
};

// For each sector, its WALL lines' vertices and textures in file order.
std::vector<std::vector<WallTextures>> wall_textures(level::Bytes file) {
    using namespace level::words;
    std::vector<std::vector<WallTextures>> out;
    level::each_line(file, [&](const Line& l) {
        if (is(l[0], "SECTOR")) {
            out.emplace_back();
        } else if (is(l[0], "WALL") && !out.empty()) {
            WallTextures w;
            field_int(l, "LEFT:", w.left);
            field_int(l, "RIGHT:", w.right);
            field_int(l, "MID:", w.mid);
            field_int(l, "TOP:", w.top);
            field_int(l, "BOT:", w.bot);
            out.back().push_back(w);
        }
    });
    return out;
}

using Loop = std::vector<int>;  // vertex indices of the sector

// The sector's walls chained into closed loops; false when a wall's end
// starts no wall, or two walls start at one vertex.
bool loops_of(const level::Sector& s, std::vector<Loop>& loops,
              std::vector<std::vector<int>>& walls) {
    const int n = static_cast<int>(s.vertices.size());
    std::vector<int> from(static_cast<std::size_t>(n), -1);
    for (std::size_t w = 0; w < s.walls.size(); ++w) {
        int& slot = from[static_cast<std::size_t>(s.walls[w].left)];
        if (slot >= 0) return false;
        slot = static_cast<int>(w);
    }
    std::vector<bool> used(s.walls.size(), false);
    for (std::size_t start = 0; start < s.walls.size(); ++start) {
        if (used[start]) continue;
        Loop loop;
        std::vector<int> loop_walls;
        int w = static_cast<int>(start);
        while (!used[static_cast<std::size_t>(w)]) {
            used[static_cast<std::size_t>(w)] = true;
            loop.push_back(s.walls[static_cast<std::size_t>(w)].left);
            loop_walls.push_back(w);
            w = from[static_cast<std::size_t>(s.walls[static_cast<std::size_t>(w)].right)];
            if (w < 0) return false;
        }
        if (w != static_cast<int>(start)) return false;  // joined another loop midway
        loops.push_back(std::move(loop));
        walls.push_back(std::move(loop_walls));
    }
    return !loops.empty();
}

// Twice the signed area on the map (positive: anticlockwise with X to the
// right and Z up the page, as the OBJ is seen from above once Y is up).
double area2(const level::Sector& s, const Loop& loop) {
    double a = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const level::Vertex& p = s.vertices[static_cast<std::size_t>(loop[i])];
        const level::Vertex& q = s.vertices[static_cast<std::size_t>(loop[(i + 1) % loop.size()])];
        a += p.x * q.z - p.z * q.x;
    }
    return a;
}

// The vertex of the outline `out` (anticlockwise) that the hole's vertex m
// sees: a ray from m towards +X meets the outline's nearest edge at i; the
// end of that edge of greater X is seen unless reflex vertices of the
// outline lie in the triangle of m, i and that end, and then the one of
// them at the least angle from the ray (the nearest of equals) is. The
// nearest vertex alone may lie behind a wall.
std::size_t seen_vertex(const level::Sector& s, const Loop& out, const level::Vertex& m) {
    auto at = [&](std::size_t k) -> const level::Vertex& {
        return s.vertices[static_cast<std::size_t>(out[k % out.size()])];
    };
    const std::size_t n = out.size();
    double hit = 1e300;
    std::size_t edge = n;
    for (std::size_t k = 0; k < n; ++k) {
        const level::Vertex &a = at(k), &b = at(k + 1);
        if (a.z == b.z || m.z < std::min(a.z, b.z) || m.z > std::max(a.z, b.z)) continue;
        const double x = a.x + (m.z - a.z) * (b.x - a.x) / (b.z - a.z);
        if (x >= m.x && x < hit) hit = x, edge = k;
    }
    if (edge == n) {  // no edge east of the hole: a damaged level; its nearest vertex
        std::size_t best = 0;
        double best_d = 1e300;
        for (std::size_t k = 0; k < n; ++k) {
            const double d = std::hypot(at(k).x - m.x, at(k).z - m.z);
            if (d < best_d) best_d = d, best = k;
        }
        return best;
    }
    const std::size_t end = at(edge).x > at(edge + 1).x ? edge : (edge + 1) % n;
    const level::Vertex& e = at(end);
    if (e.z == m.z) return end;  // the ray meets it: nothing lies between
    const level::Vertex i{hit, m.z};
    auto cross = [](const level::Vertex& o, const level::Vertex& p, const level::Vertex& q) {
        return (p.x - o.x) * (q.z - o.z) - (p.z - o.z) * (q.x - o.x);
    };
    // Inside or on the triangle m, i, e (either way round).
    const double turn = cross(m, i, e);
    auto inside = [&](const level::Vertex& p) {
        const double c1 = cross(m, i, p), c2 = cross(i, e, p), c3 = cross(e, m, p);
        return turn > 0 ? c1 >= 0 && c2 >= 0 && c3 >= 0 : c1 <= 0 && c2 <= 0 && c3 <= 0;
    };
    std::size_t best = end;
    double best_angle = std::atan2(std::fabs(e.z - m.z), e.x - m.x);
    double best_d = std::hypot(e.x - m.x, e.z - m.z);
    for (std::size_t k = 0; k < n; ++k) {
        const level::Vertex &p = at(k), &prev = at(k + n - 1), &next = at(k + 1);
        if (k == end || cross(prev, p, next) >= 0 || !inside(p)) continue;  // not reflex
        const double angle = std::atan2(std::fabs(p.z - m.z), p.x - m.x);
        const double d = std::hypot(p.x - m.x, p.z - m.z);
        if (angle < best_angle || (angle == best_angle && d < best_d))
            best = k, best_angle = angle, best_d = d;
    }
    return best;
}

// The outer loop with the holes joined to it, from the hole farthest east
// to the nearest west, each by a seam from its vertex of greatest X to a
// vertex of the outline so far that it sees: one polygon a 3D tool fills.
Loop outline(const level::Sector& s, std::vector<Loop> loops) {
    std::size_t outer = 0;
    for (std::size_t i = 1; i < loops.size(); ++i)
        if (std::fabs(area2(s, loops[i])) > std::fabs(area2(s, loops[outer]))) outer = i;
    Loop out = loops[outer];
    if (area2(s, out) < 0) std::reverse(out.begin(), out.end());
    // Each hole with its vertex of greatest X (the first of equals).
    std::vector<std::pair<Loop, std::size_t>> holes;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (i == outer) continue;
        Loop hole = loops[i];
        if (area2(s, hole) > 0) std::reverse(hole.begin(), hole.end());
        std::size_t h = 0;
        for (std::size_t k = 1; k < hole.size(); ++k)
            if (s.vertices[static_cast<std::size_t>(hole[k])].x >
                s.vertices[static_cast<std::size_t>(hole[h])].x)
                h = k;
        holes.emplace_back(std::move(hole), h);
    }
    auto east = [&](const std::pair<Loop, std::size_t>& hole) {
        return s.vertices[static_cast<std::size_t>(hole.first[hole.second])].x;
    };
    std::stable_sort(holes.begin(), holes.end(),
                     [&](const auto& a, const auto& b) { return east(a) > east(b); });
    for (const auto& [hole, h] : holes) {
        const std::size_t best = seen_vertex(s, out, s.vertices[static_cast<std::size_t>(hole[h])]);
        Loop joined(out.begin(), out.begin() + static_cast<long>(best) + 1);
        for (std::size_t k = 0; k <= hole.size(); ++k)
            joined.push_back(hole[(h + k) % hole.size()]);
        joined.insert(joined.end(), out.begin() + static_cast<long>(best), out.end());
        out = std::move(joined);
    }
    return out;
}

struct Exporter {
    const level::Lev& lev;
    companions::Textures& textures;
    model::Mesh mesh;
    int plain = -1;  // the material of untextured faces

    int untextured() {
        if (plain < 0)
            plain = mesh.material("untextured", [] {
                model::Material m;
                m.red = m.green = m.blue = 0.6;
                return m;
            });
        return plain;
    }

    // A face of the corners (x, altitude, z) with texture coordinates (u, v)
    // in texture pixels, in the material of texture index t.
    struct Corner {
        double x, alt, z, u, v;
    };
    void face(model::Group& g, int t, const std::vector<Corner>& corners) {
        model::Face f;
        int w = 0, h = 0;
        f.material =
            t >= 0 && t < static_cast<int>(lev.textures.size())
                ? textures.material(mesh, lev.textures[static_cast<std::size_t>(t)], &w, &h)
                : -1;
        const bool textured = f.material >= 0 && w > 0 && h > 0;
        if (!textured) f.material = untextured();
        for (const Corner& c : corners) {
            f.v.push_back(static_cast<int>(mesh.vertices.size()));
            // Altitudes grow downwards: Y up by half a turn about X, the
            // level's north towards the OBJ's -Z, so that nothing is mirrored.
            mesh.vertices.push_back({c.x, -c.alt, -c.z});
            if (textured) {
                f.vt.push_back(static_cast<int>(mesh.uvs.size()));
                mesh.uvs.push_back({c.u / w, c.v / h});
            }
        }
        g.faces.push_back(std::move(f));
    }

    // The wall's part from altitude `low` (the lower edge, the greater
    // altitude) up to `high`, facing into the sector.
    void wall(model::Group& g, int t, const level::Vertex& a, const level::Vertex& b, double low,
              double high, bool interior_left) {
        if (!(low > high)) return;
        const double len = std::hypot(b.x - a.x, b.z - a.z) * kPixelsPerUnit;
        const double up = (low - high) * kPixelsPerUnit;
        std::vector<Corner> c = {{a.x, low, a.z, 0, 0},
                                 {b.x, low, b.z, len, 0},
                                 {b.x, high, b.z, len, up},
                                 {a.x, high, a.z, 0, up}};
        // These corners face right of the wall's direction seen from above.
        if (interior_left) std::reverse(c.begin(), c.end());
        face(g, t, c);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || companions::refuses_dash("lev2obj", argc, argv)) {
        std::fprintf(stderr, "Usage is lev2obj level.lev out.obj [palette.pal]\n");
        return 10;
    }
    const std::string in = argv[1], out = argv[2];
    std::vector<std::uint8_t> bytes;
    if (!dos::read_whole_file(in, bytes, kMaxLevelBytes)) {
        std::fprintf(stderr, "lev2obj: cannot read %s\n", dos::printable(in).c_str());
        return 20;
    }
    const level::Lev lev = level::read_lev(bytes);
    const auto side = wall_textures(bytes);
    bytes.clear();
    const std::string dir = model::directory_of(in);
    const texture::Palette palette =
        companions::find_palette("lev2obj", argc == 4 ? argv[3] : "", lev.palette, dir);
    companions::Textures textures("lev2obj", dir, model::directory_of(out), palette);
    Exporter x{lev, textures, {}};
    long skipped = 0;
    for (std::size_t i = 0; i < lev.sectors.size(); ++i) {
        const level::Sector& s = lev.sectors[i];
        std::vector<Loop> loops;
        std::vector<std::vector<int>> loop_walls;
        const bool closed = loops_of(s, loops, loop_walls);
        if (!closed || loops.size() > kMaxLoops) {
            std::fprintf(stderr, "lev2obj: sector %zu (\"%s\") skipped: %s\n", i,
                         dos::printable(s.name).c_str(),
                         closed ? "more than 256 loops of walls" : "its walls do not close");
            ++skipped;
            continue;
        }
        // The textures of the walls kept, matched to the WALL lines in order.
        std::vector<WallTextures> wt(s.walls.size());
        if (i < side.size()) {
            std::size_t k = 0;
            for (const WallTextures& t : side[i])
                if (k < s.walls.size() && t.left == s.walls[k].left && t.right == s.walls[k].right)
                    wt[k++] = t;
        }
        model::Group g;
        g.name = s.name.empty() ? "sector_" + std::to_string(i) : s.name;
        const Loop edge = outline(s, loops);
        std::vector<Exporter::Corner> floor, ceiling;
        for (int v : edge) {
            const level::Vertex& p = s.vertices[static_cast<std::size_t>(v)];
            floor.push_back(
                {p.x, s.floor_altitude, p.z, p.x * kPixelsPerUnit, p.z * kPixelsPerUnit});
        }
        for (auto it = floor.rbegin(); it != floor.rend(); ++it)
            ceiling.push_back({it->x, s.ceiling_altitude, it->z, it->u, it->v});
        x.face(g, s.floor_texture, floor);
        x.face(g, s.ceiling_texture, ceiling);
        // The interior lies left of each wall when the outer loop, in wall
        // order, runs anticlockwise.
        std::size_t outer = 0;
        for (std::size_t l = 1; l < loops.size(); ++l)
            if (std::fabs(area2(s, loops[l])) > std::fabs(area2(s, loops[outer]))) outer = l;
        const bool interior_left = area2(s, loops[outer]) > 0;
        for (std::size_t w = 0; w < s.walls.size(); ++w) {
            const level::Wall& wall = s.walls[w];
            const level::Vertex& a = s.vertices[static_cast<std::size_t>(wall.left)];
            const level::Vertex& b = s.vertices[static_cast<std::size_t>(wall.right)];
            if (wall.adjoin < 0) {
                x.wall(g, wt[w].mid, a, b, s.floor_altitude, s.ceiling_altitude, interior_left);
                continue;
            }
            const level::Sector& n = lev.sectors[static_cast<std::size_t>(wall.adjoin)];
            // Seen from this sector, a part ends at its own floor and ceiling
            // (altitudes grow downwards): a sector beyond that lies wholly
            // above or below shows one part, the whole wall.
            x.wall(g, wt[w].top, a, b, std::min(n.ceiling_altitude, s.floor_altitude),
                   s.ceiling_altitude, interior_left);
            x.wall(g, wt[w].bot, a, b, s.floor_altitude,
                   std::max(n.floor_altitude, s.ceiling_altitude), interior_left);
        }
        x.mesh.groups.push_back(std::move(g));
    }
    if (x.mesh.groups.empty()) {
        std::fprintf(stderr, "lev2obj: %s: no sector to export\n", dos::printable(in).c_str());
        return 40;
    }
    if (textures.failed() || !companions::write_obj("lev2obj", out, x.mesh)) return 30;
    std::printf("%s -> %s (%zu sectors, %ld skipped, %zu vertices, %zu materials)\n",
                dos::printable(in).c_str(), dos::printable(out).c_str(), x.mesh.groups.size(),
                skipped, x.mesh.vertices.size(), x.mesh.materials.size());
    return 0;
}
