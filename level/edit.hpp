// Edits of a level model, each leaving the level consistent (walls that
// adjoin keep pointing at each other, indices shift where lists change, the
// INF's references follow), each one step of an undo history that holds
// only what the step changed. An operation that cannot be done returns false
// and says why in `why()`, having changed nothing.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "level/model.hpp"

namespace level {

struct Change;

struct VertexRef {
    int sector = -1;
    int vertex = -1;
    bool operator==(const VertexRef&) const = default;
};

class Editor {
  public:
    explicit Editor(Model& model);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    const Model& model() const { return m_; }
    const std::string& why() const { return why_; }

    // ---- Geometry -----------------------------------------------------------
    // The vertex with every vertex at its position in the sectors its walls
    // adjoin, and theirs in turn.
    std::vector<VertexRef> linked(VertexRef v) const;
    // Moves the vertices, each with its linked ones, by (dx, dz).
    bool move_vertices(const std::vector<VertexRef>& vertices, double dx, double dz);
    // Splits the wall at the point of it nearest (x, z), and its mirror.
    bool split_wall(int sector, int wall, double x, double z);
    // Deletes a vertex that has one wall in and one out: they become one wall.
    bool delete_vertex(int sector, int vertex);
    // A new sector of the points (in order, at least 3), with altitudes,
    // textures and light of sector `like` (-1: the defaults); an edge lying
    // on a solid wall of another sector is adjoined both ways.
    bool new_sector(const std::vector<Vertex>& points, int like);
    // Sector b taken into sector a: the walls between them go, b's vertices
    // and walls join a's, b is deleted.
    bool join_sectors(int a, int b);
    // The wall and its mirror become solid.
    bool make_solid(int sector, int wall);
    // Deletes the sector: walls that adjoined it become solid, the ADJOINs
    // after it shift down.
    bool delete_sector(int sector);

    // ---- Properties ---------------------------------------------------------
    // Sets the nth word after the key of a sector's property line (keys
    // "AMBIENT", "LAYER", "FLOOR TEXTURE", "FLOOR ALTITUDE", "CEILING
    // TEXTURE", "CEILING ALTITUDE", "FLAGS"); a missing line is added.
    bool set_sector(int sector, const std::string& key, int nth, const std::string& value);
    // Renames the sector, and the INF's names of it with it.
    bool rename_sector(int sector, const std::string& name);
    // Sets the nth word after a wall field ("MID:", "TOP:", "BOT:", "SIGN:",
    // "FLAGS:", "LIGHT:").
    bool set_wall(int sector, int wall, const std::string& key, int nth, const std::string& value);
    // The index of the texture in TEXTURES, appended when missing; -1 when
    // it cannot be.
    int texture(const std::string& name);

    // The safe fixes of the checker: wall w of the sector and wall u of the
    // sector it adjoins made a pair; TEXTURES entry k, which no surface
    // uses, taken out (the indices after it move down one).
    bool pair_mirror(int sector, int wall, int u);
    bool drop_texture(int k);

    // ---- Objects ------------------------------------------------------------
    bool add_object(const std::string& class_name, const std::string& file, double x, double y,
                    double z);
    bool move_object(int object, double dx, double dz);
    bool turn_object(int object, double yaw_degrees);
    bool set_difficulty(int object, int difficulty);
    // The lines between SEQ and SEQEND, replaced (a block is added if none).
    bool set_logic(int object, const std::vector<std::string>& lines);
    bool delete_object(int object);

    // ---- History ------------------------------------------------------------
    bool undo();
    bool redo();
    std::size_t undo_steps() const { return pos_; }
    // The files changed since the last saved(); saved() marks the present.
    bool changed(File f) const;
    bool changed() const { return changed(kLevFile) || changed(kOFile) || changed(kInfFile); }
    void saved();
    // References of the INF that name no sector, or a wall beyond its
    // sector's walls, after the last edit.
    std::vector<std::string> dangling() const;

    static constexpr std::size_t kMaxSteps = 4096;

  private:
    struct Step;
    bool refuse(const std::string& why);
    void begin();
    void commit();
    void record(Change c);
    void set_wall_text(int s, int w, const std::string& text);
    void set_vertex_text(int s, int v, const std::string& text);
    void insert_wall(int s, int at, Entry e);
    void erase_wall(int s, int at);
    void make_wall_solid(int s, int w);
    // The wall and the wall that mirrors it made solid.
    void unpair(int s, int w);
    void shift_inf_walls(int s, int at, int delta);
    void add_vertex(int s, const Vertex& v);
    void drop_unused_vertices(int s, const std::vector<int>& candidates);
    std::string vertex_line(int s, const Vertex& v) const;

    Model& m_;
    std::string why_;
    std::vector<std::unique_ptr<Step>> steps_;
    std::size_t pos_ = 0;  // steps_[0, pos_) are done
    long saved_ = 0;       // the step count at the last save; -1: not reachable
    long dropped_ = 0;     // steps dropped from the front of the history
    std::unique_ptr<Step> open_;
};

}  // namespace level
