// The sample's levels: rooms and doors on two floors as LEV sectors, and
// their objects as O files.
#include "tools/mkdemo/levels.hpp"

#include <cstdio>
#include <vector>

namespace mkdemo {
namespace {

// Lays out a level as a grid of square rooms joined by door sectors, on two floors, and writes it
// as LEV text with matching objects as O text. plan_sectors appends both floors to one vector,
// whose indexes serve as the sector numbers in the output, then set_mirrors pairs the walls once
// every outline is complete. lev_text prints that plan; o_text never sees it and places objects
// from the same spacing constants, so a change of layout has to suit both. Rooms are 64 wide and
// start every 96, which leaves 32 for a door between them.
constexpr double kRoom = 64, kStep = 96, kDoorFrom = 24, kDoorTo = 40;

// left and right index the vertices of the wall's own sector, adjoin is a sector index and mirror
// a wall index within that sector. -1 means none; in right it only marks an end that add_floor has
// still to fill in.
struct Wall {
    int left, right, adjoin = -1, mirror = -1;
};
struct Sector {
    std::string name;
    int layer = 0;
    int ambient = 24;
    int floor_texture = 1, ceiling_texture = 2;
    // Altitudes grow downwards, so a ceiling has a smaller number than its floor: this room is 24
    // high.
    double floor = 0, ceiling = -24;
    std::vector<std::pair<double, double>> vertices;
    std::vector<Wall> walls;
};

// x0 and z0 are the south-west corner of room (0, 0).
struct Floor {
    int layer;
    int columns, rows;
    double x0, z0, altitude;
};

// Index of the room (i, j) of a floor among the sectors, -1 outside.
struct Grid {
    int first, columns, rows;
    // Rooms are numbered row by row: with first 0 and 3 columns, room (1, 2) is 7. Returning -1
    // lets callers ask for a neighbour beyond the edge without a check of their own.
    int room(int i, int j) const {
        return i < 0 || j < 0 || i >= columns || j >= rows ? -1 : first + j * columns + i;
    }
};

std::string number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// Rooms and their doors. A room's outline goes round counter-clockwise;
// each side with a door is three walls, the middle one the door's.
void add_floor(std::vector<Sector>& sectors, const Floor& f, const char* prefix) {
    // Taken before anything is added, so first is this floor's first room. With a 3 x 3 ground
    // floor, 9 rooms and 12 doors come before it and the upper floor starts at 21.
    const Grid grid{static_cast<int>(sectors.size()), f.columns, f.rows};
    for (int j = 0; j < f.rows; ++j)
        for (int i = 0; i < f.columns; ++i) {
            Sector s;
            s.name = std::string(prefix) + "room" + std::to_string(j * f.columns + i + 1);
            s.layer = f.layer;
            s.ambient = 18 + 3 * ((i + j) % 4);
            s.floor = f.altitude;
            // The second room of the first row is higher than the rest. Its 40 still stays below
            // the upper floor, which lies 48 above the ground.
            s.ceiling = f.altitude - (i == 1 && j == 0 ? 40 : 24);
            s.floor_texture = 1;
            // Texture numbers follow the TEXTURES list in lev_text: 0 brick, 1 floor, 2 sky.
            s.ceiling_texture = (i + j) % 2 ? 2 : 0;
            sectors.push_back(s);
        }
    // The doors, east of each room but the last column, north of each but
    // the last row.
    struct Door {
        int a, b;  // rooms joined
        double x0, z0, x1, z1;
        bool east;
    };
    // Each door is listed once, from its west or south room, so a is that room and b the east or
    // north one. The rectangle fills the gap between the two rooms.
    std::vector<Door> doors;
    for (int j = 0; j < f.rows; ++j)
        for (int i = 0; i < f.columns; ++i) {
            const double x = f.x0 + i * kStep, z = f.z0 + j * kStep;
            if (i + 1 < f.columns)
                doors.push_back({grid.room(i, j), grid.room(i + 1, j), x + kRoom, z + kDoorFrom,
                                 x + kStep, z + kDoorTo, true});
            if (j + 1 < f.rows)
                doors.push_back({grid.room(i, j), grid.room(i, j + 1), x + kDoorFrom, z + kRoom,
                                 x + kDoorTo, z + kStep, false});
        }
    // Door d becomes sector first_door + d, which holds only while the doors are added in list
    // order and nothing else comes between.
    const int first_door = static_cast<int>(sectors.size());
    for (std::size_t d = 0; d < doors.size(); ++d) {
        const Door& door = doors[d];
        Sector s;
        s.name = std::string(prefix) + "door" + std::to_string(d + 1);
        s.layer = f.layer;
        s.ambient = 16;
        s.floor = f.altitude;
        s.ceiling = f.altitude - 16;
        s.floor_texture = 1;
        s.ceiling_texture = 0;
        s.vertices = {
            {door.x0, door.z0}, {door.x1, door.z0}, {door.x1, door.z1}, {door.x0, door.z1}};
        // East doors touch their rooms with the west and east sides, north
        // doors with the south and north sides.
        s.walls = {{0, 1, door.east ? -1 : door.a},
                   {1, 2, door.east ? door.b : -1},
                   {2, 3, door.east ? -1 : door.b},
                   {3, 0, door.east ? door.a : -1}};
        sectors.push_back(s);
    }
    // Each room's outline, with the doors on its sides.
    for (int j = 0; j < f.rows; ++j)
        for (int i = 0; i < f.columns; ++i) {
            // This reference stays valid because the loop adds to the room's own vertices and
            // walls, not to sectors.
            Sector& s = sectors[grid.room(i, j)];
            const double x0 = f.x0 + i * kStep, z0 = f.z0 + j * kStep;
            const double x1 = x0 + kRoom, z1 = z0 + kRoom;
            // Doors are stored once, so both orders are compared. A neighbour of -1 matches no
            // door, which makes the outer sides solid.
            auto door_to = [&](int other) {
                for (std::size_t d = 0; d < doors.size(); ++d)
                    if ((doors[d].a == grid.room(i, j) && doors[d].b == other) ||
                        (doors[d].b == grid.room(i, j) && doors[d].a == other))
                        return first_door + static_cast<int>(d);
                return -1;
            };
            // Corners and door posts, going round from the south-west corner.
            struct Side {
                double ax, az, bx, bz;
                int door;
            };
            const Side sides[4] = {{x0, z0, x1, z0, door_to(grid.room(i, j - 1))},
                                   {x1, z0, x1, z1, door_to(grid.room(i + 1, j))},
                                   {x1, z1, x0, z1, door_to(grid.room(i, j + 1))},
                                   {x0, z1, x0, z0, door_to(grid.room(i - 1, j))}};
            for (const Side& side : sides) {
                // Each side adds its starting corner only; the next side supplies its end. A room
                // with just an east door gets vertices 0 south-west, 1 south-east, 2 and 3 the
                // posts, 4 north-east and 5 north-west, with walls 0-1, 1-2, 2-3 (the door), 3-4,
                // 4-5 and 5-0.
                const int start = static_cast<int>(s.vertices.size());
                s.vertices.push_back({side.ax, side.az});
                if (side.door < 0) {
                    s.walls.push_back({start, -1, -1});
                    continue;
                }
                // The door posts, at 24 and 40 along the side.
                auto along = [&](double t) {
                    return std::pair<double, double>{side.ax + (side.bx - side.ax) * t / kRoom,
                                                     side.az + (side.bz - side.az) * t / kRoom};
                };
                // The north and west sides run backwards, so the posts are measured from the other
                // end. For the centred door both ways give 24 and 40, but a door at 10 to 20 would
                // need 44 and 54 here to meet its sector.
                const bool reversed = side.bx < side.ax || side.bz < side.az;
                s.vertices.push_back(along(reversed ? kRoom - kDoorTo : kDoorFrom));
                s.vertices.push_back(along(reversed ? kRoom - kDoorFrom : kDoorTo));
                s.walls.push_back({start, start + 1, -1});
                s.walls.push_back({start + 1, start + 2, side.door});
                s.walls.push_back({start + 2, -1, -1});
            }
            // Each wall ends where the next begins; the last at the first corner.
            for (std::size_t w = 0; w < s.walls.size(); ++w)
                if (s.walls[w].right < 0)
                    s.walls[w].right = w + 1 < s.walls.size() ? s.walls[w + 1].left : 0;
        }
}

// A wall's mirror: the wall of the adjoined sector with the same two ends.
void set_mirrors(std::vector<Sector>& sectors) {
    for (auto& s : sectors)
        for (auto& w : s.walls) {
            if (w.adjoin < 0) continue;
            const auto& other = sectors[w.adjoin];
            const auto a = s.vertices[w.left], b = s.vertices[w.right];
            for (std::size_t k = 0; k < other.walls.size(); ++k) {
                const auto& o = other.walls[k];
                // Both outlines run counter-clockwise, so a shared edge has its ends swapped: the
                // first room's east opening goes (64,24) to (64,40), its door's west wall (64,40)
                // to (64,24). The exact comparison relies on coordinates that doubles hold
                // exactly; ends that differ slightly would leave mirror at -1.
                if (other.vertices[o.left] == b && other.vertices[o.right] == a)
                    w.mirror = static_cast<int>(k);
            }
        }
}

std::vector<Sector> plan_sectors(const LevelPlan& p) {
    std::vector<Sector> sectors;
    add_floor(sectors, {0, p.columns, p.rows, 0, 0, 0}, "");
    // The upper floor is shifted by half a step both ways and lies at -48. No wall adjoins the two
    // floors, and the prefix keeps sector names distinct.
    add_floor(sectors, {1, p.upper_columns, p.upper_rows, kStep / 2, kStep / 2, -48}, "upper_");
    set_mirrors(sectors);
    return sectors;
}

}  // namespace

std::string lev_text(const LevelPlan& p) {
    const std::vector<Sector> sectors = plan_sectors(p);
    std::string s = "LEV 2.1\n# " + p.title + ": sample level made for the BRELK demo\n";
    s += "LEVELNAME " + p.name + "\nPALETTE " + p.name + ".PAL\nMUSIC THEME.GMD\n";
    s += "PARALLAX 1024.0000 1024.0000\n";
    s += "TEXTURES 3\n TEXTURE: BRICK.BM\n TEXTURE: FLOOR.BM\n TEXTURE: SKY.BM\n\n";
    s += "NUMSECTORS " + std::to_string(sectors.size()) + "\n\n";
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        const Sector& x = sectors[i];
        s += "SECTOR " + std::to_string(i) + "\n NAME " + x.name + "\n AMBIENT " +
             std::to_string(x.ambient) + "\n";
        s += " FLOOR TEXTURE " + std::to_string(x.floor_texture) + " 0.00 0.00 4\n";
        s += " FLOOR ALTITUDE " + number(x.floor) + "\n";
        s += " CEILING TEXTURE " + std::to_string(x.ceiling_texture) + " 0.00 0.00 4\n";
        s += " CEILING ALTITUDE " + number(x.ceiling) + "\n";
        s += " SECOND ALTITUDE 0.00\n FLAGS 0 0 0\n LAYER " + std::to_string(x.layer) + "\n";
        s += " VERTICES " + std::to_string(x.vertices.size()) + "\n";
        for (const auto& [vx, vz] : x.vertices)
            s += "  X: " + number(vx) + " Z: " + number(vz) + "\n";
        s += " WALLS " + std::to_string(x.walls.size()) + "\n";
        for (const auto& w : x.walls) {
            // A solid wall shows texture 0, the brick; an opening to another sector gets -1
            // instead.
            const int mid = w.adjoin < 0 ? 0 : -1;
            s += "  WALL LEFT: " + std::to_string(w.left) + " RIGHT: " + std::to_string(w.right) +
                 " MID: " + std::to_string(mid) + " 0.00 0.00 0 TOP: 0 0.00 0.00 0 BOT: 0 0.00 " +
                 "0.00 0 SIGN: -1 0.00 0.00 ADJOIN: " + std::to_string(w.adjoin) +
                 " MIRROR: " + std::to_string(w.mirror) + " WALK: " + std::to_string(w.adjoin) +
                 " FLAGS: 0 0 0 LIGHT: 0\n";
        }
        s += "\n";
    }
    return s;
}

std::string o_text(const LevelPlan& p) {
    std::string s = "O 1.1\n# objects of " + p.name + "\nLEVELNAME " + p.name + "\n";
    s += "PODS 2\n POD: CRATE.3DO\n POD: PILLAR.3DO\n";
    s += "SPRS 2\n SPR: GUARD.WAX\n SPR: DROID.WAX\n";
    s += "FMES 2\n FME: TORCH.FME\n FME: KEY.FME\n";
    s += "SOUNDS 1\n SOUND: DOOR.VOC\n";
    // Objects are collected first because their count has to be written ahead of them.
    std::vector<std::string> objects;
    // data is an index into the list for the class: FMES for FRAME, SPRS for SPRITE, PODS for 3D.
    // A null logic leaves out the SEQ block.
    auto object = [&](const char* cls, int data, double x, double y, double z, double yaw,
                      const char* logic) {
        std::string o = " CLASS: " + std::string(cls) + " DATA: " + std::to_string(data) +
                        " X: " + number(x) + " Y: " + number(y) + " Z: " + number(z) +
                        " PCH: 0.00 YAW: " + number(yaw) + " ROL: 0.00 DIFF: 1\n";
        if (logic) o += "  SEQ\n   LOGIC: " + std::string(logic) + "\n  SEQEND\n";
        objects.push_back(o);
    };
    object("SPIRIT", 0, 32, 0, 32, 0, "PLAYER");
    for (int j = 0; j < p.rows; ++j)
        for (int i = 0; i < p.columns; ++i) {
            // Only ground floor rooms are filled here, so no floor offset is added; offsets below
            // 64 keep an object inside its room.
            const double x = i * kStep, z = j * kStep;
            const int k = j * p.columns + i;
            object("FRAME", 0, x + 4, -8, z + 4, 0, "ANIM");  // a torch in a corner
            if (k % 2) object("SPRITE", 0, x + 40, 0, z + 20, 90.0 * k, "GUARD");
            // Room 5 gets data 1, the pillar, and rooms 2 and 8 get data 0, the crate.
            if (k % 3 == 2) object("3D", k % 2, x + 48, 0, z + 48, 0, nullptr);
            if (k % 4 == 3) object("SPRITE", 1, x + 20, -10, z + 44, 0, "DROID");
        }
    // The middle of the first upper room: that floor's shift of 48 plus 32 gives 80, at its
    // altitude of -48. This has to follow any change in plan_sectors.
    object("FRAME", 1, kStep / 2 + 32, -48, kStep / 2 + 32, 0, "KEY");
    object("SAFE", 0, 20, 0, 20, 0, nullptr);
    // At x 80, z 32 the sound sits in the middle of the doorway east of the first room, so the
    // level needs at least two columns.
    object("SOUND", 0, kRoom + 16, 0, 32, 0, nullptr);
    s += "\nOBJECTS " + std::to_string(objects.size()) + "\n";
    for (const auto& o : objects) s += o;
    return s;
}

}  // namespace mkdemo
