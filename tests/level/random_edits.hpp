// Random levels and random edits of them, for the undo property test and
// its fuzz target: a grid of square rooms joined by paired walls, in a
// random style of numbers and line ends, with comments, objects and INF
// items naming rooms and walls; edits drawn from every operation with
// arguments that are often valid and sometimes not.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "level/edit.hpp"
#include "level/model.hpp"

namespace level_test {

// Builds the texts of a small level and then drives an editor over it, one random call at a time.
// The first function writes LEV, O and INF texts that agree with each other, so that the names and
// numbers in one refer to things in another. The second reads the editor's present model, picks an
// operation and passes on whether it was done. Both draw from the generator the caller hands in
// and keep no state between calls, so its seed decides the run and each draw shifts all later
// ones.
struct LevelFiles {
    std::string lev, o, inf;
};

inline LevelFiles random_level(std::mt19937& r) {
    auto pick = [&](int n) { return static_cast<int>(r() % static_cast<unsigned>(n)); };
    const int cols = 1 + pick(4), rows = 1 + pick(3);
    const char* eol = pick(2) ? "\r\n" : "\n";
    // One level in three is written in whole numbers: num(32) gives "32" there and "32.00" in the
    // others. Coordinates are multiples of 4, so rounding loses nothing.
    const int decimals = pick(3) == 0 ? 0 : 2;
    auto num = [&](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.*f", decimals, v);
        return std::string(b);
    };
    // About one call in six adds a line, either a note or a blank one, so the reader meets both
    // between sectors, vertices and walls.
    auto comment = [&](std::string& s) {
        if (pick(6) == 0) s += std::string(pick(2) ? "# note" : "") + eol;
    };
    const double size = 32;
    const int n = cols * rows;
    std::string lev = std::string("LEV 2.1") + eol + "LEVELNAME R" + eol + "TEXTURES 2" + eol +
                      " TEXTURE: A.BM" + eol + " TEXTURE: B.BM" + eol + "NUMSECTORS " +
                      std::to_string(n) + eol;
    // Room (i, j): corners counter-clockwise from (i, j); wall k from corner
    // k to k + 1; walls 0 (south), 1 (east), 2 (north), 3 (west).
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            // Rooms are numbered row by row, in the order they are written, so the number after
            // SECTOR is also the room's position in the file.
            const int s = j * cols + i;
            lev += "SECTOR " + std::to_string(s) + eol;
            comment(lev);
            lev += " NAME room" + std::to_string(s) + eol;
            lev += " AMBIENT " + std::to_string(pick(32)) + eol;
            lev += " FLOOR TEXTURE 1 0.00 0.00 4" + std::string(eol) + " FLOOR ALTITUDE 0.00" + eol;
            lev += " CEILING TEXTURE 0 0.00 0.00 4" + std::string(eol) +
                   " CEILING ALTITUDE -16.00" + eol;
            lev += " LAYER " + std::to_string(pick(2)) + eol + " VERTICES 4" + eol;
            const double x = i * size, z = j * size;
            const double cx[4] = {x, x + size, x + size, x}, cz[4] = {z, z, z + size, z + size};
            for (int k = 0; k < 4; ++k) {
                comment(lev);
                lev += "  X: " + num(cx[k]) + " Z: " + num(cz[k]) + eol;
            }
            lev += " WALLS 4" + std::string(eol);
            // The neighbour across each wall, or -1 at the grid's edge. With 3 columns and 3 rows,
            // room 4 has 1 to the south, 5 east, 7 north and 3 west.
            const int next[4] = {j > 0 ? s - cols : -1, i + 1 < cols ? s + 1 : -1,
                                 j + 1 < rows ? s + cols : -1, i > 0 ? s - 1 : -1};
            for (int k = 0; k < 4; ++k) {
                comment(lev);
                // The shared wall is the opposite one in the neighbour: east (1) meets west (3),
                // north (2) meets south (0). A solid wall needs -1 in both fields.
                const int adj = next[k], mirror = adj < 0 ? -1 : (k + 2) % 4;
                lev +=
                    "  WALL LEFT: " + std::to_string(k) + " RIGHT: " + std::to_string((k + 1) % 4) +
                    " MID: 0 0.00 0.00 0 TOP: 0 0.00 0.00 0 BOT: 0 0.00 0.00 0 SIGN: -1 0.00 0.00 "
                    "ADJOIN: " +
                    std::to_string(adj) + " MIRROR: " + std::to_string(mirror) +
                    " WALK: " + std::to_string(adj) + " FLAGS: 0 0 0 LIGHT: 0" + eol;
            }
            if (pick(2)) lev += eol;
        }
    std::string o = std::string("O 1.1") + eol + "PODS 1" + eol + " POD: CRATE.3DO" + eol +
                    "SPRS 0" + eol + "OBJECTS 2" + eol;
    // Both objects stand in room 0, which spans 0 to 32 each way and exists even in a one-room
    // level.
    o += " CLASS: SPIRIT DATA: 0 X: " + num(4) + " Y: 0.00 Z: " + num(4) +
         " PCH: 0.00 YAW: 0.00 ROL: 0.00 DIFF: 1" + eol + "  SEQ" + eol + "   LOGIC: PLAYER" + eol +
         "  SEQEND" + eol;
    o += " CLASS: 3D DATA: 0 X: " + num(20) + " Y: 0.00 Z: " + num(20) +
         " PCH: 0.00 YAW: 90.00 ROL: 0.00 DIFF: 1" + eol;
    std::string inf = std::string("INF 1.0") + eol + "ITEMS 2" + eol;
    // The two rooms may be the same one, in which case an item names its own sector as client or
    // slave.
    const int a = pick(n), b = pick(n);
    inf += "ITEM: LINE NAME: room" + std::to_string(a) + " NUM: " + std::to_string(pick(4)) + eol;
    inf += " SEQ" + std::string(eol) + "  CLIENT: room" + std::to_string(b) + eol + " SEQEND" + eol;
    inf += "ITEM: SECTOR NAME: room" + std::to_string(b) + eol + " SEQ" + eol + "  SLAVE: room" +
           std::to_string(a) + eol + " SEQEND" + eol;
    return {lev, o, inf};
}

// One random edit; true when the editor did it.
inline bool random_edit(level::Editor& e, std::mt19937& r) {
    const level::Model& m = e.model();
    auto pick = [&](int n) {
        // A count of zero gives 0 without a draw, which avoids a modulo by zero once edits have
        // emptied a list.
        return n <= 0 ? 0 : static_cast<int>(r() % static_cast<unsigned>(n));
    };
    const int ns = static_cast<int>(m.lev.sectors.size());
    // Runs from -1 to ns, so both ends just outside the valid range turn up.
    const int s = pick(ns + 1) - (pick(8) == 0 ? 1 : 0);
    const bool valid = s >= 0 && s < ns;
    const int nw = valid ? static_cast<int>(m.lev.sectors[s].walls.size()) : 1;
    const int nv = valid ? static_cast<int>(m.lev.sectors[s].vertices.size()) : 1;
    const int w = pick(nw), v = pick(nv);
    const double d = (pick(17) - 8) * 2.0;
    const int no = static_cast<int>(m.objects.objects.size());
    switch (pick(18)) {
        case 0:
        case 1:
            return e.move_vertices({{s, v}}, d, (pick(9) - 4) * 1.0);
        case 2:
        case 3:
            // Without a wall of its own, an index the editor must refuse.
            if (!valid || m.lev.sectors[s].walls.empty()) return e.split_wall(s, w, 0, 0);
            {
                const auto& S = m.lev.sectors[s];
                const auto& a = S.vertices[S.walls[w].left];
                const auto& b = S.vertices[S.walls[w].right];
                // A quarter, half or three quarters along the wall: from (0, 0) to (32, 0) the
                // split falls at x = 8, 16 or 24.
                const double t = (1 + pick(3)) / 4.0;
                return e.split_wall(s, w, a.x + t * (b.x - a.x), a.z + t * (b.z - a.z));
            }
        case 4:
            return e.delete_vertex(s, v);
        case 5: {
            const double x = pick(6) * 32.0, z = -32.0 * (1 + pick(2));
            // Below the grid: its top edge on the south wall of a room of row 0.
            if (pick(2)) return e.new_sector({{x, z}, {x + 32, z}, {x + 32, 0}, {x, 0}}, s);
            // A triangle that touches z = 0 at one corner alone, so it has no edge there to share
            // with a room.
            return e.new_sector({{x, 0}, {x, z}, {x + 32, z}}, s);
        }
        case 6:
            // The neighbour is -1 when the chosen wall is solid, so this also asks for joins with
            // no second sector.
            return e.join_sectors(s, valid && nw ? m.lev.sectors[s].walls[w].adjoin : pick(ns));
        case 7:
            return e.make_solid(s, w);
        case 8:
            // Two draws in three return false without calling the editor, so sectors are deleted
            // less often.
            return pick(3) == 0 && e.delete_sector(s);
        case 9: {
            static const char* const keys[] = {"AMBIENT", "FLOOR ALTITUDE", "CEILING TEXTURE",
                                               "FLAGS",   "LAYER",          "FLOOR TEXTURE"};
            return e.set_sector(s, keys[pick(6)], 1 + pick(2), std::to_string(pick(40) - 8));
        }
        case 10:
            return e.rename_sector(s, pick(4) ? "new" + std::to_string(pick(100)) : "");
        case 11: {
            static const char* const keys[] = {"MID:", "TOP:", "SIGN:", "LIGHT:", "FLAGS:"};
            // The result is a number, not a bool: 0 counts as done, so it is compared and not
            // converted.
            if (pick(3) == 0)
                return e.texture(pick(2) ? "A.BM" : "C" + std::to_string(pick(5)) + ".BM") >= 0;
            return e.set_wall(s, w, keys[pick(5)], 1 + pick(3), std::to_string(pick(4)));
        }
        case 12:
            // Class and file are drawn separately, so a SPRITE may be given a 3DO.
            return e.add_object(pick(2) ? "3D" : "SPRITE", pick(2) ? "CRATE.3DO" : "NEW.WAX", d, 0,
                                d * 2);
        case 13:
            return pick(2) ? e.move_object(pick(no + 1), d, -d)
                           : e.turn_object(pick(no + 1), d * 17);
        case 14:
            // The logic's index can be one past the last object; the difficulty's cannot, but its
            // value runs from -3 to 3.
            return pick(2) ? e.set_logic(pick(no + 1), {"LOGIC: GUARD", "EYE: TRUE"})
                           : e.set_difficulty(pick(no), pick(7) - 3);
        case 16:
            return e.drop_texture(pick(static_cast<int>(m.lev.textures.size()) + 1));
        case 17:
            return e.pair_mirror(s, w, pick(4));
        default:
            // Reached by 15, the one draw without a case of its own.
            return e.delete_object(pick(no + 1));
    }
}

}  // namespace level_test
