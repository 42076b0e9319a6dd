// The map's editing: a cursor moved by the grid, modes for vertices,
// walls, sectors and objects, a selection, the edits of level/edit.hpp on
// it, prompts in the string editor, the checker's list, and saving the
// level's files through the one writer. Keys are in levmap.hpp.
#pragma once

#include <string>
#include <vector>

#include "companions/levmap/map.hpp"
#include "level/check.hpp"
#include "level/edit.hpp"
#include "level/model.hpp"

namespace levmap {

struct LevelNames {
    std::string lev, o, inf;  // as the files are opened
    std::string shown;        // "HANGAR.LEV", for the questions
};

class MapEditor {
  public:
    enum Mode { kVertices, kWalls, kSectors, kObjects };

    // The model must be whole (every wall's vertices and adjoin in range).
    MapEditor(level::Model& model, LevelNames names);
    // Runs until Esc (after the question about unsaved edits).
    void run();

  private:
    // At an exit other than by Esc, the unsaved edits written to NAME.LEV
    // (and .O, .INF) in the backup directory of the current directory, or in
    // temp when there is no backup directory.
    static void keep_recovery();

    struct Item {
        int sector = -1, index = -1;  // vertex or wall of sector; object: index only
        bool operator==(const Item&) const = default;
    };

    void draw();
    void draw_overlay();
    void present_status(const std::string& message);
    bool handle(int key, bool shift);
    void after_edit(bool ok);
    void follow_cursor();
    void select_nearest(bool add);
    bool prompt(const std::string& label, std::string& text);
    // The index chosen by Enter, or -1 for Esc; with `fix`, F also chooses
    // and sets it.
    int pick(const std::string& title, const std::vector<std::string>& items, bool* fix = nullptr);
    void go_to();
    void move_typed();
    void move_selection(double dx, double dz);
    void insert();
    void close_sector();
    void remove();
    void properties();
    void textures();
    // The texture browser: the names, the one under the cursor drawn with
    // the level's palette when it is a BM of the textures directory.
    int pick_texture(const std::string& title, const std::vector<std::string>& names);
    void checks();
    bool save();
    bool ask_save();
    void drag_selection(int x0, int y0);

    level::Model& m_;
    level::Editor ed_;
    Map map_;
    LevelNames names_;
    std::string message_;
    Mode mode_ = kSectors;
    double cx_ = 0, cz_ = 0;  // the cursor, in world units
    double grid_ = 8;
    std::vector<Item> selected_;
    std::vector<level::Vertex> drawing_;  // points of a new sector
    int last_sector_ = -1;                // whose properties a new sector takes
};

}  // namespace levmap
