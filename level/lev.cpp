// The geometry of a .LEV: sectors with their vertices and walls. Walls are
// checked once the whole file is read, against their sector's vertices and
// the list of sectors.
#include <utility>

#include "level/level.hpp"
#include "level/words.hpp"

namespace level {
namespace {

using namespace words;

struct Reading {
    Sector sector;
    std::vector<bool> usable;  // per vertex: its coordinates were good
};

// Reads the line into the sector being read; false when it is damaged.
bool sector_line(const Line& l, Reading& r) {
    Sector& s = r.sector;
    const std::string& k = l[0];
    if (is(k, "NAME")) {
        s.name = l.size() > 1 ? l[1] : "";
        return true;
    }
    if (is(k, "AMBIENT")) return l.size() > 1 && to_int(l[1], s.ambient);
    if (is(k, "LAYER")) return l.size() > 1 && to_int(l[1], s.layer);
    if (is(k, "FLOOR") || is(k, "CEILING")) {
        const bool floor = is(k, "FLOOR");
        if (l.size() < 3) return false;
        if (is(l[1], "TEXTURE")) return to_int(l[2], floor ? s.floor_texture : s.ceiling_texture);
        if (is(l[1], "ALTITUDE"))
            return to_double(l[2], floor ? s.floor_altitude : s.ceiling_altitude);
        return true;
    }
    if (is(k, "X:")) {
        Vertex v;
        const bool ok = field_double(l, "X:", v.x) && field_double(l, "Z:", v.z);
        s.vertices.push_back(ok ? v : Vertex{});
        r.usable.push_back(ok);
        return ok;
    }
    if (is(k, "WALL")) {
        Wall w;
        if (!field_int(l, "LEFT:", w.left) || !field_int(l, "RIGHT:", w.right)) return false;
        if (!field_int(l, "ADJOIN:", w.adjoin)) w.adjoin = -1;
        if (!field_int(l, "MIRROR:", w.mirror)) w.mirror = -1;
        s.walls.push_back(w);
        return true;
    }
    return true;  // a key not used here
}

// Drops the walls that name missing or damaged vertices; a wall adjoining
// a sector that does not exist becomes solid. Counts what it mends.
void check_walls(Reading& r, long sectors, long& damaged) {
    auto& walls = r.sector.walls;
    const long n = static_cast<long>(r.usable.size());
    std::vector<Wall> kept;
    for (Wall w : walls) {
        if (w.left < 0 || w.right < 0 || w.left >= n || w.right >= n || !r.usable[w.left] ||
            !r.usable[w.right]) {
            ++damaged;
            continue;
        }
        if (w.adjoin < -1 || w.adjoin >= sectors) {
            ++damaged;
            w.adjoin = -1;
        }
        if (w.adjoin == -1) w.mirror = -1;
        kept.push_back(w);
    }
    walls = std::move(kept);
}

}  // namespace

std::string Lev::texture_name(int index) const {
    if (index < 0 || index >= static_cast<int>(textures.size())) return "none";
    return textures[index];
}

Lev read_lev(Bytes file) {
    Lev lev;
    std::vector<Reading> read;
    each_line(file, [&](const Line& l) {
        const std::string& k = l[0];
        bool ok = true;
        if (is(k, "SECTOR")) {
            read.emplace_back();
        } else if (is(k, "LEVELNAME")) {
            lev.name = l.size() > 1 ? l[1] : "";
        } else if (is(k, "PALETTE")) {
            lev.palette = l.size() > 1 ? l[1] : "";
        } else if (is(k, "TEXTURE:")) {
            ok = l.size() > 1;
            if (ok) lev.textures.push_back(l[1]);
        } else if (!read.empty()) {
            ok = sector_line(l, read.back());
        }
        if (!ok) ++lev.damaged;
    });
    const long sectors = static_cast<long>(read.size());
    for (Reading& r : read) {
        check_walls(r, sectors, lev.damaged);
        lev.sectors.push_back(std::move(r.sector));
    }
    return lev;
}

}  // namespace level
