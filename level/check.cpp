// The level's checks. Each index is tested for range before it is used; the
// lines the model could not take are findings of their own.
#include "level/check.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "level/words.hpp"

namespace level {
namespace {

using words::is;

// Folds ASCII a to z to capitals by taking off 32, so "Hall" gives "HALL". Other bytes pass
// unchanged and the locale plays no part. The name maps of sectors() and inf() are keyed by the
// result, which makes names match whatever their case.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// Puts the index first and the name behind it when there is one: "sector 3 (HALL)", or plain
// "sector 3".
std::string label(const Sector& s, int i) {
    return "sector " + std::to_string(i) + (s.name.empty() ? "" : " (" + s.name + ")");
}

// Twice the signed area of the triangle a, b, c. With x to the right and z up it is above zero
// when c lies left of the way from a to b, below zero when right of it, and zero when the three
// are on one line. For a (0,0), b (4,0), c (1,2) it is 4 * 2 - 0 * 1 = 8.
double cross(const Vertex& a, const Vertex& b, const Vertex& c) {
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

// The ends of each wall must lie strictly on opposite sides of the other. A zero on either side
// fails the test, so neighbours that share a vertex, walls that only touch and walls that overlap
// along one line do not count as crossing.
bool crossing(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Even-odd test: a ray runs from the point towards greater x and each wall it meets flips the
// answer. In a square from 0 to 4 the point (1,2) has the wall at x 0 behind it and meets the one
// at x 4, one flip, so it is inside. Neither the order nor the direction of the walls matters.
bool inside(const Sector& s, double x, double z) {
    bool in = false;
    const long n = static_cast<long>(s.vertices.size());
    for (const Wall& w : s.walls) {
        if (w.left < 0 || w.right < 0 || w.left >= n || w.right >= n) continue;
        const Vertex &a = s.vertices[w.left], &b = s.vertices[w.right];
        // True when exactly one end is above z. A wall whose ends have equal z never gets past
        // this, so the division below has no zero divisor, and where a boundary passes through
        // height z at a vertex only one of its two walls is counted.
        if ((a.z > z) != (b.z > z)) {
            const double at = a.x + (z - a.z) * (b.x - a.x) / (b.z - a.z);
            if (x < at) in = !in;
        }
    }
    return in;
}

// The state of one run. The text (m.sectors) and the parsed values (m.lev.sectors) are read with
// the same sector and wall indices, the first giving line numbers and the second geometry.
struct Checker {
    const Model& m;
    const CheckSettings& settings;
    std::vector<Finding> out;
    // Pairs of walls that crossings() may still test, counted down over the whole level and not
    // per sector.
    long budget;
    std::vector<char> used;  // per TEXTURES entry: a surface names it

    // Leaves fix, mirror and texture at the defaults of Finding. pairable() and textures() set
    // them through out.back(), so they have to run straight after the add they belong to, with no
    // other finding between.
    void add(File f, long line, bool error, std::string text, int sector = -1, int wall = -1,
             int vertex = -1, int object = -1) {
        out.push_back({f, line, error, std::move(text), sector, wall, vertex, object});
    }

    // The gate before a wall's ends are used as indices into s.vertices. adjoin() and pairable()
    // do not test the wall they are given, as sectors() has already passed it through here; they
    // test only the wall on the other side.
    bool good_wall(const Sector& s, const Wall& w) const {
        const long n = static_cast<long>(s.vertices.size());
        return w.left >= 0 && w.right >= 0 && w.left < n && w.right < n;
    }

    long wall_line(int s, int w) const { return m.sectors[s].walls[w].line.no; }

    // Marks the entry as used and reports an index out of range. -1 is accepted and marks nothing.
    // With 5 textures -1 and 0 to 4 pass, while -2 and 5 are reported.
    void texture_index(int value, long line, const std::string& what, int sector, int wall) {
        if (value >= 0 && value < static_cast<int>(m.lev.textures.size())) used[value] = 1;
        if (value >= -1 && value < static_cast<int>(m.lev.textures.size())) return;
        add(kLevFile, line, true,
            what + " texture " + std::to_string(value) + " is outside TEXTURES (" +
                std::to_string(m.lev.textures.size()) + ")",
            sector, wall);
    }

    void sectors() {
        const auto& S = m.lev.sectors;
        const int n = static_cast<int>(S.size());
        std::unordered_map<std::string, int> names;
        for (int i = 0; i < n; ++i) {
            const Sector& s = S[i];
            const SectorText& t = m.sectors[i];
            const long line = t.header.no;
            if (!s.name.empty()) {
                // emplace leaves the entry alone when the key is taken, so it->second stays the
                // first sector of that name and every later one is reported against it.
                auto [it, fresh] = names.emplace(upper(s.name), i);
                if (!fresh)
                    add(kLevFile, line, false,
                        "sector " + std::to_string(i) + " has the name " + s.name + " of sector " +
                            std::to_string(it->second),
                        i);
            }
            // Taken from the text and not from s, so that the finding gets the property's own line
            // number. In " FLOOR TEXTURE 3 0.00 0.00 4" the index is the third word, w[2].
            for (const Line& p : t.props) {
                const auto w = spans(p.text);
                if (w.size() >= 3 &&
                    (is(word_at(p.text, w[0]), "FLOOR") || is(word_at(p.text, w[0]), "CEILING")) &&
                    is(word_at(p.text, w[1]), "TEXTURE")) {
                    int v = 0;
                    if (words::to_int(word_at(p.text, w[2]), v))
                        texture_index(v, p.no,
                                      label(s, i) + " " + upper(word_at(p.text, w[0])) + "", i, -1);
                }
            }
            // Each vertex one wall in and one out.
            const int nv = static_cast<int>(s.vertices.size());
            // Walls that end at a vertex and walls that start there. In a closed outline both are
            // 1 everywhere; two walls starting at vertex 2 make outs[2] 2 and the outline is
            // reported as open.
            std::vector<int> in(nv), outs(nv);
            for (int w = 0; w < static_cast<int>(s.walls.size()); ++w) {
                const Wall& x = s.walls[w];
                if (!good_wall(s, x)) continue;  // a mark of the model already
                ++outs[x.left], ++in[x.right];
                const Vertex &a = s.vertices[x.left], &b = s.vertices[x.right];
                if (a.x == b.x && a.z == b.z)
                    add(kLevFile, wall_line(i, w), true,
                        label(s, i) + " wall " + std::to_string(w) + " has no length", i, w);
                const std::string& text = t.walls[w].line.text;
                const auto ws = spans(text);
                for (const char* key : {"MID:", "TOP:", "BOT:", "SIGN:"}) {
                    const long k = find_key(text, ws, key);
                    int v = 0;
                    // The key needs a word after it and that word must be a whole number;
                    // otherwise this test passes the surface over. The finding shows the key
                    // without its colon, "MID" for "MID:".
                    if (k >= 0 && static_cast<std::size_t>(k) + 1 < ws.size() &&
                        words::to_int(word_at(text, ws[k + 1]), v))
                        texture_index(v, wall_line(i, w),
                                      label(s, i) + " wall " + std::to_string(w) + " " +
                                          std::string(key, std::strlen(key) - 1),
                                      i, w);
                }
                adjoin(i, w);
            }
            // A wall naming a vertex that is not there is a finding of its own.
            const bool all_good = std::all_of(s.walls.begin(), s.walls.end(),
                                              [&](const Wall& x) { return good_wall(s, x); });
            // One wall with a bad end is missing from the counts, which would make the vertices it
            // should have reached look open as well. So nothing is said about closing until every
            // wall of the sector names real vertices.
            for (int v = 0; all_good && v < nv; ++v)
                if (in[v] != 1 || outs[v] != 1)
                    add(kLevFile, t.vertices[v].line.no, true,
                        label(s, i) + " does not close: vertex " + std::to_string(v) + " has " +
                            std::to_string(in[v]) + " walls in and " + std::to_string(outs[v]) +
                            " out",
                        i, -1, v);
            crossings(i);
        }
    }

    // Tests one side of an adjoin in steps, each relying on the one before: the mirror exists, it
    // points back, it lies in the same place, and there is room to pass. The first failure ends
    // the test, so a wall gets at most one finding here.
    void adjoin(int i, int w) {
        const auto& S = m.lev.sectors;
        const Sector& s = S[i];
        const Wall& x = s.walls[w];
        if (x.adjoin < 0 || x.adjoin >= static_cast<int>(S.size())) return;  // solid, or a mark
        const std::string me = label(s, i) + " wall " + std::to_string(w);
        const Sector& o = S[x.adjoin];
        if (x.mirror < 0 || x.mirror >= static_cast<int>(o.walls.size())) {
            add(kLevFile, wall_line(i, w), true,
                me + " adjoins " + label(o, x.adjoin) + " with MIRROR " + std::to_string(x.mirror) +
                    ", which it has not",
                i, w);
            // Works on the finding just added, hence after add and before the return.
            pairable(i, w);
            return;
        }
        const Wall& y = o.walls[x.mirror];
        if (y.adjoin != i || y.mirror != w) {
            add(kLevFile, wall_line(i, w), true,
                me + " adjoins " + label(o, x.adjoin) + " wall " + std::to_string(x.mirror) +
                    ", which does not point back",
                i, w);
            pairable(i, w);
            return;
        }
        if (!good_wall(o, y)) return;
        const Vertex &a = s.vertices[x.left], &b = s.vertices[x.right];
        const Vertex &c = o.vertices[y.left], &d = o.vertices[y.right];
        // The mirror runs the other way, so the left end of one is the right end of the other: a
        // wall from (0,0) to (4,0) needs a mirror from (4,0) to (0,0). Coordinates are compared
        // exactly, without tolerance.
        if (!(a.x == d.x && a.z == d.z && b.x == c.x && b.z == c.z)) {
            add(kLevFile, wall_line(i, w), true,
                me + " and its mirror " + label(o, x.adjoin) + " wall " + std::to_string(x.mirror) +
                    " do not lie on each other",
                i, w);
            return;
        }
        // Once a pair: the opening between the two sectors' floors and ceilings.
        if (x.adjoin < i) return;
        // Smaller altitudes are higher, so top is the lower of the two ceilings and bottom the
        // higher of the two floors. Floors 0 and -4 with ceilings -16 and -10 give bottom -4 and
        // top -10, an opening of 6. With a floor at -12 instead of -4, -12 <= -10 holds and the
        // warning is given.
        const double top = std::max(s.ceiling_altitude, o.ceiling_altitude);
        const double bottom = std::min(s.floor_altitude, o.floor_altitude);
        if (bottom <= top)
            add(kLevFile, wall_line(i, w), false,
                me + " adjoins " + label(o, x.adjoin) +
                    " but their floors and ceilings leave no opening",
                i, w);
    }

    // The last finding, about wall w of sector i and its mirror, made
    // fixable when exactly one wall of the adjoined sector lies on it the
    // other way round, solid or adjoining i without a mirror that points back.
    void pairable(int i, int w) {
        const auto& S = m.lev.sectors;
        const Wall& x = S[i].walls[w];
        const Sector& o = S[x.adjoin];
        const Vertex &a = S[i].vertices[x.left], &b = S[i].vertices[x.right];
        int found = -1, count = 0;
        for (int u = 0; u < static_cast<int>(o.walls.size()); ++u) {
            const Wall& y = o.walls[u];
            if (!good_wall(o, y)) continue;
            const Vertex &c = o.vertices[y.left], &d = o.vertices[y.right];
            if (!(c.x == b.x && c.z == b.z && d.x == a.x && d.z == a.z)) continue;
            // Taking over wall y must not break another pair. It is free when solid, or when it
            // adjoins i but its mirror is w itself, is no wall of i, or is a wall of i that does
            // not adjoin this sector. The range tests stand before the index that needs them.
            const bool free = y.adjoin < 0 ||
                              (y.adjoin == i && (y.mirror == w || y.mirror < 0 ||
                                                 y.mirror >= static_cast<int>(S[i].walls.size()) ||
                                                 S[i].walls[y.mirror].adjoin != x.adjoin));
            if (free) found = u;
            ++count;
        }
        // count takes in the walls that are not free as well, so two walls lying on the same spot
        // leave the choice open and no fix is offered.
        if (count == 1 && found >= 0) {
            out.back().fix = Finding::kPairMirror;
            out.back().mirror = found;
        }
    }

    // Sorts the walls by their smaller x and compares each with those after it until one starts
    // beyond its right end. With spans 0 to 2, 1 to 5 and 3 to 6 the first is tested against the
    // second only, since 3 > 2 ends the inner loop.
    void crossings(int i) {
        const Sector& s = m.lev.sectors[i];
        struct Seg {
            double lo, hi;
            int wall;
        };
        std::vector<Seg> segs;
        for (int w = 0; w < static_cast<int>(s.walls.size()); ++w) {
            const Wall& x = s.walls[w];
            if (!good_wall(s, x)) continue;
            const double a = s.vertices[x.left].x, b = s.vertices[x.right].x;
            segs.push_back({std::min(a, b), std::max(a, b), w});
        }
        std::sort(segs.begin(), segs.end(), [](const Seg& a, const Seg& b) { return a.lo < b.lo; });
        for (std::size_t p = 0; p < segs.size(); ++p)
            for (std::size_t q = p + 1; q < segs.size() && segs[q].lo <= segs[p].hi; ++q) {
                // The warning is given at the step to -1 and so once per level. Later sectors take
                // the budget further down and return without a word.
                if (--budget < 0) {
                    if (budget == -1)
                        add(kLevFile, m.sectors[i].header.no, false,
                            label(s, i) +
                                " and the sectors after it have too many walls to look for "
                                "crossings");
                    return;
                }
                const Wall &x = s.walls[segs[p].wall], &y = s.walls[segs[q].wall];
                if (crossing(s.vertices[x.left], s.vertices[x.right], s.vertices[y.left],
                             s.vertices[y.right])) {
                    // The sweep meets walls by x and not by number. Ordering the two makes the
                    // text read the same either way, and the finding goes to the line of the
                    // higher number.
                    const int a = std::min(segs[p].wall, segs[q].wall),
                              b = std::max(segs[p].wall, segs[q].wall);
                    add(kLevFile, wall_line(i, b), true,
                        label(s, i) + " walls " + std::to_string(a) + " and " + std::to_string(b) +
                            " cross",
                        i, b);
                }
            }
    }

    // Needs the marks that sectors() leaves in used, so it has to run after it.
    void textures() {
        long k = 0;
        for (const Line& l : m.lev_head) {
            const auto w = spans(l.text);
            if (w.empty() || !is(word_at(l.text, w[0]), "TEXTURE:")) continue;
            const long index = k++;      // as Lev::textures counts them
            if (w.size() < 2) continue;  // a mark of the model
            const std::string name = word_at(l.text, w[1]);
            // An empty function means that existence is not looked into; the test for unused
            // entries below still runs.
            if (settings.texture_exists && !settings.texture_exists(name))
                add(kLevFile, l.no, false,
                    "texture " + std::to_string(index) + " " + name +
                        " is neither in the textures directory nor in textures.gob");
            // An entry can get both findings. This one is added last, so out.back() below puts the
            // fix on it and not on the one about the missing file.
            if (index < static_cast<long>(used.size()) && !used[index]) {
                add(kLevFile, l.no, false,
                    "texture " + std::to_string(index) + " " + name + " is used by no surface");
                out.back().fix = Finding::kDropTexture;
                out.back().texture = static_cast<int>(index);
            }
        }
    }

    void objects() {
        if (!m.has_objects) {
            add(kLevFile, 1, true, "no player start: the level has no objects file");
            return;
        }
        const auto& S = m.lev.sectors;
        struct Box {
            double lo_x, hi_x, lo_z, hi_z;
        };
        std::vector<Box> boxes;
        for (const Sector& s : S) {
            // Starts inside out, low at the largest double and high at the most negative. A sector
            // without vertices keeps it that way, so ordinary points fall outside and its walls
            // are not walked.
            Box b{std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                  std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
            for (const Vertex& v : s.vertices)
                b.lo_x = std::min(b.lo_x, v.x), b.hi_x = std::max(b.hi_x, v.x),
                b.lo_z = std::min(b.lo_z, v.z), b.hi_z = std::max(b.hi_z, v.z);
            boxes.push_back(b);
        }
        bool player = false;
        long work = 0;
        // The same limit as for crossings but with a count of its own, in walls walked by inside()
        // over all objects.
        const long work_budget = settings.crossing_budget;
        for (std::size_t i = 0; i < m.objects.objects.size(); ++i) {
            const Object& o = m.objects.objects[i];
            const long line = m.object_text[i].line.no;
            const int index = static_cast<int>(i);
            for (const auto& l : o.logic) {
                const auto w = spans(l);
                if (w.size() >= 2 && is(word_at(l, w[0]), "LOGIC:") &&
                    is(word_at(l, w[1]), "PLAYER"))
                    player = true;
            }
            // The four classes whose DATA is an index into a list of the O file. For other classes
            // list is -1 and DATA is not tested.
            int list = is(o.class_name, "3D")       ? 0
                       : is(o.class_name, "SPRITE") ? 1
                       : is(o.class_name, "FRAME")  ? 2
                       : is(o.class_name, "SOUND")  ? 3
                                                    : -1;
            if (list >= 0) {
                const std::size_t size = list == 0   ? m.objects.pods.size()
                                         : list == 1 ? m.objects.sprites.size()
                                         : list == 2 ? m.objects.frames.size()
                                                     : m.objects.sounds.size();
                static const char* const names[4] = {"PODS", "SPRS", "FMES", "SOUNDS"};
                if (o.data < 0 || o.data >= static_cast<int>(size))
                    add(kOFile, line, true,
                        "object " + std::to_string(i) + " (" + o.class_name + ") has DATA " +
                            std::to_string(o.data) + ", outside " + names[list] + " (" +
                            std::to_string(size) + ")",
                        -1, -1, -1, index);
            }
            bool in = false;
            // The cheap box test comes first and inside() walks the walls only for sectors whose
            // box holds the point. Only x and z are looked at, not the object's height.
            for (std::size_t s = 0; s < S.size() && !in; ++s) {
                const Box& b = boxes[s];
                if (o.x < b.lo_x || o.x > b.hi_x || o.z < b.lo_z || o.z > b.hi_z) continue;
                work += static_cast<long>(S[s].walls.size());
                // Past the limit the object is taken as inside, as it is better to say nothing
                // than to report it untested. An object outside every box adds no work and is
                // still reported.
                if (work > work_budget) {
                    in = true;  // not looked at further: too much work
                    break;
                }
                in = inside(S[s], o.x, o.z);
            }
            if (!in)
                add(kOFile, line, true,
                    "object " + std::to_string(i) + " (" + o.class_name + ") at " +
                        number_like(o.x, "0.00") + " " + number_like(o.z, "0.00") +
                        " is outside every sector",
                    -1, -1, -1, index);
        }
        if (!player) add(kOFile, 1, true, "no player start: no object has LOGIC: PLAYER");
    }

    // Looks up each INF reference among the sector names. emplace keeps the first sector of a
    // name, so the wall numbers of a doubled name are tested against that one.
    void inf() {
        if (!m.has_inf) return;
        std::unordered_map<std::string, int> names;
        for (std::size_t s = 0; s < m.lev.sectors.size(); ++s)
            if (!m.lev.sectors[s].name.empty())
                names.emplace(upper(m.lev.sectors[s].name), static_cast<int>(s));
        for (const InfRef& r : m.inf_refs) {
            if (r.kind == InfRef::kMessage) continue;  // its first word need not be a sector
            const Line& l = m.inf[r.line];
            const auto w = spans(l.text);
            if (static_cast<std::size_t>(r.word) >= w.size()) continue;
            const std::string name = word_at(l.text, w[r.word]);
            auto it = names.find(upper(name));
            if (it == names.end()) {
                add(kInfFile, l.no, true, "no sector is named " + name);
                continue;
            }
            int num = 0;
            if (r.kind != InfRef::kItemWall) continue;
            // A wall item needs both a word at num_word and a whole number in it. The position is
            // tested before it is used, as num_word can be negative.
            if (r.num_word < 0 || static_cast<std::size_t>(r.num_word) >= w.size() ||
                !words::to_int(word_at(l.text, w[r.num_word]), num)) {
                add(kInfFile, l.no, true, "the line item of " + name + " has no NUM: number");
                continue;
            }
            const int walls = static_cast<int>(m.lev.sectors[it->second].walls.size());
            if (num < 0 || num >= walls)
                add(kInfFile, l.no, true,
                    "wall " + std::to_string(num) + " is outside sector " + name + " (" +
                        std::to_string(walls) + " walls)",
                    it->second);
        }
    }
};

}  // namespace

std::vector<Finding> check_level(const Model& m, const CheckSettings& settings) {
    // The braces fill Checker in the order of its fields. used gets one zero per texture, which
    // sectors() turns to 1.
    Checker c{
        m, settings, {}, settings.crossing_budget, std::vector<char>(m.lev.textures.size(), 0)};
    for (const Mark& k : m.marks) c.add(k.file, k.line, true, k.text);
    c.sectors();
    c.textures();
    c.objects();
    c.inf();
    // Being stable, the sort keeps findings of one line in the order they were made: the marks
    // first, then sectors, textures, objects and INF.
    std::stable_sort(c.out.begin(), c.out.end(), [](const Finding& a, const Finding& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    // c.out is a member of a local and not a local itself, so without the move it would be copied.
    return std::move(c.out);
}

}  // namespace level
