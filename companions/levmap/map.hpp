// The map's view of a level: which layer, which sector, and where the world
// lies on the screen; and its drawing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "level/level.hpp"

namespace levmap {

constexpr int kTopRows = 16;
constexpr int kBottomRows = 24;
constexpr int kMargin = 16;

enum Colours : int {
    kFill = 1,       // blue
    kAdjoined = 12,  // light red
    kSolid = 15,     // white
    kText = 15,
};

// Above this many object-by-wall tests the objects of all layers are drawn,
// rather than spend the time to sort them into layers.
constexpr double kPlacementWork = 2e8;

// Each object's sector: of the sectors it stands in (by the crossings of
// Map::inside), the one whose floor lies nearest its altitude, the first of
// equals; -1 for none. Only the sectors whose bounds hold the object are
// tested, found through a grid over the sectors' bounds. False, `sector_of`
// empty, when the tests would take more than `budget` wall steps.
bool place_objects(const level::Lev& lev, const level::Objects& objects,
                   std::vector<int>& sector_of, double budget = kPlacementWork);
// The same by testing every sector for every object.
bool place_objects_brute(const level::Lev& lev, const level::Objects& objects,
                         std::vector<int>& sector_of, double budget = kPlacementWork);
// Whether (x, z) lies in the sector: an odd number of its walls cross the
// line of constant z to the right of x.
bool inside(const level::Sector& s, double x, double z);

class Map {
  public:
    // The map shows the level and objects given, which must outlive it; an
    // editor changes them and calls refresh().
    Map(const level::Lev& lev, const level::Objects& objects, std::string title);
    // The map keeps the level and objects given as temporaries.
    Map(level::Lev&& lev, level::Objects&& objects, std::string title);
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // After an edit: the objects' layers found again (when objects moved or
    // came or went, or sectors did), the selection kept in range.
    void refresh(bool objects_moved = false);
    // The screen point of a world point, and the world point of a screen point.
    double screen_x(double x) const;
    double screen_y(double z) const;
    double world_x(double sx) const;
    double world_z(double sy) const;
    // Puts the world point at the map's centre.
    void centre_on(double x, double z);
    void set_layer(int layer) { layer_ = layer; }
    void select(int sector) { selected_ = sector; }
    double scale() const { return scale_; }
    bool on_layer(int sector) const { return lev_.sectors[sector].layer == layer_; }
    bool inside(int sector, double x, double z) const;

    void draw() const;
    void fit();
    void pan(double dx_pixels, double dy_pixels);
    void zoom(double factor);
    // The next layer up (+1) or down (-1) that has sectors.
    void change_layer(int direction);
    void next_sector();
    // Selects the sector of the layer under the screen point, if any.
    void select_at(int sx, int sy);

    int layer() const { return layer_; }
    int selected() const { return selected_; }

  private:
    void place_objects();
    void start();
    void draw_sector_fill(int sector) const;
    void draw_objects() const;
    void draw_text() const;

    std::unique_ptr<const level::Lev> own_lev_;  // the level, when the map keeps it
    std::unique_ptr<const level::Objects> own_objects_;
    const level::Lev& lev_;
    const level::Objects& objects_;
    std::string title_;
    int layer_ = 0;
    int selected_ = -1;
    double scale_ = 1;                    // pixels a world unit
    double centre_x_ = 0, centre_z_ = 0;  // the world point at the map's centre
    std::vector<int> object_sectors_;     // per object, -1: in no sector
    std::vector<int> object_layers_;      // per object placed in a sector, its layer
    bool placed_ = false;                 // false: objects too many to sort, all drawn
    std::size_t placed_sectors_ = 0;      // the sectors when the objects were placed
};

}  // namespace levmap
