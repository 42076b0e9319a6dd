// The model's changes, each reversible by what it holds (old and new line,
// or the element taken out), grouped into undo steps; and the operations
// built of them.
#include "level/edit.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "level/words.hpp"

namespace level {

namespace {
using words::is;

// Compares without regard to ASCII case, the same folding as upper(), so a name equal here is also
// the same key in the map of dangling(). The bytes are taken as unsigned, and those outside a to z
// must match exactly.
bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]),
                            y = static_cast<unsigned char>(b[i]);
        if ((x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y))
            return false;
    }
    return true;
}

// Makes the map key for names in dangling(): "Hall" and "HALL" become one key, and bytes outside a
// to z are left alone.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// Gives "" for a blank line, so callers can compare the result with a key without testing for
// words first.
std::string first_word(const std::string& t) {
    const auto w = spans(t);
    return w.empty() ? "" : word_at(t, w[0]);
}

// The word after key on the line, or "".
std::string field(const std::string& t, const char* key, int nth = 1) {
    const auto w = spans(t);
    const long k = find_key(t, w, key);
    // nth counts from the word right after the key: in "MID: 3 0.00 1.50 0" nth 1 gives 3 and nth
    // 3 gives 1.50. A line that ends too early gives "", the same as a missing key.
    if (k < 0 || static_cast<std::size_t>(k) + nth >= w.size()) return "";
    return word_at(t, w[static_cast<std::size_t>(k) + nth]);
}

// Hands the word already there to number_like as the pattern, so a changed number keeps the look
// of the field it replaces.
std::string set_number(const std::string& t, const char* key, double v) {
    return set_field(t, key, 1, number_like(v, field(t, key)));
}

std::string set_int(const std::string& t, const char* key, long v) {
    return set_field(t, key, 1, std::to_string(v));
}

// Puts the properties back to the defaults of a new Sector and leaves vertices and walls alone.
// apply() needs this before it parses changed property lines, as the value of a line that is gone
// would otherwise stay.
void reset_props(Sector& s) {
    const Sector fresh;
    s.name = fresh.name;
    s.ambient = fresh.ambient;
    s.floor_texture = fresh.floor_texture;
    s.ceiling_texture = fresh.ceiling_texture;
    s.floor_altitude = fresh.floor_altitude;
    s.ceiling_altitude = fresh.ceiling_altitude;
    s.layer = fresh.layer;
}

// The geometry of a sector's text (lines the model made or read whole).
void geometry_of(const SectorText& t, Sector& g, std::vector<int>& walk) {
    // Starts from an empty Sector and fills it from the text alone, which is why a SectorChange
    // need not store parsed values. walk ends with one entry per wall, -1 where parse_wall sets
    // nothing else.
    g = Sector{};
    parse_props(t.props, g);
    for (const Entry& e : t.vertices) {
        Vertex v;
        parse_vertex(e.line.text, v);
        g.vertices.push_back(v);
    }
    walk.clear();
    for (const Entry& e : t.walls) {
        Wall w;
        int k = -1;
        parse_wall(e.line.text, w, k);
        g.walls.push_back(w);
        walk.push_back(k);
    }
}

// Gives the list that DATA of this class counts in and sets which to its place, 0 to 3. For a
// class without a list it returns null and sets which to -1, so which must be tested before it is
// used as an index.
std::vector<std::string>* list_of_class(Objects& o, const std::string& c, int& which) {
    which = is(c, "3D") ? 0 : is(c, "SPRITE") ? 1 : is(c, "FRAME") ? 2 : is(c, "SOUND") ? 3 : -1;
    return which == 0   ? &o.pods
           : which == 1 ? &o.sprites
           : which == 2 ? &o.frames
           : which == 3 ? &o.sounds
                        : nullptr;
}

// Both arrays are indexed by the which of list_of_class and must keep its order: pods, sprites,
// frames, sounds.
const char* const kListKey[4] = {"POD:", "SPR:", "FME:", "SOUND:"};
const char* const kCountKey[4] = {"PODS", "SPRS", "FMES", "SOUNDS"};

}  // namespace

// ---- Changes ------------------------------------------------------------------

struct LineChange {  // a vertex, wall or INF line, or an object's line
    enum Target { kVertex, kWall, kInf, kObject } target;
    // s is the sector of a vertex or wall and 0 for the other targets. i is the vertex, wall, INF
    // line or object.
    long s, i;
    std::string before, after;
    // A wall's or vertex's values on both sides, read once when the change
    // is made, so that undo and redo only put them back.
    Wall wall[2] = {};
    // Index 0 holds the old value and 1 the new one, so apply() can pick with the bool forward.
    // walk is kept apart from wall because the model holds it in a table of its own.
    int walk[2] = {-1, -1};
    Vertex vertex[2] = {};
};
// The whole property block on both sides. A property may be changed, added or cut, and swapping
// the block covers the three cases in one way.
struct PropsChange {
    long s;
    std::vector<Line> before, after;
};
// entry is a full copy also when something is taken out, since undo puts it back from here.
struct EntryChange {  // a vertex or wall put in (insert) or taken out
    bool wall, insert;
    long s, i;
    Entry entry;
};
// Holds the sector's text with its vertices and walls. The parsed geometry is made anew from it
// each time the sector goes back in.
struct SectorChange {
    bool insert;
    long i;
    SectorText text;
};
struct HeadChange {  // a line put into (insert) or taken out of the LEV's or O's head
    bool o, insert;
    long i;
    Line line;
};
// For kinds 1 and 2 the object is in after and before stays empty, because apply() inserts from
// after both when an insertion is done and when a removal is undone.
struct ObjectChange {  // kind 0: replaced, 1: inserted, 2: taken out
    int kind;
    long i;
    ObjectText before, after;
};
// Only turns has_objects on or off. The head lines of a new O file are HeadChanges of their own in
// the same step.
struct OFileChange {  // the O file made
    bool insert;
};

struct Change {
    std::variant<LineChange, PropsChange, EntryChange, SectorChange, HeadChange, ObjectChange,
                 OFileChange>
        v;
    // Tells which file a change touches, for changed(). Vertices, walls, properties, sectors and
    // lines of the LEV head count for the LEV.
    File file() const {
        if (auto* l = std::get_if<LineChange>(&v))
            return l->target == LineChange::kInf      ? kInfFile
                   : l->target == LineChange::kObject ? kOFile
                                                      : kLevFile;
        if (auto* h = std::get_if<HeadChange>(&v)) return h->o ? kOFile : kLevFile;
        if (std::holds_alternative<ObjectChange>(v) || std::holds_alternative<OFileChange>(v))
            return kOFile;
        return kLevFile;
    }
};

namespace {

// Re-reads the objects' lists from the O's head (after a line went in or out).
void reread_lists(Model& m) {
    // The lists are emptied before reading, as they are filled by appending. Their order is the
    // order of the head lines, and that order is what DATA counts.
    for (int k = 0; k < 4; ++k) {
        int which = 0;
        static const char* const cls[4] = {"3D", "SPRITE", "FRAME", "SOUND"};
        list_of_class(m.objects, cls[k], which)->clear();
    }
    for (const Line& l : m.o_head) {
        const auto w = spans(l.text);
        if (w.size() < 2) continue;
        const std::string k = word_at(l.text, w[0]);
        for (int i = 0; i < 4; ++i)
            if (is(k, kListKey[i])) {
                int which = 0;
                static const char* const cls[4] = {"3D", "SPRITE", "FRAME", "SOUND"};
                list_of_class(m.objects, cls[i], which)->push_back(word_at(l.text, w[1]));
            }
    }
}

// Parses the object's line and the lines after it into a fresh Object, so nothing from the old
// text stays behind.
void refresh_object(Model& m, long i) {
    Object o;
    parse_object(m.object_text[i].line.text, o);
    object_logic(m.object_text[i].after, o);
    m.objects.objects[i] = std::move(o);
}

// The one place where recorded changes reach the model, forward for doing and redoing, backward
// for undoing. Text and parsed values change together. The indices in a change are those of the
// moment it was made, so changes must run in order, and in reverse order when undone.
void apply(Model& m, Change& c, bool forward) {
    if (auto* l = std::get_if<LineChange>(&c.v)) {
        const std::string& t = forward ? l->after : l->before;
        if (l->target == LineChange::kVertex) {
            m.sectors[l->s].vertices[l->i].line.text = t;
            m.lev.sectors[l->s].vertices[l->i] = l->vertex[forward];
        } else if (l->target == LineChange::kWall) {
            m.sectors[l->s].walls[l->i].line.text = t;
            m.lev.sectors[l->s].walls[l->i] = l->wall[forward];
            m.walk[l->s][l->i] = l->walk[forward];
        } else if (l->target == LineChange::kObject) {
            m.object_text[l->i].line.text = t;
            refresh_object(m, l->i);
        } else {
            m.inf[l->i].text = t;
        }
    } else if (auto* p = std::get_if<PropsChange>(&c.v)) {
        m.sectors[p->s].props = forward ? p->after : p->before;
        reset_props(m.lev.sectors[p->s]);
        parse_props(m.sectors[p->s].props, m.lev.sectors[p->s]);
    } else if (auto* e = std::get_if<EntryChange>(&c.v)) {
        SectorText& t = m.sectors[e->s];
        Sector& g = m.lev.sectors[e->s];
        auto& list = e->wall ? t.walls : t.vertices;
        // An insertion going forward and a removal going backward both put the entry in; the other
        // two cases take it out. The same comparison serves sectors, head lines and the O file
        // below.
        if (e->insert == forward) {
            list.insert(list.begin() + e->i, e->entry);
            if (e->wall) {
                Wall w;
                int walk = -1;
                parse_wall(e->entry.line.text, w, walk);
                g.walls.insert(g.walls.begin() + e->i, w);
                // The walk table has one value per wall and must move in step with the walls, or
                // later walls would get their neighbour's value.
                m.walk[e->s].insert(m.walk[e->s].begin() + e->i, walk);
            } else {
                Vertex v;
                parse_vertex(e->entry.line.text, v);
                g.vertices.insert(g.vertices.begin() + e->i, v);
            }
        } else {
            list.erase(list.begin() + e->i);
            if (e->wall) {
                g.walls.erase(g.walls.begin() + e->i);
                m.walk[e->s].erase(m.walk[e->s].begin() + e->i);
            } else {
                g.vertices.erase(g.vertices.begin() + e->i);
            }
        }
    } else if (auto* s = std::get_if<SectorChange>(&c.v)) {
        // Three lists run parallel by sector index, the text, the geometry and the walk values,
        // and all three gain or lose the entry here.
        if (s->insert == forward) {
            m.sectors.insert(m.sectors.begin() + s->i, s->text);
            Sector g;
            std::vector<int> walk;
            geometry_of(s->text, g, walk);
            m.lev.sectors.insert(m.lev.sectors.begin() + s->i, std::move(g));
            m.walk.insert(m.walk.begin() + s->i, std::move(walk));
        } else {
            m.sectors.erase(m.sectors.begin() + s->i);
            m.lev.sectors.erase(m.lev.sectors.begin() + s->i);
            m.walk.erase(m.walk.begin() + s->i);
        }
    } else if (auto* h = std::get_if<HeadChange>(&c.v)) {
        auto& head = h->o ? m.o_head : m.lev_head;
        if (h->insert == forward)
            head.insert(head.begin() + h->i, h->line);
        else
            head.erase(head.begin() + h->i);
        // A head line may be an entry of a list, so the lists are read again from the whole head.
        // They need no undo data of their own, and callers see the new size right after record().
        if (h->o) {
            reread_lists(m);
        } else {
            m.lev.textures.clear();
            for (const Line& l : m.lev_head)
                if (is(first_word(l.text), "TEXTURE:"))
                    m.lev.textures.push_back(field(l.text, "TEXTURE:"));
        }
    } else if (auto* o = std::get_if<ObjectChange>(&c.v)) {
        if (o->kind == 0) {
            m.object_text[o->i] = forward ? o->after : o->before;
            refresh_object(m, o->i);
        } else if ((o->kind == 1) == forward) {
            m.object_text.insert(m.object_text.begin() + o->i, o->after);
            m.objects.objects.insert(m.objects.objects.begin() + o->i, Object{});
            refresh_object(m, o->i);
        } else {
            m.object_text.erase(m.object_text.begin() + o->i);
            m.objects.objects.erase(m.objects.objects.begin() + o->i);
        }
    } else if (auto* f = std::get_if<OFileChange>(&c.v)) {
        m.has_objects = f->insert == forward;
    }
}

}  // namespace

// One undo step: the changes of one operation, in the order they were applied.
struct Editor::Step {
    std::vector<Change> changes;
};

Editor::Editor(Model& model) : m_(model) {}
// Step is defined in this file, and a unique_ptr can only destroy a type whose definition is seen,
// so the destructor is defined here, below it.
Editor::~Editor() = default;

// Returns false so that an operation can keep the reason and fail in one statement. Operations
// refuse before begin(), so a refused one leaves the model and the history as they were.
bool Editor::refuse(const std::string& why) {
    why_ = why;
    return false;
}

void Editor::begin() {
    open_ = std::make_unique<Step>();
}

// Applies the change at once, so the rest of the operation reads a model that already has it;
// indices and texts must be fetched after earlier changes and not before. Needs begin() first, as
// open_ is null between operations.
void Editor::record(Change c) {
    apply(m_, c, true);
    open_->changes.push_back(std::move(c));
}

void Editor::commit() {
    // open_ is emptied before anything else. A step without changes then goes no further, so an
    // edit that alters nothing adds no undo step and keeps the redo history.
    std::unique_ptr<Step> s = std::move(open_);
    if (s->changes.empty()) return;
    // A new step ends the redo history; the saved state beyond it is gone.
    if (saved_ > static_cast<long>(pos_) + dropped_) saved_ = -1;
    // Cuts off the steps that were undone before the new one goes in. Positions are counted as
    // pos_ + dropped_: with saved_ at 7 and the position at 5 the saved state lay among the steps
    // cut here, and the test above has marked it as out of reach.
    steps_.resize(pos_);
    steps_.push_back(std::move(s));
    ++pos_;
    // Past the limit the oldest step goes. pos_ falls by one and dropped_ rises by one, so their
    // sum, which saved_ is compared with, stays the same.
    if (steps_.size() > kMaxSteps) {
        steps_.erase(steps_.begin());
        --pos_;
        ++dropped_;
    }
    why_.clear();
}

// Takes the changes back last first, as the indices of a later change count on the earlier ones
// being in place.
bool Editor::undo() {
    if (pos_ == 0) return refuse("nothing to undo");
    Step& s = *steps_[--pos_];
    for (auto it = s.changes.rbegin(); it != s.changes.rend(); ++it) apply(m_, *it, false);
    return true;
}

bool Editor::redo() {
    if (pos_ == steps_.size()) return refuse("nothing to redo");
    Step& s = *steps_[pos_++];
    for (auto& c : s.changes) apply(m_, c, true);
    return true;
}

// Looks at the steps between the saved position and the present one, whichever comes first, for a
// change of file f. Saved at 3 and now at 5 means steps 3 and 4. Undoing back to the saved
// position leaves no steps and gives false.
bool Editor::changed(File f) const {
    const long now = static_cast<long>(pos_) + dropped_;
    // Either there is no saved state in reach, or the steps leading to it have been dropped. The
    // difference can no longer be worked out, so every file counts as changed.
    if (saved_ < dropped_ || saved_ < 0) return true;
    // steps_ starts at the first step still held, so dropped_ is taken off to turn positions into
    // indices.
    const long from = std::min(now, saved_) - dropped_, to = std::max(now, saved_) - dropped_;
    for (long i = from; i < to; ++i)
        for (const Change& c : steps_[i]->changes)
            if (c.file() == f) return true;
    return false;
}

void Editor::saved() {
    saved_ = static_cast<long>(pos_) + dropped_;
}

// ---- Line helpers -------------------------------------------------------------

void Editor::set_wall_text(int s, int w, const std::string& text) {
    // Equal text records nothing. Callers that go over all walls depend on this: only the walls
    // that really change end up in the step.
    const std::string& old = m_.sectors[s].walls[w].line.text;
    if (old == text) return;
    LineChange c{LineChange::kWall, s, w, old, text};
    c.wall[0] = m_.lev.sectors[s].walls[w];
    c.walk[0] = m_.walk[s][w];
    // The new values start as a copy of the old ones and the new text is parsed over them, so both
    // sides are complete when apply() puts one of them back.
    c.wall[1] = c.wall[0];
    c.walk[1] = c.walk[0];
    parse_wall(text, c.wall[1], c.walk[1]);
    record({std::move(c)});
}

void Editor::set_vertex_text(int s, int v, const std::string& text) {
    const std::string& old = m_.sectors[s].vertices[v].line.text;
    if (old == text) return;
    LineChange c{LineChange::kVertex, s, v, old, text};
    c.vertex[0] = c.vertex[1] = m_.lev.sectors[s].vertices[v];
    parse_vertex(text, c.vertex[1]);
    record({std::move(c)});
}

// Borrows the last vertex line of the sector, then of the first sector that has one, and falls
// back on a built-in line. Only the numbers after X: and Z: are replaced, each in the style of the
// number there.
std::string Editor::vertex_line(int s, const Vertex& v) const {
    // In the style of a vertex line of the sector, or of any sector.
    std::string model = "  X: 0.00 Z: 0.00";
    if (s >= 0 && !m_.sectors[s].vertices.empty()) {
        model = m_.sectors[s].vertices.back().line.text;
    } else {
        for (const auto& t : m_.sectors)
            if (!t.vertices.empty()) {
                model = t.vertices.back().line.text;
                break;
            }
    }
    return set_number(set_number(model, "X:", v.x), "Z:", v.z);
}

void Editor::add_vertex(int s, const Vertex& v) {
    Entry e;
    e.line.text = vertex_line(s, v);
    e.line.eol = m_.eol_lev;
    // The vertex goes to the end, so the LEFT: and RIGHT: numbers in use stay right. Its index is
    // the number of vertices before the call, which callers read first.
    record({EntryChange{false, true, s, static_cast<long>(m_.sectors[s].vertices.size()), e}});
}

// Every reference to walls of sector s at `at` or after moves by delta:
// mirrors of walls adjoining s, and the INF's NUM: of s's walls.
void Editor::insert_wall(int s, int at, Entry e) {
    const int n = static_cast<int>(m_.lev.sectors.size());
    for (int t = 0; t < n; ++t)
        for (int w = 0; w < static_cast<int>(m_.lev.sectors[t].walls.size()); ++w) {
            const Wall& x = m_.lev.sectors[t].walls[w];
            // With a wall put in at 3, MIRROR: 3 becomes 4 and MIRROR: 2 stays. This runs ahead of
            // the insertion, so the loop meets the old walls only and the new entry keeps the
            // mirror it was given.
            if (x.adjoin == s && x.mirror >= at)
                set_wall_text(t, w,
                              set_int(m_.sectors[t].walls[w].line.text, "MIRROR:", x.mirror + 1));
        }
    record({EntryChange{true, true, s, at, std::move(e)}});
    shift_inf_walls(s, at, 1);
}

// The opposite of insert_wall(): walls whose mirror is the one going become solid, higher mirrors
// count down by one. With wall 4 gone MIRROR: 5 becomes 4. INF numbers are moved from at + 1 on,
// as those are the walls that slide down.
void Editor::erase_wall(int s, int at) {
    const int n = static_cast<int>(m_.lev.sectors.size());
    for (int t = 0; t < n; ++t)
        for (int w = 0; w < static_cast<int>(m_.lev.sectors[t].walls.size()); ++w) {
            const Wall& x = m_.lev.sectors[t].walls[w];
            if (x.adjoin != s || x.mirror < at) continue;
            if (x.mirror == at)
                make_wall_solid(t, w);
            else
                set_wall_text(t, w,
                              set_int(m_.sectors[t].walls[w].line.text, "MIRROR:", x.mirror - 1));
        }
    record({EntryChange{true, false, s, at, m_.sectors[s].walls[at]}});
    shift_inf_walls(s, at + 1, -1);
}

// Changes this side only; unpair() deals with both. WALK: is set only when the line has it, so no
// field is added to a line that came without.
void Editor::make_wall_solid(int s, int w) {
    std::string t = m_.sectors[s].walls[w].line.text;
    t = set_int(t, "ADJOIN:", -1);
    t = set_int(t, "MIRROR:", -1);
    if (!field(t, "WALK:").empty()) t = set_int(t, "WALK:", -1);
    set_wall_text(s, w, t);
}

// The INF names a sector by its name, so a sector without one has no numbers to move. Only wall
// items whose NUM: is at or above `at` change.
void Editor::shift_inf_walls(int s, int at, int delta) {
    const std::string& name = m_.lev.sectors[s].name;
    if (name.empty() || !m_.has_inf) return;
    for (const InfRef& r : m_.inf_refs) {
        if (r.kind != InfRef::kItemWall || r.num_word < 0) continue;
        const std::string& t = m_.inf[r.line].text;
        const auto w = spans(t);
        if (static_cast<std::size_t>(r.num_word) >= w.size() ||
            !same_name(word_at(t, w[r.word]), name))
            continue;
        int num = 0;
        if (!words::to_int(word_at(t, w[r.num_word]), num) || num < at) continue;
        // One word is replaced by one word, so the word positions kept in inf_refs still hold.
        // They are not worked out again after an INF change.
        record({LineChange{LineChange::kInf, 0, r.line, t,
                           replace_word(t, w, r.num_word, std::to_string(num + delta))}});
    }
}

// ---- Geometry -----------------------------------------------------------------

std::vector<VertexRef> Editor::linked(VertexRef start) const {
    std::vector<VertexRef> out;
    const auto& S = m_.lev.sectors;
    if (start.sector < 0 || start.sector >= static_cast<int>(S.size()) || start.vertex < 0 ||
        start.vertex >= static_cast<int>(S[start.sector].vertices.size()))
        return out;
    const Vertex at = S[start.sector].vertices[start.vertex];
    out.push_back(start);
    std::unordered_set<int> seen_sectors = {start.sector};
    for (std::size_t k = 0; k < out.size(); ++k) {
        // A copy, since push_back below can move the storage of out.
        const VertexRef r = out[k];
        for (const Wall& w : S[r.sector].walls) {
            if ((w.left != r.vertex && w.right != r.vertex) || w.adjoin < 0 ||
                w.adjoin >= static_cast<int>(S.size()))
                continue;
            // Each sector is entered once, which ends the walk where sectors adjoin in a ring
            // around the vertex.
            if (!seen_sectors.insert(w.adjoin).second) continue;
            const auto& vs = S[w.adjoin].vertices;
            for (int v = 0; v < static_cast<int>(vs.size()); ++v)
                if (vs[v].x == at.x && vs[v].z == at.z) out.push_back({w.adjoin, v});
        }
    }
    return out;
}

bool Editor::move_vertices(const std::vector<VertexRef>& vertices, double dx, double dz) {
    if (!std::isfinite(dx) || !std::isfinite(dz)) return refuse("not a distance");
    // Two chosen vertices can be linked to each other. The set keeps each in the list once;
    // otherwise it would be moved twice, as the second pass would read the position already
    // changed.
    std::vector<VertexRef> all;
    std::set<std::pair<int, int>> seen;
    for (const VertexRef& v : vertices)
        for (const VertexRef& l : linked(v))
            if (seen.insert({l.sector, l.vertex}).second) all.push_back(l);
    if (all.empty()) return refuse("no vertex selected");
    // All targets are tested before the first change, so a move happens for the whole group or not
    // at all.
    for (const VertexRef& v : all) {
        const Vertex& p = m_.lev.sectors[v.sector].vertices[v.vertex];
        if (std::fabs(p.x + dx) > kMaxCoordinate || std::fabs(p.z + dz) > kMaxCoordinate)
            return refuse("the vertex would leave the map");
    }
    begin();
    for (const VertexRef& v : all) {
        const Vertex p = m_.lev.sectors[v.sector].vertices[v.vertex];
        const std::string& t = m_.sectors[v.sector].vertices[v.vertex].line.text;
        set_vertex_text(v.sector, v.vertex,
                        set_number(set_number(t, "X:", p.x + dx), "Z:", p.z + dz));
    }
    commit();
    return true;
}

bool Editor::split_wall(int sector, int wall, double x, double z) {
    const auto& S = m_.lev.sectors;
    if (sector < 0 || sector >= static_cast<int>(S.size()) || wall < 0 ||
        wall >= static_cast<int>(S[sector].walls.size()))
        return refuse("no wall selected");
    // Wall and ends are copied, because the changes below rewrite the walls and make the vertex
    // list grow.
    const Wall w = S[sector].walls[wall];
    const Vertex a = S[sector].vertices[w.left], b = S[sector].vertices[w.right];
    const double dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
    if (len2 == 0) return refuse("the wall has no length");
    // The given point is projected onto the wall and held between its ends. For a wall from (0,0)
    // to (10,0) and the point (4,3), t is 40 / 100 = 0.4 and the new vertex is (4,0).
    double t = ((x - a.x) * dx + (z - a.z) * dz) / len2;
    t = std::clamp(t, 0.0, 1.0);
    // The point in the file's precision, so that both halves meet exactly.
    Vertex p{a.x + t * dx, a.z + t * dz};
    {
        Vertex q;
        parse_vertex(vertex_line(sector, p), q);
        p = q;
    }
    // Tested after the rounding, which can bring a point close to an end onto that end and would
    // leave a half without length.
    if ((p.x == a.x && p.z == a.z) || (p.x == b.x && p.z == b.z))
        return refuse("the point is at the wall's end");
    // The mirror, when it lies on this wall the other way round.
    int ms = -1, mw = -1;
    if (w.adjoin >= 0 && w.adjoin < static_cast<int>(S.size()) && w.mirror >= 0 &&
        w.mirror < static_cast<int>(S[w.adjoin].walls.size()) && w.adjoin != sector) {
        const auto& o = S[w.adjoin];
        const Wall& x2 = o.walls[w.mirror];
        const Vertex c = o.vertices[x2.left], d = o.vertices[x2.right];
        // Beyond the range tests the mirror must lie here reversed and point back at this very
        // wall. If one of these fails ms stays -1 and only this side is split.
        if (c.x == b.x && c.z == b.z && d.x == a.x && d.z == a.z && x2.adjoin == sector &&
            x2.mirror == wall)
            ms = w.adjoin, mw = w.mirror;
    }
    begin();
    auto half = [&](int s, int at) {
        // Wall `at` of s goes to the new vertex; a copy goes on from it.
        const int nv = static_cast<int>(m_.lev.sectors[s].vertices.size());
        add_vertex(s, p);
        // The copy is taken before the wall's RIGHT: changes, so it keeps the old far end. The
        // lines held in before stay with the first half only, and the copy has no line number as
        // it is not in the file yet.
        Entry copy = m_.sectors[s].walls[at];
        copy.before.clear();
        copy.line.no = 0;
        copy.line.text = set_int(copy.line.text, "LEFT:", nv);
        set_wall_text(s, at, set_int(m_.sectors[s].walls[at].line.text, "RIGHT:", nv));
        insert_wall(s, at + 1, std::move(copy));
    };
    half(sector, wall);
    if (ms >= 0) {
        half(ms, mw);
        // This wall's halves now face the mirror's halves the other way.
        auto pair = [&](int s1, int w1, int w2) {
            set_wall_text(s1, w1, set_int(m_.sectors[s1].walls[w1].line.text, "MIRROR:", w2));
        };
        // The mirror runs the other way, so its second half faces this wall's first. With wall 2
        // and mirror 5 the pairs are 2 with 6 and 3 with 5. Both walls must be split by now, as
        // the numbers used are those after the insertions.
        pair(sector, wall, mw + 1);
        pair(sector, wall + 1, mw);
        pair(ms, mw, wall + 1);
        pair(ms, mw + 1, wall);
    }
    commit();
    return true;
}

bool Editor::delete_vertex(int sector, int vertex) {
    const auto& S = m_.lev.sectors;
    if (sector < 0 || sector >= static_cast<int>(S.size()) || vertex < 0 ||
        vertex >= static_cast<int>(S[sector].vertices.size()))
        return refuse("no vertex selected");
    // The last wall ending at the vertex and the last one starting there. The counts make sure
    // that they are also the only ones, so in and out name one wall each.
    int in = -1, out = -1, ins = 0, outs = 0;
    for (int i = 0; i < static_cast<int>(S[sector].walls.size()); ++i) {
        if (S[sector].walls[i].right == vertex) in = i, ++ins;
        if (S[sector].walls[i].left == vertex) out = i, ++outs;
    }
    if (ins != 1 || outs != 1 || in == out) return refuse("the vertex is not between two walls");
    if (S[sector].walls[in].left == S[sector].walls[out].right)
        return refuse("the sector would have fewer than three walls");
    begin();
    // The wall in reaches the far end of the wall out; both lose their adjoins.
    const int far = S[sector].walls[out].right;
    unpair(sector, in);
    unpair(sector, out);
    set_wall_text(sector, in, set_int(m_.sectors[sector].walls[in].line.text, "RIGHT:", far));
    erase_wall(sector, out);
    // The vertices after it move down one.
    for (int i = 0; i < static_cast<int>(m_.lev.sectors[sector].walls.size()); ++i) {
        // No wall names the vertex by now: one was led past it and the other erased. Numbers above
        // it count down, so when vertex 2 goes LEFT: 3 becomes 2.
        const Wall& w = m_.lev.sectors[sector].walls[i];
        std::string t = m_.sectors[sector].walls[i].line.text;
        if (w.left > vertex) t = set_int(t, "LEFT:", w.left - 1);
        if (w.right > vertex) t = set_int(t, "RIGHT:", w.right - 1);
        set_wall_text(sector, i, t);
    }
    record({EntryChange{false, false, sector, vertex, m_.sectors[sector].vertices[vertex]}});
    commit();
    return true;
}

bool Editor::new_sector(const std::vector<Vertex>& points, int like) {
    if (points.size() < 3) return refuse("a sector needs three points");
    // The next point wraps round, so the last is also compared with the first; a wall is made for
    // that edge too.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vertex &a = points[i], &b = points[(i + 1) % points.size()];
        if (!std::isfinite(a.x) || !std::isfinite(a.z) || std::fabs(a.x) > kMaxCoordinate ||
            std::fabs(a.z) > kMaxCoordinate)
            return refuse("a point outside the map");
        if (a.x == b.x && a.z == b.z) return refuse("two points in one place");
    }
    const int n = static_cast<int>(m_.sectors.size());
    // An unfit `like` falls back to the last sector. In a level without sectors that gives -1 and
    // the built-in lines are used.
    if (like < 0 || like >= n) like = n - 1;
    SectorText t;
    std::string wall_model =
        "  WALL LEFT: 0 RIGHT: 0 MID: 0 0.00 0.00 0 TOP: 0 0.00 0.00 0 BOT: 0 "
        "0.00 0.00 0 SIGN: -1 0.00 0.00 ADJOIN: -1 MIRROR: -1 WALK: -1 FLAGS: "
        "0 0 0 LIGHT: 0";
    const std::string& eol = m_.eol_lev;
    auto line = [&](const std::string& s) { return Line{s, eol, 0}; };
    if (like >= 0) {
        const SectorText& l = m_.sectors[like];
        t.header = l.header;
        for (const Line& p : l.props) {
            Line q = p;
            q.no = 0;
            // The line is cut after its first word. Names tie sectors to the INF, and a copied one
            // would make that tie ambiguous.
            if (is(first_word(p.text), "NAME")) {
                const auto w = spans(p.text);
                q.text = p.text.substr(0, w[0].at + w[0].size);
            }
            t.props.push_back(q);
        }
        for (const Line& p : l.middle) t.middle.push_back({p.text, p.eol, 0});
        if (!l.walls.empty()) wall_model = l.walls.front().line.text;
        for (const Line& p : l.tail)
            if (spans(p.text).empty()) t.tail.push_back({p.text, p.eol, 0});
    } else {
        t.header = line("SECTOR 0");
        for (const char* p :
             {" NAME", " AMBIENT 20", " FLOOR TEXTURE 0 0.00 0.00 4", " FLOOR ALTITUDE 0.00",
              " CEILING TEXTURE 0 0.00 0.00 4", " CEILING ALTITUDE -16.00", " SECOND ALTITUDE 0.00",
              " FLAGS 0 0 0", " LAYER 0", " VERTICES 0"})
            t.props.push_back(line(p));
        t.middle.push_back(line(" WALLS 0"));
    }
    t.header.text =
        set_field(t.header.text, first_word(t.header.text).c_str(), 1, std::to_string(n));
    t.header.no = 0;
    t.index_read = -1;
    t.vertices_read = -1;
    t.walls_read = -1;
    // Wound so that an edge on a wall of another sector runs against it, as
    // the walls of adjoined sectors do.
    std::vector<Vertex> pts = points;
    {
        // Counts the edges that run the same way as an existing wall and those that run against
        // one. When more run the same way the points are reversed, so that the adjoining step
        // below, which asks for opposite directions, can match them.
        int same = 0, against = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const Vertex &a = pts[i], &b = pts[(i + 1) % pts.size()];
            for (const Sector& S : m_.lev.sectors)
                for (const Wall& x : S.walls) {
                    const Vertex c = S.vertices[x.left], d = S.vertices[x.right];
                    same += c.x == a.x && c.z == a.z && d.x == b.x && d.z == b.z;
                    against += c.x == b.x && c.z == b.z && d.x == a.x && d.z == a.z;
                }
        }
        if (same > against) std::reverse(pts.begin(), pts.end());
    }
    begin();
    // The sector goes in without vertices or walls, which follow as changes of their own. It is
    // the last sector, so no index held by another one moves.
    record({SectorChange{true, n, t}});
    for (const Vertex& p : pts) add_vertex(n, p);
    const int k = static_cast<int>(points.size());
    for (int i = 0; i < k; ++i) {
        Entry e;
        e.line.eol = eol;
        std::string w = wall_model;
        w = set_int(w, "LEFT:", i);
        w = set_int(w, "RIGHT:", (i + 1) % k);
        w = set_int(w, "ADJOIN:", -1);
        w = set_int(w, "MIRROR:", -1);
        if (!field(w, "WALK:").empty()) w = set_int(w, "WALK:", -1);
        e.line.text = w;
        // Recorded directly and not through insert_wall(): nothing refers to walls of a sector
        // this new. Wall i is the edge from point i to the next, which the loop below relies on.
        record({EntryChange{true, true, n, i, e}});
    }
    // Edges on solid walls of other sectors (either way round) are adjoined.
    for (int i = 0; i < k; ++i) {
        const Vertex &a = pts[i], &b = pts[(i + 1) % k];
        bool done = false;
        for (int s = 0; s < n && !done; ++s) {
            const auto& S = m_.lev.sectors[s];
            for (int w = 0; w < static_cast<int>(S.walls.size()) && !done; ++w) {
                const Wall& x = S.walls[w];
                // Walls that already adjoin something are left out, so a new sector cannot take
                // over the link of an existing pair.
                if (x.adjoin >= 0) continue;
                const Vertex c = S.vertices[x.left], d = S.vertices[x.right];
                // The wall has to run from b to a, against the new edge. The first solid wall
                // found that way is joined and the search for this edge ends.
                const bool on = c.x == b.x && c.z == b.z && d.x == a.x && d.z == a.z;
                if (!on) continue;
                auto join = [&](int s1, int w1, int s2, int w2) {
                    // Writes one side of the link; the two calls below do each side with the roles
                    // changed over. WALK: follows the adjoin when the line has that field.
                    std::string t2 = m_.sectors[s1].walls[w1].line.text;
                    t2 = set_int(t2, "ADJOIN:", s2);
                    t2 = set_int(t2, "MIRROR:", w2);
                    if (!field(t2, "WALK:").empty()) t2 = set_int(t2, "WALK:", s2);
                    set_wall_text(s1, w1, t2);
                };
                join(n, i, s, w);
                join(s, w, n, i);
                done = true;
            }
        }
    }
    commit();
    return true;
}

bool Editor::make_solid(int sector, int wall) {
    const auto& S = m_.lev.sectors;
    if (sector < 0 || sector >= static_cast<int>(S.size()) || wall < 0 ||
        wall >= static_cast<int>(S[sector].walls.size()))
        return refuse("no wall selected");
    const Wall w = S[sector].walls[wall];
    if (w.adjoin < 0) return refuse("the wall is solid");
    begin();
    unpair(sector, wall);
    commit();
    return true;
}

// The other side is made solid only when it points back at this very wall. A wall paired with a
// third one keeps its link.
void Editor::unpair(int sector, int wall) {
    const auto& S = m_.lev.sectors;
    const Wall w = S[sector].walls[wall];
    if (w.adjoin < 0) return;
    if (w.adjoin < static_cast<int>(S.size()) && w.mirror >= 0 &&
        w.mirror < static_cast<int>(S[w.adjoin].walls.size()) &&
        S[w.adjoin].walls[w.mirror].adjoin == sector && S[w.adjoin].walls[w.mirror].mirror == wall)
        make_wall_solid(w.adjoin, w.mirror);
    make_wall_solid(sector, wall);
}

bool Editor::delete_sector(int sector) {
    const int n = static_cast<int>(m_.lev.sectors.size());
    if (sector < 0 || sector >= n) return refuse("no sector selected");
    begin();
    // Takes the sector out of every reference while the old numbers still hold, then removes it.
    // With sector 4 gone ADJOIN: 6 becomes 5, and walls that adjoined 4 become solid.
    for (int s = 0; s < n; ++s) {
        if (s == sector) continue;
        for (int w = 0; w < static_cast<int>(m_.lev.sectors[s].walls.size()); ++w) {
            // Copied before the line is rewritten. walk is looked at apart from adjoin, as WALK:
            // can name another sector than ADJOIN: does.
            const Wall x = m_.lev.sectors[s].walls[w];
            const int walk = m_.walk[s][w];
            if (x.adjoin == sector) {
                make_wall_solid(s, w);
                continue;
            }
            std::string t = m_.sectors[s].walls[w].line.text;
            if (x.adjoin > sector) t = set_int(t, "ADJOIN:", x.adjoin - 1);
            if (walk > sector) t = set_int(t, "WALK:", walk - 1);
            if (walk == sector) t = set_int(t, "WALK:", -1);
            set_wall_text(s, w, t);
        }
    }
    record({SectorChange{false, sector, m_.sectors[sector]}});
    commit();
    return true;
}

// Merges b into a: the walls between them go, b's vertices and walls are added to a, references to
// b are turned to a, and b is removed last because its text is read up to then. It is all one undo
// step.
bool Editor::join_sectors(int a, int b) {
    const int n = static_cast<int>(m_.lev.sectors.size());
    if (a < 0 || b < 0 || a >= n || b >= n || a == b) return refuse("two sectors are needed");
    // Both lists are gathered before anything is erased. Erasing a wall of a makes its mirror in b
    // solid, after which that wall could no longer be told from b's others.
    std::vector<int> a_shared, b_shared;
    for (int w = 0; w < static_cast<int>(m_.lev.sectors[a].walls.size()); ++w)
        if (m_.lev.sectors[a].walls[w].adjoin == b) a_shared.push_back(w);
    for (int w = 0; w < static_cast<int>(m_.lev.sectors[b].walls.size()); ++w)
        if (m_.lev.sectors[b].walls[w].adjoin == a) b_shared.push_back(w);
    if (a_shared.empty() || b_shared.empty()) return refuse("the sectors share no wall");
    // The vertices of a's shared walls, which may be left without a wall.
    std::vector<int> ends;
    for (int w : a_shared)
        for (int v : {m_.lev.sectors[a].walls[w].left, m_.lev.sectors[a].walls[w].right})
            ends.push_back(v);
    begin();
    // The walls between them go, the last first (each erase keeps the
    // others' mirrors and the INF's numbers right).
    for (auto it = a_shared.rbegin(); it != a_shared.rend(); ++it) erase_wall(a, *it);
    for (auto it = b_shared.rbegin(); it != b_shared.rend(); ++it) erase_wall(b, *it);
    // b's vertices that its walls use join a's, one at a vertex of a's at
    // the same place becoming that vertex.
    const auto& bv = m_.lev.sectors[b].vertices;
    // The index in a of each vertex of b: -1 when none of b's remaining walls uses it, -2 when one
    // does and its place is still to be found.
    std::vector<int> to(bv.size(), -1);
    for (const Wall& w : m_.lev.sectors[b].walls)
        for (int v : {w.left, w.right}) to[v] = -2;
    for (std::size_t v = 0; v < bv.size(); ++v) {
        if (to[v] != -2) continue;
        const auto& av = m_.lev.sectors[a].vertices;
        // a's list also holds the vertices appended in earlier turns, so several vertices of b at
        // one place end up as one in a.
        for (std::size_t u = 0; u < av.size() && to[v] < 0; ++u)
            if (av[u].x == bv[v].x && av[u].z == bv[v].z) to[v] = static_cast<int>(u);
        if (to[v] < 0) {
            to[v] = static_cast<int>(av.size());
            Entry c{{}, {m_.sectors[b].vertices[v].line.text, m_.eol_lev, 0}};
            record({EntryChange{false, true, a, to[v], c}});
        }
    }
    // The number of a's own walls and so the offset of b's: with 4 walls left in a, wall 2 of b
    // becomes wall 6. Appending at the end moves no wall of a.
    const int nw = static_cast<int>(m_.lev.sectors[a].walls.size());
    const int bw = static_cast<int>(m_.lev.sectors[b].walls.size());
    for (int w = 0; w < bw; ++w) {
        const Wall x = m_.lev.sectors[b].walls[w];
        std::string t = m_.sectors[b].walls[w].line.text;
        t = set_int(set_int(t, "LEFT:", to[x.left]), "RIGHT:", to[x.right]);
        record({EntryChange{true, true, a, nw + w, Entry{{}, {t, m_.eol_lev, 0}}}});
    }
    for (int s = 0; s < n; ++s)
        for (int w = 0; w < static_cast<int>(m_.lev.sectors[s].walls.size()); ++w) {
            const Wall x = m_.lev.sectors[s].walls[w];
            // Walls outside b that faced it now face a, and their mirrors move by the same offset:
            // MIRROR: 2 becomes 6 when nw is 4.
            if (x.adjoin != b || s == b) continue;
            std::string t = m_.sectors[s].walls[w].line.text;
            t = set_int(t, "ADJOIN:", a);
            t = set_int(t, "MIRROR:", x.mirror + nw);
            if (m_.walk[s][w] == b) t = set_int(t, "WALK:", a);
            set_wall_text(s, w, t);
        }
    // INF names of b's walls become a's, numbered after a's own.
    const std::string bname = m_.lev.sectors[b].name, aname = m_.lev.sectors[a].name;
    if (m_.has_inf && !bname.empty() && !aname.empty())
        for (const InfRef& r : m_.inf_refs) {
            if (r.kind != InfRef::kItemWall || r.num_word < 0) continue;
            const std::string& t = m_.inf[r.line].text;
            const auto w = spans(t);
            int num = 0;
            if (static_cast<std::size_t>(r.num_word) >= w.size() ||
                !same_name(word_at(t, w[r.word]), bname) ||
                !words::to_int(word_at(t, w[r.num_word]), num) || num < 0 || num >= bw)
                continue;
            std::string u = replace_word(t, w, r.num_word, std::to_string(num + nw));
            // The words are found again in u, since the new number can be longer than the old one
            // and shift what follows it.
            u = replace_word(u, spans(u), r.word, aname);
            record({LineChange{LineChange::kInf, 0, r.line, t, u}});
        }
    // Only now, when b's walls are in place, is it known which ends of the erased walls are still
    // used.
    drop_unused_vertices(a, ends);
    for (int s = 0; s < n; ++s) {
        if (s == b) continue;
        for (int w = 0; w < static_cast<int>(m_.lev.sectors[s].walls.size()); ++w) {
            const Wall x = m_.lev.sectors[s].walls[w];
            const int walk = m_.walk[s][w];
            std::string t = m_.sectors[s].walls[w].line.text;
            // The same counting down as in delete_sector(). It covers a as well: when a is above
            // b, walls that adjoin a end with a - 1, its number once b is gone.
            if (x.adjoin > b) t = set_int(t, "ADJOIN:", x.adjoin - 1);
            if (walk > b) t = set_int(t, "WALK:", walk - 1);
            set_wall_text(s, w, t);
        }
    }
    record({SectorChange{false, b, m_.sectors[b]}});
    commit();
    return true;
}

// Removes those candidates that no wall uses; other unused vertices are left as they were. With
// five vertices and 1 and 3 dropped, to is 0, -1, 1, -1, 2.
void Editor::drop_unused_vertices(int s, const std::vector<int>& candidates) {
    const int nv = static_cast<int>(m_.lev.sectors[s].vertices.size());
    std::vector<char> used(nv, 0), drop(nv, 0);
    for (const Wall& w : m_.lev.sectors[s].walls) used[w.left] = used[w.right] = 1;
    for (int v : candidates)
        if (v >= 0 && v < nv && !used[v]) drop[v] = 1;
    std::vector<int> to(nv, 0);
    for (int v = 0, k = 0; v < nv; ++v) to[v] = drop[v] ? -1 : k++;
    for (int i = 0; i < static_cast<int>(m_.lev.sectors[s].walls.size()); ++i) {
        const Wall& w = m_.lev.sectors[s].walls[i];
        std::string t = m_.sectors[s].walls[i].line.text;
        if (to[w.left] != w.left) t = set_int(t, "LEFT:", to[w.left]);
        if (to[w.right] != w.right) t = set_int(t, "RIGHT:", to[w.right]);
        set_wall_text(s, i, t);
    }
    // From the highest down, so the indices still to be removed stay valid. The walls were
    // renumbered above.
    for (int v = nv - 1; v >= 0; --v)
        if (drop[v]) record({EntryChange{false, false, s, v, m_.sectors[s].vertices[v]}});
}

// ---- Properties -----------------------------------------------------------------

bool Editor::set_sector(int sector, const std::string& key, int nth, const std::string& value) {
    if (sector < 0 || sector >= static_cast<int>(m_.sectors.size()))
        return refuse("no sector selected");
    const auto kw = spans(key);
    if (kw.empty() || nth < 1 || nth > 4) return refuse("no such property");
    const std::string k1 = word_at(key, kw[0]), k2 = kw.size() > 1 ? word_at(key, kw[1]) : "";
    static const char* const keys[] = {"AMBIENT", "LAYER", "FLAGS", "FLOOR", "CEILING"};
    if (std::none_of(std::begin(keys), std::end(keys), [&](const char* k) { return is(k1, k); }))
        return refuse("no such property");
    const bool two = !k2.empty();
    if (two != (is(k1, "FLOOR") || is(k1, "CEILING"))) return refuse("no such property");
    if (two && !is(k2, "TEXTURE") && !is(k2, "ALTITUDE")) return refuse("no such property");
    const int most = is(k1, "FLAGS") ? 3 : is(k2, "TEXTURE") ? 4 : 1;
    if (nth > most) return refuse("no such property");
    const auto vw = spans(value);
    if (vw.size() != 1) return refuse("one word is needed");
    double number = 0;
    if (!words::to_double(value, number)) return refuse(value + " is not a number");
    std::vector<Line> props = m_.sectors[sector].props;
    const int offset = two ? 1 : 0;
    bool found = false;
    for (Line& p : props) {
        const auto w = spans(p.text);
        if (w.empty() || !is(word_at(p.text, w[0]), k1.c_str())) continue;
        if (two && (w.size() < 2 || !is(word_at(p.text, w[1]), k2.c_str()))) continue;
        // The words of the key stand before the values: in " FLOOR TEXTURE 3 0.00 0.00 4" value 2
        // is word 1 + 2 = 3.
        const std::size_t at = offset + nth;
        if (at < w.size()) {
            const std::string old = word_at(p.text, w[at]);
            // The word being replaced decides the kind of number. Without a point in it only a
            // whole number is taken; with one the new value is written in its style.
            const bool integral = old.find('.') == std::string::npos;
            if (integral && number != std::floor(number))
                return refuse(value + " is not a whole number");
            p.text = replace_word(
                p.text, w, at,
                integral ? std::to_string(static_cast<long>(number)) : number_like(number, old));
        } else {
            p.text = set_field(p.text, two ? k2.c_str() : k1.c_str(), nth, value);
        }
        found = true;
        break;
    }
    if (!found) {
        std::string t = " " + k1 + (two ? " " + k2 : "");
        // Values before the wanted one are filled with zeros: FLAGS with nth 3 and value 2 gives "
        // FLAGS 0 0 2".
        for (int i = 1; i < nth; ++i) t += " 0";
        t += " " + value;
        // Goes ahead of the last property line, which in the lines new_sector() builds is
        // VERTICES, so that count stays at the end of the block.
        props.insert(props.end() - (props.empty() ? 0 : 1), Line{t, m_.eol_lev, 0});
    }
    // A trial parse into a throwaway sector, so a value parse_props will not take is refused
    // before the model changes.
    Sector check;
    if (!parse_props(props, check)) return refuse(value + " does not fit");
    begin();
    record({PropsChange{sector, m_.sectors[sector].props, props}});
    commit();
    return true;
}

bool Editor::rename_sector(int sector, const std::string& name) {
    if (sector < 0 || sector >= static_cast<int>(m_.sectors.size()))
        return refuse("no sector selected");
    const auto nw = spans(name);
    // A size that differs means blanks around the word, which would end up in the line. An empty
    // name is allowed and clears the old one.
    if (nw.size() > 1 || (nw.size() == 1 && nw[0].size != name.size()))
        return refuse("a name is one word");
    // Copied, because the INF is searched for the old name after the sector already has the new
    // one.
    const std::string old = m_.lev.sectors[sector].name;
    std::vector<Line> props = m_.sectors[sector].props;
    bool found = false;
    for (Line& p : props)
        if (is(first_word(p.text), "NAME")) {
            const auto w = spans(p.text);
            if (w.size() > 1)
                p.text = name.empty() ? p.text.substr(0, w[0].at + w[0].size) +
                                            p.text.substr(w[1].at + w[1].size)
                                      : replace_word(p.text, w, 1, name);
            else if (!name.empty())
                p.text = p.text.substr(0, w[0].at + w[0].size) + " " + name +
                         p.text.substr(w[0].at + w[0].size);
            found = true;
            break;
        }
    if (!found) props.insert(props.begin(), Line{" NAME " + name, m_.eol_lev, 0});
    begin();
    record({PropsChange{sector, m_.sectors[sector].props, props}});
    // The INF's names of the sector follow, unless another sector keeps the old name.
    bool other = false;
    for (int s = 0; s < static_cast<int>(m_.lev.sectors.size()); ++s)
        other = other || (s != sector && same_name(m_.lev.sectors[s].name, old));
    // The INF follows only when the name pointed at this sector alone. When the new name is empty
    // there is no word to put in and the lines stay as they are.
    if (m_.has_inf && !old.empty() && !name.empty() && !other)
        for (const InfRef& r : m_.inf_refs) {
            const std::string& t = m_.inf[r.line].text;
            const auto w = spans(t);
            if (static_cast<std::size_t>(r.word) >= w.size() ||
                !same_name(word_at(t, w[r.word]), old))
                continue;
            record({LineChange{LineChange::kInf, 0, r.line, t, replace_word(t, w, r.word, name)}});
        }
    commit();
    return true;
}

bool Editor::set_wall(int sector, int wall, const std::string& key, int nth,
                      const std::string& value) {
    if (sector < 0 || sector >= static_cast<int>(m_.sectors.size()) || wall < 0 ||
        wall >= static_cast<int>(m_.sectors[sector].walls.size()))
        return refuse("no wall selected");
    static const char* const keys[] = {"MID:", "TOP:", "BOT:", "SIGN:", "FLAGS:", "LIGHT:"};
    if (std::none_of(std::begin(keys), std::end(keys), [&](const char* k) { return is(key, k); }) ||
        nth < 1 || nth > 4)
        return refuse("no such property");
    double number = 0;
    if (spans(value).size() != 1 || !words::to_double(value, number))
        return refuse(value + " is not a number");
    const std::string& t = m_.sectors[sector].walls[wall].line.text;
    const std::string old = field(t, key.c_str(), nth);
    std::string v = value;
    // The word being replaced sets the rule: with a point in it the value is written in its style,
    // otherwise it must be whole. When there is no such word and nth is above 1, the value goes in
    // as it was typed.
    if (!old.empty() && old.find('.') != std::string::npos)
        v = number_like(number, old);
    else if (!old.empty() || nth == 1) {
        if (number != std::floor(number)) return refuse(value + " is not a whole number");
        v = std::to_string(static_cast<long>(number));
    }
    begin();
    set_wall_text(sector, wall, set_field(t, key.c_str(), nth, v));
    commit();
    return true;
}

// Finds the texture by name, without regard to case, or adds it as an undo step of its own. The
// result is its index, -1 when the name is not one word.
int Editor::texture(const std::string& name) {
    for (std::size_t i = 0; i < m_.lev.textures.size(); ++i)
        if (same_name(m_.lev.textures[i], name)) return static_cast<int>(i);
    if (spans(name).size() != 1 || spans(name)[0].size != name.size()) {
        refuse("a texture name is one word");
        return -1;
    }
    long at = -1, count = -1;
    std::string model = " TEXTURE: X";
    for (std::size_t i = 0; i < m_.lev_head.size(); ++i) {
        const std::string k = first_word(m_.lev_head[i].text);
        // The last TEXTURE: line gives both the place and the style of the new one. count keeps
        // the first TEXTURES line, the place to start when there are no entries.
        if (is(k, "TEXTURE:")) at = static_cast<long>(i), model = m_.lev_head[i].text;
        if (is(k, "TEXTURES") && count < 0) count = static_cast<long>(i);
    }
    begin();
    if (at < 0 && count < 0) {
        record({HeadChange{false, true, static_cast<long>(m_.lev_head.size()),
                           Line{"TEXTURES 0", m_.eol_lev, 0}}});
        count = static_cast<long>(m_.lev_head.size()) - 1;
    }
    const long where = (at >= 0 ? at : count) + 1;
    record({HeadChange{false, true, where,
                       Line{set_field(model, "TEXTURE:", 1, name), m_.eol_lev, 0}}});
    commit();
    // The new line stands behind the last entry, and apply() has read the list again from the
    // head, so the new texture is the last one.
    return static_cast<int>(m_.lev.textures.size()) - 1;
}

// Links the wall with wall u of the sector it already adjoins. They must lie on each other the
// opposite way round. Both sides are written in one step, and whatever u was linked to before is
// overwritten.
bool Editor::pair_mirror(int sector, int wall, int u) {
    const auto& S = m_.lev.sectors;
    if (sector < 0 || sector >= static_cast<int>(S.size()) || wall < 0 ||
        wall >= static_cast<int>(S[sector].walls.size()))
        return refuse("no wall selected");
    const Wall x = S[sector].walls[wall];
    if (x.adjoin < 0 || x.adjoin >= static_cast<int>(S.size()) || x.adjoin == sector || u < 0 ||
        u >= static_cast<int>(S[x.adjoin].walls.size()))
        return refuse("the wall adjoins no wall of that number");
    const Sector& o = S[x.adjoin];
    const Wall y = o.walls[u];
    const Vertex &a = S[sector].vertices[x.left], &b = S[sector].vertices[x.right];
    const Vertex &c = o.vertices[y.left], &d = o.vertices[y.right];
    if (!(c.x == b.x && c.z == b.z && d.x == a.x && d.z == a.z))
        return refuse("the two walls do not lie on each other");
    begin();
    std::string t = set_int(m_.sectors[sector].walls[wall].line.text, "MIRROR:", u);
    set_wall_text(sector, wall, t);
    std::string v = m_.sectors[x.adjoin].walls[u].line.text;
    v = set_int(set_int(v, "ADJOIN:", sector), "MIRROR:", wall);
    if (!field(v, "WALK:").empty()) v = set_int(v, "WALK:", sector);
    set_wall_text(x.adjoin, u, v);
    commit();
    return true;
}

bool Editor::drop_texture(int k) {
    if (k < 0 || k >= static_cast<int>(m_.lev.textures.size())) return refuse("no such texture");
    // Its line, and every surface's index that counts past it.
    long line = -1, seen = 0;
    for (std::size_t i = 0; i < m_.lev_head.size() && line < 0; ++i)
        if (is(first_word(m_.lev_head[i].text), "TEXTURE:") && seen++ == k)
            line = static_cast<long>(i);
    if (line < 0) return refuse("no such texture");
    static const char* const surfaces[] = {"MID:", "TOP:", "BOT:", "SIGN:"};
    // The whole level is searched before the first change, since a surface using k would show
    // another texture once the later ones move down.
    for (std::size_t s = 0; s < m_.sectors.size(); ++s) {
        const auto& g = m_.lev.sectors[s];
        if (g.floor_texture == k || g.ceiling_texture == k)
            return refuse("a surface uses the texture");
        for (std::size_t w = 0; w < m_.sectors[s].walls.size(); ++w)
            for (const char* key : surfaces) {
                int v = 0;
                if (words::to_int(field(m_.sectors[s].walls[w].line.text, key), v) && v == k)
                    return refuse("a surface uses the texture");
            }
    }
    begin();
    // Indices above k count down by one: with texture 2 dropped 5 becomes 4, while 1 and -1 stay.
    // A sector's property block is recorded once and only if one of its lines changed.
    for (std::size_t s = 0; s < m_.sectors.size(); ++s) {
        std::vector<Line> props = m_.sectors[s].props;
        bool changed = false;
        for (Line& p : props) {
            const auto w = spans(p.text);
            int v = 0;
            if (w.size() >= 3 &&
                (is(word_at(p.text, w[0]), "FLOOR") || is(word_at(p.text, w[0]), "CEILING")) &&
                is(word_at(p.text, w[1]), "TEXTURE") && words::to_int(word_at(p.text, w[2]), v) &&
                v > k) {
                p.text = replace_word(p.text, w, 2, std::to_string(v - 1));
                changed = true;
            }
        }
        if (changed) record({PropsChange{static_cast<long>(s), m_.sectors[s].props, props}});
        for (std::size_t w = 0; w < m_.sectors[s].walls.size(); ++w) {
            std::string t = m_.sectors[s].walls[w].line.text;
            for (const char* key : surfaces) {
                int v = 0;
                if (words::to_int(field(t, key), v) && v > k) t = set_int(t, key, v - 1);
            }
            set_wall_text(static_cast<int>(s), static_cast<int>(w), t);
        }
    }
    record({HeadChange{false, false, line, m_.lev_head[line]}});
    commit();
    return true;
}

// ---- Objects --------------------------------------------------------------------

bool Editor::add_object(const std::string& class_name, const std::string& file, double x, double y,
                        double z) {
    if (spans(class_name).size() != 1 || spans(class_name)[0].size != class_name.size())
        return refuse("a class is one word");
    // The sum is not finite when one of the three is not, so one call covers all of them.
    if (!std::isfinite(x + y + z) || std::fabs(x) > kMaxCoordinate ||
        std::fabs(z) > kMaxCoordinate || std::fabs(y) > kMaxCoordinate)
        return refuse("a point outside the map");
    int which = -1;
    list_of_class(m_.objects, class_name, which);
    if (which >= 0 && (spans(file).size() != 1 || spans(file)[0].size != file.size()))
        return refuse("the class needs one file name");
    begin();
    const std::string& eol = m_.eol_o;
    if (!m_.has_objects) {
        record({OFileChange{true}});
        for (const char* l : {"O 1.1", "OBJECTS 0"})
            record({HeadChange{true, true, static_cast<long>(m_.o_head.size()), Line{l, eol, 0}}});
    }
    // Stays 0 for a class without a list. For the four listed classes it becomes the index of the
    // file's entry.
    int data = 0;
    if (which >= 0) {
        // A reference to the model's own list, which apply() fills again when a head line goes in.
        // That is why its size gives the new entry's index further down.
        const auto& list = *list_of_class(m_.objects, class_name, which);
        data = -1;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (same_name(list[i], file)) data = static_cast<int>(i);
        if (data < 0) {
            // After the list's last entry, or its count, or ahead of OBJECTS.
            long last = -1, count = -1, objects = -1;
            std::string model = std::string(" ") + kListKey[which] + " X";
            for (std::size_t i = 0; i < m_.o_head.size(); ++i) {
                const std::string k = first_word(m_.o_head[i].text);
                if (is(k, kListKey[which])) last = static_cast<long>(i), model = m_.o_head[i].text;
                if (is(k, kCountKey[which]) && count < 0) count = static_cast<long>(i);
                if (is(k, "OBJECTS") && objects < 0) objects = static_cast<long>(i);
            }
            if (last < 0 && count < 0) {
                const long at = objects >= 0 ? objects : static_cast<long>(m_.o_head.size());
                record({HeadChange{true, true, at,
                                   Line{std::string(kCountKey[which]) + " 0", eol, 0}}});
                count = at;
            }
            // Behind the last entry of the list, so the entries before it keep their index and the
            // DATA of other objects stays right.
            record({HeadChange{true, true, (last >= 0 ? last : count) + 1,
                               Line{set_field(model, kListKey[which], 1, file), eol, 0}}});
            data = static_cast<int>(list.size()) - 1;
        }
    }
    bool has_count = false;
    for (const Line& l : m_.o_head) has_count = has_count || is(first_word(l.text), "OBJECTS");
    if (!has_count)
        record({HeadChange{true, true, static_cast<long>(m_.o_head.size()),
                           Line{"OBJECTS 0", eol, 0}}});
    // The last object's line serves as the pattern. Class, data, place and yaw are set below;
    // other fields, such as PCH: or DIFF:, keep that object's values.
    std::string t =
        m_.object_text.empty()
            ? " CLASS: 3D DATA: 0 X: 0.00 Y: 0.00 Z: 0.00 PCH: 0.00 YAW: 0.00 ROL: 0.00 DIFF: 1"
            : m_.object_text.back().line.text;
    t = set_field(t, "CLASS:", 1, class_name);
    t = set_int(t, "DATA:", data);
    t = set_number(set_number(set_number(t, "X:", x), "Y:", y), "Z:", z);
    t = set_number(t, "YAW:", 0);
    ObjectText o{Line{t, eol, 0}, {}};
    record({ObjectChange{1, static_cast<long>(m_.object_text.size()), {}, o}});
    commit();
    return true;
}

// Moves on the map only: X: and Z: change and Y:, the height, stays.
bool Editor::move_object(int object, double dx, double dz) {
    if (object < 0 || object >= static_cast<int>(m_.object_text.size()))
        return refuse("no object selected");
    const Object& o = m_.objects.objects[object];
    if (!std::isfinite(dx + dz) || std::fabs(o.x + dx) > kMaxCoordinate ||
        std::fabs(o.z + dz) > kMaxCoordinate)
        return refuse("the object would leave the map");
    const std::string& t = m_.object_text[object].line.text;
    begin();
    record({LineChange{LineChange::kObject, 0, object, t,
                       set_number(set_number(t, "X:", o.x + dx), "Z:", o.z + dz)}});
    commit();
    return true;
}

bool Editor::turn_object(int object, double yaw) {
    if (object < 0 || object >= static_cast<int>(m_.object_text.size()))
        return refuse("no object selected");
    if (!std::isfinite(yaw) || std::fabs(yaw) > kMaxCoordinate) return refuse("not an angle");
    // fmod keeps the sign of its first argument, so a negative rest gets a full turn added: 725
    // becomes 5 and -90 becomes 270.
    yaw = std::fmod(yaw, 360.0);
    if (yaw < 0) yaw += 360;
    const std::string& t = m_.object_text[object].line.text;
    begin();
    record({LineChange{LineChange::kObject, 0, object, t, set_number(t, "YAW:", yaw)}});
    commit();
    return true;
}

bool Editor::set_difficulty(int object, int difficulty) {
    if (object < 0 || object >= static_cast<int>(m_.object_text.size()))
        return refuse("no object selected");
    if (difficulty < -3 || difficulty > 3) return refuse("a difficulty is -3 to 3");
    const std::string& t = m_.object_text[object].line.text;
    begin();
    record({LineChange{LineChange::kObject, 0, object, t, set_int(t, "DIFF:", difficulty)}});
    commit();
    return true;
}

bool Editor::set_logic(int object, const std::vector<std::string>& lines) {
    if (object < 0 || object >= static_cast<int>(m_.object_text.size()))
        return refuse("no object selected");
    // These would break the shape of the file: a line break would make two lines of one, SEQ or
    // SEQEND would open or close the block early, and CLASS: starts the line of an object.
    for (const auto& l : lines)
        if (l.find_first_of("\r\n") != std::string::npos || is(first_word(l), "SEQEND") ||
            is(first_word(l), "SEQ") || is(first_word(l), "CLASS:"))
            return refuse("a logic line may not hold " + first_word(l));
    const ObjectText& old = m_.object_text[object];
    ObjectText now;
    now.line = old.line;
    const std::string& eol = m_.eol_o;
    // The block's lines in place of the old block; lines outside it kept.
    std::size_t from = old.after.size(), to = old.after.size();
    for (std::size_t i = 0; i < old.after.size(); ++i) {
        const std::string k = first_word(old.after[i].text);
        if (from == old.after.size() && is(k, "SEQ")) from = i;
        if (from != old.after.size() && is(k, "SEQEND")) {
            to = i + 1;
            break;
        }
    }
    std::string indent = "  ", inner = "   ";
    if (from < old.after.size()) {
        const auto w = spans(old.after[from].text);
        indent = old.after[from].text.substr(0, w[0].at);
        // True when a line stands between the first and last lines of the block; its indent is
        // taken over for the new lines. For SEQ, one line and SEQEND at 0 to 2, to is 3 and the
        // test is 1 < 2.
        if (from + 1 < to - 1) {
            const auto x = spans(old.after[from + 1].text);
            if (!x.empty()) inner = old.after[from + 1].text.substr(0, x[0].at);
        }
    }
    now.after.assign(old.after.begin(), old.after.begin() + static_cast<long>(from));
    if (from < old.after.size())
        now.after.push_back(old.after[from]);
    else
        now.after.push_back({indent + "SEQ", eol, 0});
    for (const auto& l : lines) now.after.push_back({inner + l, eol, 0});
    // The old SEQEND line is used again, so its text stays as it was. When the block did not end
    // in one, a new line closes it.
    if (to <= old.after.size() && from < old.after.size() && to > from + 0 &&
        to - 1 < old.after.size() && is(first_word(old.after[to - 1].text), "SEQEND"))
        now.after.push_back(old.after[to - 1]);
    else
        now.after.push_back({indent + "SEQEND", eol, 0});
    if (to < old.after.size())
        now.after.insert(now.after.end(), old.after.begin() + static_cast<long>(to),
                         old.after.end());
    begin();
    record({ObjectChange{0, object, old, now}});
    commit();
    return true;
}

bool Editor::delete_object(int object) {
    if (object < 0 || object >= static_cast<int>(m_.object_text.size()))
        return refuse("no object selected");
    begin();
    // The object goes into after, the side apply() inserts from when the removal is undone. The
    // head's lists are not touched, so the file it named stays listed.
    record({ObjectChange{2, object, {}, m_.object_text[object]}});
    commit();
    return true;
}

// Lists the INF references that no longer hold after edits such as delete_sector(), which leaves
// the INF alone. Message lines without a matching sector are passed over, and a wall number is
// tested against the first sector of that name.
std::vector<std::string> Editor::dangling() const {
    std::vector<std::string> out;
    if (!m_.has_inf) return out;
    std::unordered_map<std::string, int> names;  // upper case, the first sector of each
    for (std::size_t s = 0; s < m_.lev.sectors.size(); ++s)
        if (!m_.lev.sectors[s].name.empty())
            names.emplace(upper(m_.lev.sectors[s].name), static_cast<int>(s));
    for (const InfRef& r : m_.inf_refs) {
        const std::string& t = m_.inf[r.line].text;
        const auto w = spans(t);
        if (static_cast<std::size_t>(r.word) >= w.size()) continue;
        const std::string name = word_at(t, w[r.word]);
        const auto it = names.find(upper(name));
        const int found = it == names.end() ? -1 : it->second;
        // r.line counts from 0, the text shown from 1.
        const std::string where = "INF line " + std::to_string(r.line + 1) + ": ";
        if (found < 0) {
            if (r.kind != InfRef::kMessage) out.push_back(where + "no sector " + name);
            continue;
        }
        int num = 0;
        if (r.kind == InfRef::kItemWall && r.num_word >= 0 &&
            static_cast<std::size_t>(r.num_word) < w.size() &&
            words::to_int(word_at(t, w[r.num_word]), num) &&
            (num < 0 || num >= static_cast<int>(m_.lev.sectors[found].walls.size())))
            out.push_back(where + "no wall " + std::to_string(num) + " in sector " + name);
    }
    return out;
}

}  // namespace level
