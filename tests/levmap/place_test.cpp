// The objects' sectors found through the grid over the sectors' bounds are
// those of testing every sector for every object: on small levels whose
// answers follow from the crossing rule (a point's line of constant z
// crossed an odd number of times to its right; a wall holds the lower of its
// ends' z, not the upper), and on many random ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "companions/levmap/map.hpp"

namespace {

using levmap::place_objects;
using levmap::place_objects_brute;

// A sector of the polygon's points, walls in their order, the last back to
// the first.
level::Sector polygon(const std::vector<level::Vertex>& points, double floor, int layer = 0) {
    level::Sector s;
    s.floor_altitude = floor;
    s.layer = layer;
    s.vertices = points;
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        level::Wall w;
        w.left = i;
        w.right = (i + 1) % n;
        s.walls.push_back(w);
    }
    return s;
}

level::Sector square(double x0, double z0, double x1, double z1, double floor, int layer = 0) {
    return polygon({{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}, floor, layer);
}

level::Object at(double x, double y, double z) {
    level::Object o;
    o.class_name = "SPRITE";
    o.x = x, o.y = y, o.z = z;
    return o;
}

struct Case {
    const char* what;
    std::vector<level::Sector> sectors;
    std::vector<level::Object> objects;
    std::vector<int> expected;  // each object's sector, -1 for none
};

std::vector<Case> cases() {
    std::vector<Case> c;
    // A room in a hall: the room's floor is nearer for objects near it.
    c.push_back({"nested",
                 {square(0, 0, 100, 100, 0), square(40, 40, 60, 60, 20)},
                 {at(50, 18, 50), at(50, 2, 50), at(10, 18, 10), at(50, 10, 50)},
                 {1, 0, 0, 0}});
    // Two floors over one another on their layers; an object halfway goes
    // to the first of equals.
    c.push_back(
        {"layers",
         {square(0, 0, 64, 64, 0, 0), square(0, 0, 64, 64, 50, 1), square(32, 32, 96, 96, 45, 2)},
         {at(16, 10, 16), at(16, 40, 16), at(16, 25, 16), at(48, 40, 48), at(80, 0, 80)},
         {0, 1, 0, 2, 2}});
    // On the edges of a square: the left and lower edges hold, the right
    // and upper do not; so do its corners.
    c.push_back({"edges",
                 {square(0, 0, 10, 10, 0)},
                 {at(0, 0, 5), at(10, 0, 5), at(5, 0, 0), at(5, 0, 10), at(0, 0, 0), at(10, 0, 10),
                  at(0, 0, 10), at(10, 0, 0)},
                 {0, -1, 0, -1, 0, -1, -1, -1}});
    // Two rooms sharing a wall: a point on it is in the right-hand one.
    c.push_back({"shared wall",
                 {square(0, 0, 10, 10, 0), square(10, 0, 20, 10, 0)},
                 {at(10, 0, 5), at(9.999, 0, 5)},
                 {1, 0}});
    c.push_back({"outside every sector",
                 {square(0, 0, 10, 10, 0), square(20, 0, 30, 10, 0)},
                 {at(15, 0, 5), at(-5, 0, 5), at(5, 0, -1), at(5, 0, 11), at(35, 0, 5),
                  at(1e6, 0, 1e6), at(-1e6, 0, -1e6)},
                 {-1, -1, -1, -1, -1, -1, -1}});
    // A U: the notch belongs to no one, its arms do.
    c.push_back(
        {"concave",
         {polygon({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}, 0)},
         {at(15, 0, 20), at(5, 0, 20), at(25, 0, 20), at(15, 0, 5)},
         {-1, 0, 0, 0}});
    // A triangle's slanted wall, and points a hair either side of it.
    c.push_back({"slanted",
                 {polygon({{0, 0}, {10, 0}, {0, 10}}, 0)},
                 {at(4.999999, 0, 5), at(5.000001, 0, 5), at(5, 0, 5)},
                 {0, -1, -1}});
    // Walls that do not close: a lone wall holds every point left of it
    // (one crossing to the right), at any distance.
    {
        level::Sector lone;
        lone.vertices = {{10, 0}, {10, 10}};
        lone.walls.push_back({0, 1, -1, -1});
        c.push_back({"lone wall",
                     {square(100, 0, 110, 10, 0), lone},
                     {at(5, 0, 5), at(-1000, 0, 5), at(15, 0, 5), at(5, 0, 10), at(105, 0, 5)},
                     {1, 1, -1, -1, 0}});
    }
    // A sector whose walls are listed twice crosses every line evenly.
    {
        level::Sector twice = square(0, 0, 10, 10, 0);
        const auto walls = twice.walls;
        twice.walls.insert(twice.walls.end(), walls.begin(), walls.end());
        c.push_back({"walls twice", {twice}, {at(5, 0, 5)}, {-1}});
    }
    // Sectors without walls, or with only level ones, hold nothing.
    {
        level::Sector none;
        level::Sector flat;
        flat.vertices = {{0, 5}, {10, 5}};
        flat.walls.push_back({0, 1, -1, -1});
        flat.walls.push_back({1, 0, -1, -1});
        c.push_back({"no crossing walls",
                     {none, flat, square(0, 0, 10, 10, 3)},
                     {at(5, 0, 5), at(5, 0, 50)},
                     {2, -1}});
    }
    // Every sector the whole level's size: each one's bounds cover the grid.
    // Sector i lacks the triangle down from its upper side to (i + 1, 500):
    // at z = 750 it holds x below (i + 1) / 2.
    {
        Case all{"bounds over everything", {}, {}, {}};
        for (int i = 0; i < 300; ++i)
            all.sectors.push_back(
                polygon({{0, 0}, {1000, 0}, {1000, 1000}, {i + 1.0, 500}, {0, 1000}}, i));
        all.objects = {at(500, 150.2, 250), at(40, 7, 750), at(1001, 0, 500)};
        all.expected = {150, 80, -1};
        c.push_back(all);
    }
    return c;
}

TEST(Placement, SmallLevelsAsTheCrossingRuleGives) {
    for (const Case& c : cases()) {
        level::Lev lev;
        lev.sectors = c.sectors;
        level::Objects objects;
        objects.objects = c.objects;
        std::vector<int> grid, brute;
        ASSERT_TRUE(place_objects(lev, objects, grid)) << c.what;
        ASSERT_TRUE(place_objects_brute(lev, objects, brute)) << c.what;
        EXPECT_EQ(grid, c.expected) << c.what;
        EXPECT_EQ(brute, c.expected) << c.what;
    }
}

// Random levels: rooms on a lattice of small squares and triangles, some
// nested, some overlapping on other floors, some walls left open; objects
// on lattice points (corners and edges) and between them.
TEST(Placement, RandomLevelsAsEverySectorTested) {
    std::uint32_t seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    int placed = 0;
    for (int round = 0; round < 200; ++round) {
        level::Lev lev;
        const int sectors = 1 + next(40);
        for (int i = 0; i < sectors; ++i) {
            const double x = next(20) * 4, z = next(20) * 4, w = 4 * (1 + next(6)),
                         h = 4 * (1 + next(6));
            const double floor = next(5) * 8;
            level::Sector s = next(3) == 0
                                  ? polygon({{x, z}, {x + w, z}, {x + w / 2, z + h}}, floor)
                                  : square(x, z, x + w, z + h, floor, next(3));
            if (next(10) == 0) s.walls.pop_back();  // left open
            if (next(10) == 0) std::swap(s.walls.front(), s.walls.back());
            lev.sectors.push_back(s);
        }
        level::Objects objects;
        for (int k = 0; k < 60; ++k) {
            const double x = next(200) * 0.5 - 5, z = next(200) * 0.5 - 5;
            objects.objects.push_back(at(x, next(5) * 8 + next(3) - 1, z));
        }
        std::vector<int> grid, brute;
        ASSERT_TRUE(place_objects(lev, objects, grid));
        ASSERT_TRUE(place_objects_brute(lev, objects, brute));
        ASSERT_EQ(grid, brute) << "round " << round;
        for (int s : grid) placed += s >= 0;
    }
    // The rounds put objects in sectors, not only outside them.
    EXPECT_GT(placed, 2000);
}

// Beyond the budget neither places; within it both do, alike.
TEST(Placement, BudgetOfWallSteps) {
    level::Lev lev;
    for (int i = 0; i < 50; ++i) lev.sectors.push_back(square(0, 0, 100, 100, i));
    level::Objects objects;
    for (int k = 0; k < 100; ++k) objects.objects.push_back(at(50, k % 50, 50));
    // 50 sectors of 4 walls for 100 objects, all in one place: 20,000 steps.
    std::vector<int> grid, brute;
    EXPECT_FALSE(place_objects(lev, objects, grid, 19999));
    EXPECT_FALSE(place_objects_brute(lev, objects, brute, 19999));
    EXPECT_TRUE(grid.empty());
    ASSERT_TRUE(place_objects(lev, objects, grid, 20000));
    ASSERT_TRUE(place_objects_brute(lev, objects, brute, 20000));
    EXPECT_EQ(grid, brute);
    EXPECT_EQ(grid[7], 7);
    // Spread over a grid of rooms, the same objects cost far less than
    // every sector tested.
    level::Lev rooms;
    for (int j = 0; j < 50; ++j)
        for (int i = 0; i < 50; ++i) rooms.sectors.push_back(square(i, j, i + 1, j + 1, 0));
    level::Objects spread;
    for (int k = 0; k < 2500; ++k) spread.objects.push_back(at(k % 50 + 0.5, 0, k / 50 + 0.5));
    EXPECT_FALSE(place_objects_brute(rooms, spread, brute, 1e6));
    ASSERT_TRUE(place_objects(rooms, spread, grid, 1e6));
    for (int k = 0; k < 2500; ++k) EXPECT_EQ(grid[k], k) << k;
}

}  // namespace
