// The map editor's loop: keys and mouse turned into edits of the model, the
// map redrawn with the cursor, the selection and a status line over it.
#include "companions/levmap/editor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/bgi/bgi.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/names.hpp"
#include "platform/exit/exit.hpp"
#include "platform/keyboard/keyboard.hpp"
#include "platform/mouse/mouse.hpp"
#include "texture/bm.hpp"
#include "texture/pal.hpp"
#include "toolkit/mouse.hpp"
#include "toolkit/toolkit.hpp"
#include "viewer/viewer.hpp"

namespace levmap {
namespace {

// One press of + scales by 1.25 and one press of - by 1/1.25 = 0.8, so the two undo each other.
constexpr double kZoom = 1.25;
// The longest wait, in milliseconds, between two looks at the mouse while a button is held. A
// longer one makes dragging and panning jerky; no wait at all would spin the processor.
constexpr int kPollMs = 10;
constexpr int kCursor = 11, kSelected = 14, kDrawing = 10, kPromptBack = 1;
// Ctrl with a letter arrives as the letter's place in the alphabet: S is 19, Y is 25, Z is 26.
constexpr int kCtrlS = 19, kCtrlY = 25, kCtrlZ = 26;
// Added to an arrow's key when Shift is held (the keyboard gives the same code).
constexpr int kShifted = 3000;

// Indexed directly by mode_ in draw_overlay, so the order here must follow the values of the mode
// constants.
const char* const kModeNames[] = {"VERTICES", "WALLS", "SECTORS", "OBJECTS"};

std::string fixed(double v) {
    return level::number_like(v, "0.00");
}

// Reads exactly two finite numbers. Spaces may lead, separate and trail, so "12 -3.5 " gives 12
// and -3.5, while "1,2" fails because the second strtod stops at the comma without converting
// anything. The outputs may already be written when the result is false, so callers must not use
// them then.
bool two_numbers(const std::string& text, double& a, double& b) {
    char* end = nullptr;
    a = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    const char* rest = end;
    b = std::strtod(rest, &end);
    if (end == rest) return false;
    while (*end == ' ') ++end;
    // strtod also accepts words such as "inf" and "nan", so the values need their own test before
    // they can become coordinates.
    return *end == '\0' && std::isfinite(a) && std::isfinite(b);
}

// Projects the point onto the line through a and b and holds the projection t within the segment.
// For a = (0, 0), b = (10, 0) and the point (13, 4), t is 1.3, clamped to 1, so the distance is
// taken to b: hypot(3, 4) = 5.
double segment_distance(double px, double pz, const level::Vertex& a, const level::Vertex& b) {
    const double dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
    // A wall whose ends coincide has no direction; t = 0 then measures to its one point instead of
    // dividing by zero.
    double t = len2 > 0 ? ((px - a.x) * dx + (pz - a.z) * dz) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), pz - (a.z + t * dz));
}

int map_bottom() {
    return bgi::getmaxy() - kBottomRows;
}

// All four edges are inclusive, and nothing is drawn when bottom is above top. The drawing colour
// stays at `colour` afterwards, so a caller must set its own again before it writes text.
void fill(int left, int top, int right, int bottom, int colour) {
    bgi::setcolor(colour);
    for (int y = top; y <= bottom; ++y) bgi::line(left, y, right, y);
}

// A simple BM of the textures directory drawn into the square at (x, y):
// its pixels, the palette's indices, scaled to the square (the bottom row
// stored first). False when there is no such texture or it is of another kind.
bool draw_texture(const std::string& name, int x, int y, int size) {
    // The name comes from the level's list or a directory listing and is joined to a path, so one
    // with a separator or a drive colon is refused.
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos) return false;
    const int f = dos::open("textures\\" + name, dos::RDONLY | dos::BINARY);
    if (f < 0) return false;
    const texture::BM_HEADER h = texture::read_bm_header(f);
    // The header is tested for size and kind before the buffer is allocated, so that the pixel
    // data of a kind this function cannot draw is never read.
    bool ok = h.WIDTH > 0 && h.HEIGHT > 0 && texture::texlook_kind(h) == texture::BmKind::Simple &&
              texture::simple_fits(h);
    std::unique_ptr<std::uint8_t[]> pixels;
    if (ok) {
        pixels = texture::allocate_buffer(texture::BM_BUFFER_SIZE);
        // A file shorter than its header promises counts as a failure, since the loop below
        // indexes the whole picture.
        ok = pixels && texture::read_simple_data(f, pixels.get()) >= texture::pixel_count(h);
    }
    // Success and failure both come through here, so the handle is closed once whatever the header
    // or the data turned out to be.
    dos::close(f);
    if (!ok) return false;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            // The division rounds down, so the column stays below WIDTH: for a width of 64 in a
            // square of 160, px = 159 gives 159 * 64 / 160 = 63.
            const int tx = static_cast<int>(static_cast<long>(px) * h.WIDTH / size);
            // The rows are turned over. With a height of 64 and a size of 160, the top screen row
            // (py = 0) takes stored row 63 and the bottom one (py = 159) takes row 0.
            const int ty = static_cast<int>(static_cast<long>(size - 1 - py) * h.HEIGHT / size);
            bgi::putpixel(x + px, y + py, pixels[texture::pixel_offset(tx, ty, h.HEIGHT)]);
        }
    return true;
}

// The editor whose unsaved edits an exit without Esc keeps (the window
// closed, the key script ended, a termination signal).
MapEditor* g_running = nullptr;

// Where a list's cursor goes for a key (arrows, pages, the ends) in a list of
// n lines showing `rows`; `at` for any other key.
int moved_in_list(int key, int at, int n, int rows) {
    if (key == vk::Up) return std::max(0, at - 1);
    if (key == vk::Down) return std::min(n - 1, at + 1);
    if (key == vk::PgUp) return std::max(0, at - rows);
    if (key == vk::PgDn) return std::min(n - 1, at + rows);
    if (key == vk::Home) return 0;
    if (key == vk::End) return n - 1;
    return at;
}

}  // namespace

// Runs as an exit handler, which takes no arguments, so it finds the editor through g_running. It
// writes just the files with unsaved edits, under their base names, into the backup directory if
// there is one and otherwise into temp. A failed write is reported and the remaining files are
// still tried.
void MapEditor::keep_recovery() {
    if (!g_running || !g_running->ed_.changed()) return;
    MapEditor& e = *g_running;
    const std::string dir = dos::is_directory("backup") ? "backup" : "temp";
    auto base = [](const std::string& path) {
        // Cuts after the last separator or drive colon, so "LEVELS\A.LEV" becomes "A.LEV"; a plain
        // name is kept whole.
        const std::string::size_type cut = path.find_last_of("/\\:");
        return cut == std::string::npos ? path : path.substr(cut + 1);
    };
    const std::pair<const std::string*, std::string (*)(const level::Model&)> files[] = {
        {&e.names_.lev, level::write_lev},
        {&e.names_.o, level::write_o},
        {&e.names_.inf, level::write_inf}};
    // Parallel to files above: entry i of both must stand for the same file, or the wrong text
    // would be tied to a changed flag.
    const level::File kinds[] = {level::kLevFile, level::kOFile, level::kInfFile};
    for (int i = 0; i < 3; ++i) {
        if (!e.ed_.changed(kinds[i])) continue;
        const std::string name = dir + "\\" + base(*files[i].first);
        const std::string text = files[i].second(e.m_);
        const bool ok = dos::write_whole_file(name, text);
        std::fprintf(stderr,
                     ok ? "LEVMAP: the unsaved edits are kept in %s\n"
                        : "LEVMAP: the unsaved edits could not be kept in %s\n",
                     name.c_str());
    }
}

// map_ takes its title from names.shown, while names_ moves the strings out of names. Members are
// initialised in the order the class declares them, so map_ has to be declared before names_;
// otherwise the title could come out empty.
MapEditor::MapEditor(level::Model& model, LevelNames names)
    : m_(model),
      ed_(model),
      map_(model.lev, model.objects, model.lev.name.empty() ? names.shown : model.lev.name),
      names_(std::move(names)) {
    last_sector_ = map_.selected();
    // The cursor starts at the map's centre, on the grid.
    cx_ = std::round(map_.world_x(bgi::getmaxx() / 2.0) / grid_) * grid_;
    // The vertical centre is that of the map area, between the title rows and the bottom rows, not
    // that of the whole screen.
    cz_ = std::round(map_.world_z((kTopRows + map_bottom()) / 2.0) / grid_) * grid_;
}

void MapEditor::draw() {
    map_.draw();
    draw_overlay();
}

// Draws over a map that is already on the screen: first the selection, then the outline being
// drawn with a line from its last point to the cursor, then the cursor's cross, and last the
// status and the message, which must not be covered by the others.
void MapEditor::draw_overlay() {
    const auto& S = m_.lev.sectors;
    auto seg = [&](double x1, double z1, double x2, double z2, int colour) {
        bgi::setcolor(colour);
        const double a = map_.screen_x(x1), b = map_.screen_y(z1), c = map_.screen_x(x2),
                     d = map_.screen_y(z2);
        // Tested before the conversion to int, since zooming in can push an end far outside the
        // screen. One far end drops the whole line.
        if (std::max(std::fabs(a), std::max(std::fabs(b), std::max(std::fabs(c), std::fabs(d)))) >
            1e5)
            return;  // far off the screen
        bgi::line(static_cast<int>(std::lround(a)), static_cast<int>(std::lround(b)),
                  static_cast<int>(std::lround(c)), static_cast<int>(std::lround(d)));
    };
    auto box = [&](double x, double z, int colour) {
        // Dividing by the scale cancels the map's own scaling, so the box reaches 3 pixels to each
        // side of its point at any zoom. The cursor's arms of 5 below work the same way.
        const double r = 3 / map_.scale();
        seg(x - r, z - r, x + r, z - r, colour);
        seg(x + r, z - r, x + r, z + r, colour);
        seg(x + r, z + r, x - r, z + r, colour);
        seg(x - r, z + r, x - r, z - r, colour);
    };
    // The meaning of an Item depends on mode_: sector and vertex, sector and wall, sector and -1,
    // or -1 and object. The selection holds indices, not pointers, so each is compared with the
    // present sizes before use; an item that no longer fits is not drawn.
    for (const Item& it : selected_) {
        if (mode_ == kVertices && it.sector < static_cast<int>(S.size()) &&
            it.index < static_cast<int>(S[it.sector].vertices.size())) {
            const auto& v = S[it.sector].vertices[it.index];
            box(v.x, v.z, kSelected);
        } else if (mode_ == kWalls && it.sector < static_cast<int>(S.size()) &&
                   it.index < static_cast<int>(S[it.sector].walls.size())) {
            const auto& w = S[it.sector].walls[it.index];
            const auto &a = S[it.sector].vertices[w.left], &b = S[it.sector].vertices[w.right];
            seg(a.x, a.z, b.x, b.z, kSelected);
        } else if (mode_ == kObjects && it.index < static_cast<int>(m_.objects.objects.size())) {
            const auto& o = m_.objects.objects[it.index];
            box(o.x, o.z, kSelected);
        }
    }
    for (std::size_t i = 0; i + 1 < drawing_.size(); ++i)
        seg(drawing_[i].x, drawing_[i].z, drawing_[i + 1].x, drawing_[i + 1].z, kDrawing);
    if (!drawing_.empty()) seg(drawing_.back().x, drawing_.back().z, cx_, cz_, kDrawing);
    const double r = 5 / map_.scale();
    seg(cx_ - r, cz_, cx_ + r, cz_, kCursor);
    seg(cx_, cz_ - r, cx_, cz_ + r, kCursor);
    // The status: mode, cursor, unsaved edits; the message under the map.
    std::string status = std::string(kModeNames[mode_]) + "  " + fixed(cx_) + " " + fixed(cz_) +
                         (ed_.changed() ? "  *" : "");
    bgi::setcolor(kText);
    // Right-aligned for characters 8 pixels wide with 4 pixels to spare. On a screen 640 wide, a
    // status of 20 characters starts at 640 - 160 - 4 = 476.
    const int x = bgi::getmaxx() + 1 - 8 * static_cast<int>(status.size()) - 4;
    fill(x - 4, 0, bgi::getmaxx(), kTopRows - 2, 0);
    // Set again because fill has left the background colour as the drawing colour; without this
    // the status would be written in black on black.
    bgi::setcolor(kText);
    bgi::outtextxy(x, 4, status.c_str());
    if (!message_.empty()) {
        // Cut to what fits in one line: with getmaxx() at 639 that is (639 - 8) / 8 = 78
        // characters.
        const std::string shown =
            message_.substr(0, static_cast<std::size_t>((bgi::getmaxx() - 8) / 8));
        fill(0, map_bottom() - 12, bgi::getmaxx(), map_bottom(), 0);
        bgi::setcolor(kSelected);
        bgi::outtextxy(4, map_bottom() - 10, shown.c_str());
    }
}

// The common end of the editing commands; `ok` is the result of the edit. A refusal shows the
// reason ed_ gives and a success clears the old message. Callers that add a message of their own
// must do so afterwards, or it is lost here.
void MapEditor::after_edit(bool ok) {
    message_ = ok ? "" : ed_.why();
    map_.refresh(mode_ == kObjects);
    // The INF's references that an edit left without their sector or wall.
    if (ok) {
        // Dangling references do not undo the edit, they only warn. The first is shown in full and
        // any others are hinted at, since there is one line for messages.
        const auto d = ed_.dangling();
        if (!d.empty()) message_ = d.front() + (d.size() > 1 ? " (and more)" : "");
    }
}

// Leaves the view alone while the cursor is at least kMargin inside the map area, and centres on
// it otherwise, so the map does not shift at every arrow key.
void MapEditor::follow_cursor() {
    const double sx = map_.screen_x(cx_), sy = map_.screen_y(cz_);
    if (sx < kMargin || sx > bgi::getmaxx() - kMargin || sy < kTopRows + kMargin ||
        sy > map_bottom() - kMargin)
        map_.centre_on(cx_, cz_);
}

// Picks one item for the cursor's position by the rule of the mode. Vertices, walls and objects go
// by distance with no upper limit, so something far away is still picked. Sectors must contain the
// cursor. With `add` the item joins the selection, otherwise it replaces it.
void MapEditor::select_nearest(bool add) {
    const auto& S = m_.lev.sectors;
    Item best;
    double best_d = std::numeric_limits<double>::max();
    if (mode_ == kVertices || mode_ == kWalls) {
        for (int s = 0; s < static_cast<int>(S.size()); ++s) {
            // Vertices and walls of other layers are passed over, so an edit does not hit geometry
            // that merely lies above or below. Objects are not filtered by layer.
            if (!map_.on_layer(s)) continue;
            if (mode_ == kVertices) {
                for (int v = 0; v < static_cast<int>(S[s].vertices.size()); ++v) {
                    const double d = std::hypot(S[s].vertices[v].x - cx_, S[s].vertices[v].z - cz_);
                    // The strict comparison keeps the first of several at the same distance, so
                    // where two sectors share a corner the one with the lower index is taken.
                    if (d < best_d) best_d = d, best = {s, v};
                }
            } else {
                for (int w = 0; w < static_cast<int>(S[s].walls.size()); ++w) {
                    const auto& x = S[s].walls[w];
                    const double d =
                        segment_distance(cx_, cz_, S[s].vertices[x.left], S[s].vertices[x.right]);
                    if (d < best_d) best_d = d, best = {s, w};
                }
            }
        }
    } else if (mode_ == kSectors) {
        // Sectors can lie inside one another, so among those holding the cursor the one with the
        // smallest bounding box wins. With a box of 100 by 100 around one of 10 by 10, the areas
        // are 10000 and 100, and the inner sector is picked.
        double best_area = std::numeric_limits<double>::max();
        for (int s = 0; s < static_cast<int>(S.size()); ++s) {
            if (!map_.on_layer(s) || !map_.inside(s, cx_, cz_)) continue;
            double lo_x = 1e300, hi_x = -1e300, lo_z = 1e300, hi_z = -1e300;
            for (const auto& v : S[s].vertices)
                lo_x = std::min(lo_x, v.x), hi_x = std::max(hi_x, v.x), lo_z = std::min(lo_z, v.z),
                hi_z = std::max(hi_z, v.z);
            const double area = (hi_x - lo_x) * (hi_z - lo_z);
            if (area < best_area) best_area = area, best = {s, -1};
        }
    } else {
        const auto& O = m_.objects.objects;
        for (int o = 0; o < static_cast<int>(O.size()); ++o) {
            const double d = std::hypot(O[o].x - cx_, O[o].z - cz_);
            if (d < best_d) best_d = d, best = {-1, o};
        }
    }
    if (!add) selected_.clear();
    // A sector hit has index -1 and an object hit has sector -1, so one negative half is normal;
    // both must be negative to mean that nothing was found. Without `add` the old selection is
    // gone by now, so Space on empty ground also deselects.
    if (best.sector < 0 && best.index < 0) {
        message_ = "Nothing here";
        return;
    }
    // An item already selected is not added again, since a second copy would be edited twice.
    if (std::find(selected_.begin(), selected_.end(), best) == selected_.end())
        selected_.push_back(best);
    if (best.sector >= 0) {
        // Remembered beyond the selection itself: close_sector hands it to new_sector.
        last_sector_ = best.sector;
        if (mode_ == kSectors) map_.select(best.sector);
    }
    message_.clear();
}

// Asks for one line of text under the map, starting from what `text` holds. Only Enter returns
// true, but `text` is overwritten either way, so after false a caller must not take it as an
// answer.
bool MapEditor::prompt(const std::string& label, std::string& text) {
    draw();
    const int y = map_bottom() - 10;
    fill(0, y - 2, bgi::getmaxx(), map_bottom(), 0);
    bgi::setcolor(kText);
    bgi::outtextxy(4, y, label.c_str());
    // The input starts one character after the label: for "X Z:" that is 4 + 8 * 5 = 44.
    const int x = 4 + 8 * static_cast<int>(label.size() + 1);
    char buf[128];
    // Text beyond 127 characters is cut here, and stredit gets the same limit, which leaves room
    // for the closing zero.
    std::snprintf(buf, sizeof buf, "%s", text.c_str());
    const int cells = std::max(4, (bgi::getmaxx() - x) / 8 - 1);
    const int key =
        stredit(x, y, buf, static_cast<int>(sizeof buf) - 1, cells, kText, kPromptBack, kSelected);
    text = buf;
    return key == vk::Enter;
}

// Runs its own key loop until Enter gives the index of the chosen line or Esc gives -1, which is
// also the answer for an empty list. F is heard only when `fix` is given. *fix is set to true but
// never to false, so the caller has to clear it first.
int MapEditor::pick(const std::string& title, const std::vector<std::string>& items, bool* fix) {
    if (items.empty()) return -1;
    const int rows = 20, x0 = 80, y0 = 60, w = bgi::getmaxx() - 2 * x0;
    int at = 0, top = 0;
    const int n = static_cast<int>(items.size());
    for (;;) {
        draw();
        fill(x0, y0, x0 + w, y0 + 24 + rows * 10, kPromptBack);
        bgi::setcolor(kText);
        bgi::rectangle(x0, y0, x0 + w, y0 + 24 + rows * 10);
        bgi::outtextxy(x0 + 4, y0 + 6,
                       title.substr(0, static_cast<std::size_t>(w / 8 - 1)).c_str());
        top = std::clamp(top, std::max(0, at - rows + 1), at);
        for (int r = 0; r < rows && top + r < n; ++r) {
            const int i = top + r;
            bgi::setcolor(i == at ? kSelected : kText);
            const std::string line = (i == at ? "> " : "  ") + items[i];
            bgi::outtextxy(x0 + 4, y0 + 20 + 10 * r,
                           line.substr(0, static_cast<std::size_t>(w / 8 - 1)).c_str());
        }
        const int key = getVK();
        if (key == vk::Esc) return -1;
        if (key == vk::Enter) return at;
        if (fix && (key == 'f' || key == 'F')) {
            *fix = true;
            return at;
        }
        at = moved_in_list(key, at, n, rows);
    }
}

void MapEditor::go_to() {
    std::string text = fixed(cx_) + " " + fixed(cz_);
    if (!prompt("X Z:", text)) return;
    double x = 0, z = 0;
    // handle returns straight after this command, past its own clamp of the cursor, so the range
    // has to be checked here.
    if (!two_numbers(text, x, z) || std::fabs(x) > level::kMaxCoordinate ||
        std::fabs(z) > level::kMaxCoordinate) {
        message_ = "Type two numbers: X Z";
        return;
    }
    cx_ = x, cz_ = z;
    map_.centre_on(x, z);
}

void MapEditor::move_typed() {
    if (selected_.empty()) {
        message_ = "Nothing selected (Space selects)";
        return;
    }
    std::string text;
    if (!prompt("dX dZ:", text)) return;
    double dx = 0, dz = 0;
    if (!two_numbers(text, dx, dz)) {
        message_ = "Type two numbers: dX dZ";
        return;
    }
    move_selection(dx, dz);
}

// Moves what is selected by a world distance. Walls and sectors are turned into their vertices and
// given to move_vertices in one call, so they move together as a single edit.
void MapEditor::move_selection(double dx, double dz) {
    if (selected_.empty()) {
        message_ = "Nothing selected (Space selects)";
        return;
    }
    const auto& S = m_.lev.sectors;
    if (mode_ == kObjects) {
        bool ok = true;
        // Stops at the first object that is refused, so that ed_.why() still speaks of that
        // refusal when after_edit asks for it.
        for (const Item& it : selected_) ok = ok && ed_.move_object(it.index, dx, dz);
        after_edit(ok);
        return;
    }
    std::vector<level::VertexRef> vs;
    for (const Item& it : selected_) {
        if (mode_ == kVertices) vs.push_back({it.sector, it.index});
        if (mode_ == kWalls) {
            const auto& w = S[it.sector].walls[it.index];
            // Two selected walls that meet put their common corner into the list twice; nothing
            // here removes the second entry.
            vs.push_back({it.sector, w.left});
            vs.push_back({it.sector, w.right});
        }
        if (mode_ == kSectors)
            for (int v = 0; v < static_cast<int>(S[it.sector].vertices.size()); ++v)
                vs.push_back({it.sector, v});
    }
    after_edit(ed_.move_vertices(vs, dx, dz));
}

// What Ins does depends on the mode: it splits the first selected wall at the cursor, adds a point
// to the outline being drawn, or places an object. An outline point goes into drawing_ alone, and
// the model is not touched until close_sector.
void MapEditor::insert() {
    if (mode_ == kWalls) {
        if (selected_.empty()) {
            message_ = "Select a wall to split (Space)";
            return;
        }
        const Item it = selected_.front();
        // Cleared before the split, because the new wall can change what the stored wall indices
        // refer to.
        selected_.clear();
        after_edit(ed_.split_wall(it.sector, it.index, cx_, cz_));
    } else if (mode_ == kSectors) {
        drawing_.push_back({cx_, cz_});
        message_ = "Point " + std::to_string(drawing_.size()) + " of a new sector; Enter closes it";
    } else if (mode_ == kObjects) {
        std::string text = "SPRITE GUARD.WAX";
        if (!prompt("Class and file:", text)) return;
        const auto w = level::spans(text);
        if (w.empty() || w.size() > 2) {
            message_ = "Type a class and its file: SPRITE GUARD.WAX";
            return;
        }
        // The object stands on the floor of the sector under the cursor on the shown layer. The
        // loop does not stop at the first match, so where sectors overlap the one with the highest
        // index decides; outside every sector the height is 0.
        double y = 0;
        for (int s = 0; s < static_cast<int>(m_.lev.sectors.size()); ++s)
            if (map_.on_layer(s) && map_.inside(s, cx_, cz_)) y = m_.lev.sectors[s].floor_altitude;
        const bool ok = ed_.add_object(level::word_at(text, w[0]),
                                       w.size() > 1 ? level::word_at(text, w[1]) : "", cx_, y, cz_);
        after_edit(ok);
        // Relies on a new object being put at the end of the list, so that it can be moved or
        // turned at once.
        if (ok) selected_ = {{-1, static_cast<int>(m_.objects.objects.size()) - 1}};
    } else {
        message_ = "Ins splits a wall (W) or adds a point of a new sector (S)";
    }
}

// Turns the drawn points into a sector and selects it. With fewer than three points they are kept,
// so that more can be added; once new_sector has been tried they are dropped, whether it succeeded
// or not.
void MapEditor::close_sector() {
    if (drawing_.size() < 3) {
        message_ = "A sector needs three points (Ins)";
        return;
    }
    const bool ok = ed_.new_sector(drawing_, last_sector_);
    drawing_.clear();
    after_edit(ok);
    if (ok) {
        const int s = static_cast<int>(m_.lev.sectors.size()) - 1;
        // The map goes to the new sector's own layer, since it could otherwise be created out of
        // sight.
        map_.set_layer(m_.lev.sectors[s].layer);
        map_.select(s);
        selected_ = {{s, -1}};
    }
}

// Del does not delete in every mode: on walls it calls make_solid, and the wall itself is not
// removed by this method.
void MapEditor::remove() {
    if (selected_.empty()) {
        message_ = "Nothing selected (Space selects)";
        return;
    }
    std::vector<Item> items = selected_;
    // The highest first, so that the others keep their indices.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.sector != b.sector ? a.sector > b.sector : a.index > b.index;
    });
    // The indices mean something else once items are gone; the loop works on the copy.
    selected_.clear();
    bool ok = true;
    for (const Item& it : items) {
        // The call stands before `&& ok`, so each item is tried even after one was refused, and a
        // single refusal still makes the whole result false.
        if (mode_ == kVertices) ok = ed_.delete_vertex(it.sector, it.index) && ok;
        if (mode_ == kWalls) ok = ed_.make_solid(it.sector, it.index) && ok;
        if (mode_ == kSectors) ok = ed_.delete_sector(it.sector) && ok;
        if (mode_ == kObjects) ok = ed_.delete_object(it.index) && ok;
    }
    if (mode_ == kSectors) map_.select(-1);
    // Keeps the remembered sector inside the shortened list; it becomes -1 when no sector is left.
    last_sector_ = std::min(last_sector_, static_cast<int>(m_.lev.sectors.size()) - 1);
    after_edit(ok);
}

// Prompts for the fields of the first selected item, one after another, with the present value as
// the start. Each changed field is its own call to ed_, so Esc ends the questions but keeps what
// was already changed.
void MapEditor::properties() {
    if (selected_.empty()) {
        message_ = "Nothing selected (Space selects)";
        return;
    }
    const Item it = selected_.front();
    // The word `nth` places after the key in a line, or an empty string when the key or the word
    // is missing.
    auto word = [](const std::string& text, const char* key, int nth) {
        const auto w = level::spans(text);
        const long k = level::find_key(text, w, key);
        return k >= 0 && static_cast<std::size_t>(k) + nth < w.size()
                   ? level::word_at(text, w[k + nth])
                   : std::string();
    };
    bool ok = true;
    if (mode_ == kSectors) {
        struct Field {
            const char* label;
            const char* key;
            int nth;
        };
        static const Field fields[] = {{"Name:", "NAME", 1},
                                       {"Ambient light:", "AMBIENT", 1},
                                       {"Floor altitude:", "FLOOR ALTITUDE", 1},
                                       {"Ceiling altitude:", "CEILING ALTITUDE", 1},
                                       {"Floor texture:", "FLOOR TEXTURE", 1},
                                       {"Floor offsets X:", "FLOOR TEXTURE", 2},
                                       {"Floor offsets Z:", "FLOOR TEXTURE", 3},
                                       {"Ceiling texture:", "CEILING TEXTURE", 1},
                                       {"Flags:", "FLAGS", 1},
                                       {"Layer:", "LAYER", 1}};
        for (const Field& f : fields) {
            std::string now;
            for (const auto& p : m_.sectors[it.sector].props) {
                const auto w = level::spans(p.text);
                const auto kw = level::spans(f.key);
                // All words of the key are compared, since "FLOOR ALTITUDE" and "FLOOR TEXTURE"
                // begin alike.
                bool match = w.size() >= kw.size();
                for (std::size_t i = 0; match && i < kw.size(); ++i)
                    match = dos::iequal(level::word_at(p.text, w[i]), level::word_at(f.key, kw[i]));
                // nth counts from the key's last word. For "FLOOR TEXTURE" and nth = 2 the index
                // is 2 - 1 + 2 = 3: words 0 and 1 are the key, 2 is the texture and 3 its X
                // offset. A shorter line leaves the prompt empty.
                if (match && w.size() > kw.size() - 1 + f.nth)
                    now = level::word_at(p.text, w[kw.size() - 1 + f.nth]);
                if (match) break;
            }
            std::string text = now;
            if (!prompt(f.label, text)) break;
            // Enter on an unchanged value only moves on to the next field, so no edit is recorded
            // for it.
            if (text == now) continue;
            ok = (std::string(f.key) == "NAME" ? ed_.rename_sector(it.sector, text)
                                               : ed_.set_sector(it.sector, f.key, f.nth, text)) &&
                 ok;
            if (!ok) break;
        }
    } else if (mode_ == kWalls) {
        static const std::pair<const char*, const char*> fields[] = {
            {"MID texture:", "MID:"},   {"TOP texture:", "TOP:"}, {"BOT texture:", "BOT:"},
            {"SIGN texture:", "SIGN:"}, {"Light:", "LIGHT:"},     {"Flags:", "FLAGS:"}};
        for (const auto& [label, key] : fields) {
            const std::string now = word(m_.sectors[it.sector].walls[it.index].line.text, key, 1);
            std::string text = now;
            if (!prompt(label, text)) break;
            if (text == now) continue;
            ok = ed_.set_wall(it.sector, it.index, key, 1, text);
            if (!ok) break;
        }
    } else if (mode_ == kObjects) {
        // Each field in turn; Esc leaves the rest as they are.
        std::string yaw = fixed(m_.objects.objects[it.index].yaw);
        const std::string yaw_was = yaw;
        if (!prompt("Yaw (degrees):", yaw)) {
            after_edit(true);
            return;
        }
        if (yaw != yaw_was) {
            char* end = nullptr;
            const double v = std::strtod(yaw.c_str(), &end);
            // The whole text must be a number: "90x" stops strtod before the end and is refused
            // before turn_object is called.
            ok = end != yaw.c_str() && *end == '\0' && ed_.turn_object(it.index, v);
            if (!ok) {
                if (end == yaw.c_str() || *end != '\0') message_ = yaw + " is not a number";
                after_edit(false);
                return;
            }
        }
        std::string diff = std::to_string(m_.objects.objects[it.index].difficulty);
        const std::string diff_was = diff;
        if (!prompt("Difficulty:", diff)) {
            after_edit(true);
            return;
        }
        if (diff != diff_was && !ed_.set_difficulty(it.index, std::atoi(diff.c_str()))) {
            after_edit(false);
            return;
        }
        std::string logic;
        // An object can have several logic lines but the prompt has one, so they are joined with "
        // | " and taken apart at the bars below.
        for (const auto& l : m_.objects.objects[it.index].logic)
            logic += (logic.empty() ? "" : " | ") + l;
        const std::string before = logic;
        if (prompt("Logic (line | line):", logic) && logic != before) {
            std::vector<std::string> lines;
            std::size_t from = 0;
            for (;;) {
                // Cuts at each bar and trims the spaces around the pieces. Empty pieces are
                // dropped, so "A | | B" gives the lines A and B, and an emptied prompt gives
                // set_logic an empty list.
                const std::size_t bar = logic.find('|', from);
                std::string l =
                    logic.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
                while (!l.empty() && l.front() == ' ') l.erase(0, 1);
                while (!l.empty() && l.back() == ' ') l.pop_back();
                if (!l.empty()) lines.push_back(l);
                if (bar == std::string::npos) break;
                from = bar + 1;
            }
            ok = ed_.set_logic(it.index, lines);
        }
    } else {
        const auto& v = m_.lev.sectors[it.sector].vertices[it.index];
        std::string text = fixed(v.x) + " " + fixed(v.z);
        double x = 0, z = 0;
        if (prompt("X Z:", text) && two_numbers(text, x, z))
            ok = ed_.move_vertices({{it.sector, it.index}}, x - v.x, z - v.z);
    }
    after_edit(ok);
}

// A list like that of pick, with a preview of the chosen texture beside it. It returns an index
// into `names`, or -1 for Esc or an empty list. The map is not redrawn inside the loop, as its
// colours would be wrong while the level's palette is loaded.
int MapEditor::pick_texture(const std::string& title, const std::vector<std::string>& names) {
    if (names.empty()) return -1;
    // The level's palette (beside the LEV) while the browser is open; the
    // map's colours come back after it.
    texture::Palette palette{};
    const std::string::size_type cut = names_.lev.find_last_of("/\\:");
    const std::string dir = cut == std::string::npos ? "" : names_.lev.substr(0, cut + 1);
    const bool own =
        !m_.lev.palette.empty() && texture::read_pal_file(dir + m_.lev.palette, palette);
    std::uint8_t saved[3 * 256];
    // Three bytes for each of the 256 colours. Taken before the level's palette is loaded, so that
    // the closing call can put the same colours back.
    bgi::get_dac_block(0, 256, saved);
    int fore = kText, back = kPromptBack;
    if (own) {
        viewer::load_palette(palette);
        // The usual text and background indices may show as any colour in the level's palette, so
        // a pair is chosen from the palette itself. Without a palette of its own the level is
        // shown with the normal colours.
        viewer::checker_colours(palette, back, fore);
    }
    const int rows = 20, x0 = 40, y0 = 40, w = bgi::getmaxx() - 2 * x0, h = 24 + rows * 10;
    const int box = 160, bx = x0 + w - box - 8, by = y0 + 20;
    const int n = static_cast<int>(names.size());
    int at = 0, top = 0, result = -1;
    for (;;) {
        fill(x0, y0, x0 + w, y0 + h, back);
        bgi::setcolor(fore);
        bgi::rectangle(x0, y0, x0 + w, y0 + h);
        bgi::outtextxy(x0 + 4, y0 + 6,
                       title.substr(0, static_cast<std::size_t>((w - box) / 8 - 2)).c_str());
        top = std::clamp(top, std::max(0, at - rows + 1), at);
        for (int r = 0; r < rows && top + r < n; ++r) {
            const int i = top + r;
            const std::string line = (i == at ? "> " : "  ") + names[i];
            bgi::outtextxy(x0 + 4, y0 + 20 + 10 * r,
                           line.substr(0, static_cast<std::size_t>((w - box) / 8 - 3)).c_str());
        }
        if (!draw_texture(names[at], bx, by, box))
            bgi::outtextxy(bx + 4, by + box / 2, "(not in textures)");
        const int key = getVK();
        // Both ways out leave the loop by break, not return: the colours have to be restored after
        // it.
        if (key == vk::Esc) break;
        if (key == vk::Enter) {
            result = at;
            break;
        }
        at = moved_in_list(key, at, n, rows);
    }
    bgi::set_dac_block(0, 256, saved);
    return result;
}

// Asks for a surface and then for a texture, and sets the first selected sector or wall to it. Esc
// in either list leaves the level as it was.
void MapEditor::textures() {
    if (selected_.empty() || (mode_ != kSectors && mode_ != kWalls)) {
        message_ = "Select a sector or a wall first";
        return;
    }
    const Item it = selected_.front();
    const std::vector<std::string> surfaces =
        mode_ == kSectors ? std::vector<std::string>{"FLOOR", "CEILING"}
                          : std::vector<std::string>{"MID:", "TOP:", "BOT:", "SIGN:"};
    const int surface = pick("Surface", surfaces);
    if (surface < 0) return;
    // The level's list, then the BMs of the textures directory not in it.
    std::vector<std::string> names = m_.lev.textures;
    for (const auto& f : dos::list_regular_files("textures")) {
        // Four characters are the shortest usable name, such as "A.BM". The size test must come
        // first: for fewer than three characters f.size() - 3 would wrap round and substr would
        // throw.
        if (f.size() < 4 || !dos::iequal(f.substr(f.size() - 3), ".BM")) continue;
        bool listed = false;
        // Compared without regard to case, so a file whose name differs from the listed one only
        // in case is not offered twice.
        for (const auto& t : m_.lev.textures) listed = listed || dos::iequal(t, f);
        if (!listed) names.push_back(f);
    }
    const int chosen = pick_texture("Texture for " + surfaces[surface], names);
    if (chosen < 0) return;
    // The position in the browser is not the level's texture number, because files from the
    // directory follow the level's own list. The name is therefore given to ed_.texture, and its
    // index is what gets stored; a negative one means a refusal.
    const int index = ed_.texture(names[chosen]);
    if (index < 0) {
        after_edit(false);
        return;
    }
    const std::string value = std::to_string(index);
    after_edit(mode_ == kSectors
                   ? ed_.set_sector(it.sector, surfaces[surface] + " TEXTURE", 1, value)
                   : ed_.set_wall(it.sector, it.index, surfaces[surface], 1, value));
}

// Lists the findings of check_level. Enter goes to the place of one, changing mode, selection and
// cursor to match; F tries its fix instead and leaves those as they are.
void MapEditor::checks() {
    const auto found = level::check_level(m_, {});
    if (found.empty()) {
        message_ = "No findings";
        return;
    }
    // One line for each finding in the same order, so the index from pick serves both lists.
    std::vector<std::string> lines;
    for (const auto& f : found)
        lines.push_back(std::string(f.file == level::kLevFile ? "LEV"
                                    : f.file == level::kOFile ? "O"
                                                              : "INF") +
                        ":" + std::to_string(f.line) + (f.error ? " error: " : " warning: ") +
                        f.text + (f.fix != level::Finding::kNoFix ? " (F fixes)" : ""));
    bool fix = false;
    const int at = pick("Findings (Enter goes to one, F fixes a safe one)", lines, &fix);
    if (at < 0) return;
    const auto& f = found[at];
    if (fix) {
        if (f.fix == level::Finding::kPairMirror)
            after_edit(ed_.pair_mirror(f.sector, f.wall, f.mirror));
        else if (f.fix == level::Finding::kDropTexture)
            after_edit(ed_.drop_texture(f.texture));
        else
            message_ = "No safe fix for this one";
        // after_edit leaves the message empty only when the edit succeeded and nothing dangles, so
        // this does not hide a refusal or a warning.
        if (f.fix != level::Finding::kNoFix && message_.empty()) message_ = "Fixed: " + f.text;
        return;
    }
    const auto& S = m_.lev.sectors;
    // The most exact place wins: an object first, then a wall, then a vertex, then the whole
    // sector. Indices outside the level are passed over, and a finding with no place leaves the
    // cursor where it was. mode_ is always set along with selected_, because the items can only be
    // read by their mode.
    if (f.object >= 0 && f.object < static_cast<int>(m_.objects.objects.size())) {
        mode_ = kObjects;
        selected_ = {{-1, f.object}};
        cx_ = m_.objects.objects[f.object].x, cz_ = m_.objects.objects[f.object].z;
    } else if (f.sector >= 0 && f.sector < static_cast<int>(S.size())) {
        map_.set_layer(S[f.sector].layer);
        map_.select(f.sector);
        if (f.wall >= 0 && f.wall < static_cast<int>(S[f.sector].walls.size())) {
            mode_ = kWalls;
            selected_ = {{f.sector, f.wall}};
            const auto& w = S[f.sector].walls[f.wall];
            // The middle of the wall, so that the cursor does not land on a corner shared with
            // other walls.
            cx_ = (S[f.sector].vertices[w.left].x + S[f.sector].vertices[w.right].x) / 2;
            cz_ = (S[f.sector].vertices[w.left].z + S[f.sector].vertices[w.right].z) / 2;
        } else if (f.vertex >= 0 && f.vertex < static_cast<int>(S[f.sector].vertices.size())) {
            mode_ = kVertices;
            selected_ = {{f.sector, f.vertex}};
            cx_ = S[f.sector].vertices[f.vertex].x, cz_ = S[f.sector].vertices[f.vertex].z;
        } else {
            mode_ = kSectors;
            selected_ = {{f.sector, -1}};
            if (!S[f.sector].vertices.empty())
                cx_ = S[f.sector].vertices[0].x, cz_ = S[f.sector].vertices[0].z;
        }
    }
    map_.centre_on(cx_, cz_);
    message_ = lines[at];
}

// Writes each file that has edits, and goes on to the next when one fails, so that one bad path
// does not hold back the rest. True means that nothing is left unsaved, which ask_save relies on.
bool MapEditor::save() {
    struct Out {
        level::File file;
        const std::string* name;
        std::string (*text)(const level::Model&);
    };
    const Out outs[] = {{level::kLevFile, &names_.lev, level::write_lev},
                        {level::kOFile, &names_.o, level::write_o},
                        {level::kInfFile, &names_.inf, level::write_inf}};
    std::string written, failed;
    for (const Out& o : outs) {
        if (!ed_.changed(o.file)) continue;
        const std::string text = o.text(m_);
        const bool ok = dos::write_whole_file(*o.name, text);
        (ok ? written : failed) += (ok ? written : failed).empty() ? *o.name : ", " + *o.name;
    }
    if (!failed.empty()) {
        message_ = "Cannot write " + failed + ": the edits are not saved";
        return false;
    }
    // Reached only when no write failed. After a partial failure the edits still count as unsaved,
    // so the next save writes the files that did succeed once more.
    ed_.saved();
    message_ = written.empty() ? "Nothing to save" : "Saved " + written;
    return true;
}

// True means the editor may close: there was nothing to save, the save succeeded, or N was
// pressed. After Y the result of save() is passed on, so a failed write keeps the editor open with
// its message. Any key other than Y, N and Esc asks again.
bool MapEditor::ask_save() {
    if (!ed_.changed()) return true;
    for (;;) {
        message_ = "Save changes to " + names_.shown + "? (Y/N/Esc)";
        draw();
        const int key = getVK();
        if (key == 'y' || key == 'Y') return save();
        if (key == 'n' || key == 'N') return true;
        if (key == vk::Esc) {
            message_.clear();
            return false;
        }
    }
}

// A left press selects the item under the pointer; moving with the button
// held moves the selection, snapped to the grid, as one edit when the
// button is released.
void MapEditor::drag_selection(int x0, int y0) {
    cx_ = map_.world_x(x0), cz_ = map_.world_z(y0);
    // With Shift the item under the pointer joins the selection, and the whole selection is then
    // dragged.
    select_nearest(keyboard::shift_flags() & (keyboard::LEFT_SHIFT | keyboard::RIGHT_SHIFT));
    draw();
    bgi::present();
    int x = x0, y = y0, buttons = 0;
    for (GetMouseButtons(&buttons); buttons & 1; GetMouseButtons(&buttons)) {
        keyboard::wait_for_key(kPollMs);
        // A press and release can both fall between two polls. The release count catches that and
        // fills in the position, so the current position is read only while there was no release.
        const bool released = mouse::read_releases(0, &x, &y) > 0;
        if (!released) GetMousePos(&x, &y);
        // A key also ends the drag; the movement so far is still applied below.
        if (released || keyboard::kbhit()) break;
    }
    // The distance is rounded, not the final position, so items keep their offset from the grid.
    // With a grid of 8, a drag of 13 units gives round(1.625) * 8 = 16, and one of 3 units gives
    // 0, which makes it a plain click.
    const double dx = std::round((map_.world_x(x) - map_.world_x(x0)) / grid_) * grid_;
    const double dz = std::round((map_.world_z(y) - map_.world_z(y0)) / grid_) * grid_;
    if ((dx == 0 && dz == 0) || selected_.empty()) return;
    move_selection(dx, dz);
    cx_ += dx, cz_ += dz;
}

// Carries out one key and returns false only when the editor is to close. Cases that move the
// cursor by steps leave the switch with break, so that it is clamped and followed at the end; the
// others return at once and skip that.
bool MapEditor::handle(int key, bool shift) {
    switch (key) {
        case vk::Esc:
            return !ask_save();
        case 'v':
        case 'V':
        case 'w':
        case 'W':
        case 's':
        case 'S':
        case 'o':
        case 'O': {
            // Bit 0x20 is the difference between the cases in ASCII: 'V' is 0x56 and becomes 0x76,
            // 'v'.
            const char k = static_cast<char>(key | 0x20);
            mode_ = k == 'v' ? kVertices : k == 'w' ? kWalls : k == 's' ? kSectors : kObjects;
            // The stored indices would be read as another kind of item in the new mode. The points
            // in drawing_ stay, so an outline can be continued after a change of mode.
            selected_.clear();
            message_.clear();
            return true;
        }
        case vk::Left + kShifted:
        case vk::Right + kShifted:
        case vk::Up + kShifted:
        case vk::Down + kShifted: {
            // Shift and an arrow: the selection, and the cursor, by a grid step.
            const int k = key - kShifted;
            const double dx = k == vk::Left ? -grid_ : k == vk::Right ? grid_ : 0;
            const double dz = k == vk::Down ? -grid_ : k == vk::Up ? grid_ : 0;
            // move_selection returns nothing, so the number of undo steps tells whether the move
            // was made. The cursor goes along only then and does not part from a selection that
            // stayed.
            const std::size_t before = ed_.undo_steps();
            move_selection(dx, dz);
            if (ed_.undo_steps() != before) cx_ += dx, cz_ += dz;
            break;
        }
        case '[':
        case ']':
            if (mode_ != kObjects || selected_.empty()) {
                message_ = "[ and ] turn the selected objects (O)";
                return true;
            }
            {
                bool ok = true;
                // Each object turns from its own yaw, so those facing 0 and 90 become 45 and 135
                // and keep their difference. The first refusal ends the loop.
                for (const Item& it : selected_)
                    ok = ok && ed_.turn_object(it.index, m_.objects.objects[it.index].yaw +
                                                             (key == ']' ? 45 : -45));
                after_edit(ok);
            }
            return true;
        case 'j':
        case 'J':
            if (mode_ != kSectors || selected_.size() != 2) {
                message_ = "J joins two selected sectors (S, Space, Shift+Space)";
                return true;
            }
            {
                // The lower index is passed first and selected afterwards: taking a higher sector
                // out of the list does not shift it. The order in which the two were selected
                // therefore does not matter.
                const int a = std::min(selected_[0].sector, selected_[1].sector);
                const int b = std::max(selected_[0].sector, selected_[1].sector);
                const bool ok = ed_.join_sectors(a, b);
                selected_.clear();
                if (ok) selected_ = {{a, -1}}, map_.select(a);
                after_edit(ok);
            }
            return true;
        case vk::Left:
            cx_ -= grid_;
            break;
        case vk::Right:
            cx_ += grid_;
            break;
        case vk::Up:
            cz_ += grid_;
            break;
        case vk::Down:
            cz_ -= grid_;
            break;
        case 'g':
        case 'G':
            go_to();
            return true;
        case ' ':
            select_nearest(shift);
            return true;
        case 'm':
        case 'M':
            move_typed();
            return true;
        case vk::Ins:
            insert();
            return true;
        case vk::Enter:
            if (mode_ == kSectors && !drawing_.empty()) close_sector();
            return true;
        case vk::Del:
            remove();
            return true;
        case 'e':
        case 'E':
            properties();
            return true;
        case 't':
        case 'T':
            textures();
            return true;
        case 'c':
        case 'C':
            checks();
            return true;
        case kCtrlS:
            save();
            return true;
        case kCtrlZ:
            after_edit(ed_.undo());
            // Undo can bring back or take away sectors, walls and objects, so the stored indices
            // may no longer mean the same items. Redo below does the same.
            selected_.clear();
            return true;
        case kCtrlY:
            after_edit(ed_.redo());
            selected_.clear();
            return true;
        case '+':
        case '=':
            map_.zoom(kZoom);
            return true;
        case '-':
            map_.zoom(1 / kZoom);
            return true;
        case vk::PgUp:
            map_.change_layer(1);
            return true;
        case vk::PgDn:
            map_.change_layer(-1);
            return true;
        case vk::Tab:
            map_.next_sector();
            // The sector reached with Tab also becomes the one remembered for close_sector, as if
            // it had been picked with Space.
            if (map_.selected() >= 0) last_sector_ = map_.selected();
            if (mode_ == kSectors && map_.selected() >= 0) selected_ = {{map_.selected(), -1}};
            return true;
        case vk::Home:
            map_.fit();
            return true;
        default:
            // Mouse buttons come as keys just above vk::Mouse, with the buttons as bits in the
            // difference: 1 is left, 2 is right. With both down (3) the left one is tested first,
            // so it is taken as a drag.
            if (key > vk::Mouse && key <= vk::Mouse + 7) {
                int x = 0, y = 0;
                GetMousePos(&x, &y);
                if ((key - vk::Mouse) & 1) {
                    drag_selection(x, y);
                } else if ((key - vk::Mouse) & 2) {
                    // The right button held pans the map.
                    int lx = x, ly = y, buttons = 0;
                    for (GetMouseButtons(&buttons); buttons & 2; GetMouseButtons(&buttons)) {
                        keyboard::wait_for_key(kPollMs);
                        GetMousePos(&x, &y);
                        if (x != lx || y != ly) {
                            // Old position minus new, so the map follows the hand: moving the
                            // pointer 5 pixels to the right pans by -5.
                            map_.pan(lx - x, ly - y);
                            draw();
                            bgi::present();
                        }
                        lx = x, ly = y;
                        // A key stops the panning and is left waiting for the loop in run to read.
                        if (keyboard::kbhit()) break;
                    }
                }
            }
            return true;
    }
    // Several steps at the edge cannot carry the cursor past the largest coordinate the level
    // allows.
    cx_ = std::clamp(cx_, -level::kMaxCoordinate, level::kMaxCoordinate);
    cz_ = std::clamp(cz_, -level::kMaxCoordinate, level::kMaxCoordinate);
    follow_cursor();
    return true;
}

// Draws, waits for a key and hands it to handle until that returns false. The recovery handler is
// registered for exactly this time, and g_running has to be set before it, since the handler finds
// the editor through it.
void MapEditor::run() {
    g_running = this;
    platform::at_clean_exit(keep_recovery);
    for (;;) {
        draw();
        const int key = getVK();
        // Space and the arrows give the same key with Shift: the shift state says.
        const bool shift = keyboard::shift_flags() & (keyboard::LEFT_SHIFT | keyboard::RIGHT_SHIFT);
        const bool arrow = key == vk::Left || key == vk::Right || key == vk::Up || key == vk::Down;
        // Only arrows get the offset; Space learns of Shift through the second argument, and other
        // keys keep their own code.
        if (!handle(arrow && shift ? key + kShifted : key, shift)) break;
    }
    // Ended by Esc: saved, or the user chose not to.
    platform::cancel_clean_exit(keep_recovery);
    g_running = nullptr;
}

}  // namespace levmap
