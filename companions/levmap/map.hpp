// The map's view of a level: which layer, which sector, and where the world
// lies on the screen; and its drawing.
#pragma once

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

class Map {
  public:
    Map(level::Lev lev, level::Objects objects, std::string title);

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
    bool on_layer(int sector) const { return lev_.sectors[sector].layer == layer_; }
    double screen_x(double x) const;
    double screen_y(double z) const;
    bool inside(int sector, double x, double z) const;
    void draw_sector_fill(int sector) const;
    void draw_objects() const;
    void draw_text() const;

    level::Lev lev_;
    level::Objects objects_;
    std::string title_;
    int layer_ = 0;
    int selected_ = -1;
    double scale_ = 1;                             // pixels a world unit
    double centre_x_ = 0, centre_z_ = 0;           // the world point at the map's centre
    std::vector<std::vector<int>> object_layers_;  // per object
    bool placed_ = false;                          // false: objects too many to sort, all drawn
};

}  // namespace levmap
