// The 3DO text format read line by line.
#include <cctype>
#include <cmath>

#include "level/level.hpp"
#include "level/words.hpp"
#include "model/model.hpp"

namespace model {
namespace {

using level::words::is;
using Line = std::vector<std::string>;

// The list that numbered entry lines belong to at the moment; a header line selects it and any
// other line that is no entry ends it.
enum class List { None, Vertices, Triangles, Quads, Uvs, UvTriangles, UvQuads };

// State kept between lines. line() tells headers from entries, entry() adds to the last object of
// m, and finish_object() checks that object as a whole once the next OBJECT line or the end of the
// file shows that it is complete. m is a reference, so the caller's model fills up while reading.
struct Reader {
    Model& m;
    std::size_t file_size;
    std::string why;
    List list = List::None;
    // Texture corners given per polygon kind, in order, for the object being read.
    std::vector<std::array<int, 4>> uv_triangles, uv_quads;

    bool fail(const std::string& what) {
        // The first reason stands, so a general message given after a precise one does no harm: a
        // colour that is no number is reported by index(), and the colour message that follows is
        // dropped. Returning false lets callers write "return fail(...)".
        if (why.empty()) why = what;
        return false;
    }

    // The pointer goes to the last element of a vector, so it must not be kept across the
    // push_back of a new object.
    Object* object() { return m.objects.empty() ? nullptr : &m.objects.back(); }

    // A count of a list header: bounded by kMaxCount and by the lines the
    // file could hold (an entry takes at least 4 bytes).
    bool count(const Line& l, std::size_t at, const char* what) {
        int n = 0;
        if (l.size() <= at || !level::words::to_int(l[at], n) || n < 0)
            return fail(std::string("a count of ") + what + " that is no number");
        // A file of 1000 bytes may state at most 250 entries. The count is only checked: it
        // reserves nothing and does not end the list, which takes entries as they come.
        if (n > kMaxCount || static_cast<std::size_t>(n) > file_size / 4)
            return fail("states " + std::to_string(n) + " " + what +
                        ", more than the file can hold");
        return true;
    }

    // Quotes at most 20 characters of the word, to keep the message short whatever the file holds.
    bool number(const std::string& w, double& v) {
        if (!level::words::to_double(w, v) || !std::isfinite(v) || std::fabs(v) > kMaxCoordinate)
            return fail("a coordinate that is no number or too large: " + w.substr(0, 20));
        return true;
    }
    bool index(const std::string& w, int& v) {
        if (!level::words::to_int(w, v))
            return fail("an index that is no number: " + w.substr(0, 20));
        return true;
    }

    bool entry(const Line& l) {
        Object* o = object();
        // l[0] is the entry's label, such as "12:". Its number is not used; entries are numbered
        // by their order, and their values start at l[1].
        if (!o) return fail("a list entry outside an object");
        switch (list) {
            case List::None:
                return fail("a list entry without a list");
            case List::Vertices: {
                Vec3 v;
                if (l.size() < 4) return fail("a vertex without three coordinates");
                if (!number(l[1], v.x) || !number(l[2], v.y) || !number(l[3], v.z)) return false;
                o->vertices.push_back(v);
                return true;
            }
            case List::Triangles:
            case List::Quads: {
                Polygon p;
                // For a triangle "0: 4 5 6 31 TEXTURE" the corners are l[1] to l[3], the colour
                // l[4] and the fill l[5]. Hence at least corners + 2 words, and a fill only when
                // there are more. Vertex indices are not compared with the vertices here but in
                // finish_object(), so the two lists may come in either order.
                p.corners = list == List::Triangles ? 3 : 4;
                if (l.size() < static_cast<std::size_t>(p.corners) + 2)
                    return fail("a polygon without its corners and colour");
                for (int k = 0; k < p.corners; ++k)
                    if (!index(l[1 + k], p.vertex[k])) return false;
                if (!index(l[1 + p.corners], p.colour) || p.colour < 0 || p.colour > 255)
                    return fail("a polygon colour beyond 0 to 255");
                if (l.size() > static_cast<std::size_t>(p.corners) + 2) {
                    const std::string& f = l[2 + p.corners];
                    // A fill word not in this list is drawn as Flat rather than refused.
                    p.fill = is(f, "VERTEX")    ? Fill::Vertex
                             : is(f, "GOURAUD") ? Fill::Gouraud
                             : is(f, "TEXTURE") ? Fill::Texture
                             : is(f, "GOURTEX") ? Fill::Gourtex
                             : is(f, "PLANE")   ? Fill::Plane
                                                : Fill::Flat;
                }
                o->polygons.push_back(p);
                return true;
            }
            case List::Uvs: {
                std::array<double, 2> uv{};
                if (l.size() < 3) return fail("a texture vertex without two coordinates");
                if (!number(l[1], uv[0]) || !number(l[2], uv[1])) return false;
                o->uvs.push_back(uv);
                return true;
            }
            case List::UvTriangles:
            case List::UvQuads: {
                const int corners = list == List::UvTriangles ? 3 : 4;
                // Held in the reader until the object ends, because the polygons these corners
                // belong to may not have been read yet.
                std::array<int, 4> c{};
                if (l.size() < static_cast<std::size_t>(corners) + 1)
                    return fail("a texture polygon without its corners");
                for (int k = 0; k < corners; ++k)
                    if (!index(l[1 + k], c[k])) return false;
                (list == List::UvTriangles ? uv_triangles : uv_quads).push_back(c);
                return true;
            }
        }
        return true;
    }

    // The object read so far checked, its texture corners given to its polygons.
    bool finish_object() {
        Object* o = object();
        // The first OBJECT line comes here with nothing to finish, which is no error.
        if (!o) return true;
        const int n = static_cast<int>(o->vertices.size());
        const int nuv = static_cast<int>(o->uvs.size());
        // Triangles and quads are counted apart, as their texture corners come in separate lists.
        // Polygons triangle, quad, triangle take uv_triangles[0], uv_quads[0] and uv_triangles[1].
        std::size_t tri = 0, quad = 0;
        for (std::size_t i = 0; i < o->polygons.size(); ++i) {
            Polygon& p = o->polygons[i];
            for (int k = 0; k < p.corners; ++k)
                if (p.vertex[k] < 0 || p.vertex[k] >= n)
                    return fail("polygon " + std::to_string(i) + " of object \"" + o->name +
                                "\" names vertex " + std::to_string(p.vertex[k]) + " of " +
                                std::to_string(n));
            auto& uvs = p.corners == 3 ? uv_triangles : uv_quads;
            std::size_t& at = p.corners == 3 ? tri : quad;
            if (at < uvs.size()) {
                p.uv = uvs[at++];
                p.has_uv = true;
                // A missing texture vertex costs only this polygon its texture corners. uv keeps
                // the bad index, so users must look at has_uv before they read it.
                for (int k = 0; k < p.corners; ++k)
                    if (p.uv[k] < 0 || p.uv[k] >= nuv) p.has_uv = false;
            }
        }
        // Compared with the textures named up to the end of this object; an index outside them
        // becomes "no texture".
        if (o->texture < -1 || o->texture >= static_cast<int>(m.textures.size())) o->texture = -1;
        // Without this the next object's polygons would take the corners of this one.
        uv_triangles.clear();
        uv_quads.clear();
        return true;
    }

    bool line(const Line& l) {
        const std::string& k = l[0];
        // Must come before the list is reset below. The test for a digit or minus sign keeps
        // "TEXTURE:", which also ends in a colon, from being taken for an entry.
        if (k.size() > 1 && k.back() == ':' &&
            (std::isdigit(static_cast<unsigned char>(k[0])) || k[0] == '-'))
            return entry(l);
        // Entries after an unknown header are therefore refused instead of being added to the list
        // before it.
        list = List::None;
        if (is(k, "3DONAME")) {
            if (l.size() > 1) m.name = l[1];
        } else if (is(k, "PALETTE")) {
            if (l.size() > 1) m.palette = l[1];
        } else if (is(k, "TEXTURE:")) {
            if (l.size() > 1) m.textures.push_back(l[1]);
            if (m.textures.size() > static_cast<std::size_t>(kMaxCount))
                return fail("too many textures");
        } else if (is(k, "OBJECTS") || is(k, "POLYGONS") || is(k, "TEXTURES")) {
            return count(l, 1, "entries");
        } else if (is(k, "OBJECT")) {
            // Must run before the push_back: object() then still means the old object, whose
            // texture corners are waiting in the reader.
            if (!finish_object()) return false;
            std::string name = l.size() > 1 ? l[1] : "";
            // A name with blanks arrives as several words and is joined again with single blanks;
            // a pair of quotes around the whole is then taken off.
            for (std::size_t i = 2; i < l.size(); ++i) name += " " + l[i];
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                name = name.substr(1, name.size() - 2);
            m.objects.push_back({});
            m.objects.back().name = name.substr(0, 64);
        } else if (is(k, "VERTICES")) {
            if (!count(l, 1, "vertices")) return false;
            if (object()) list = List::Vertices;
        } else if (is(k, "TRIANGLES")) {
            list = List::Triangles;
            return count(l, 1, "triangles");
        } else if (is(k, "QUADS")) {
            list = List::Quads;
            return count(l, 1, "quads");
        } else if (is(k, "TEXTURE")) {
            // TEXTURE begins two kinds of line: a list header such as "TEXTURE VERTICES 8", and
            // "TEXTURE 2", which gives the object its texture index. A word that is no number
            // leaves the object's texture as it was.
            if (l.size() > 2 && is(l[1], "VERTICES")) {
                list = List::Uvs;
                return count(l, 2, "texture vertices");
            }
            if (l.size() > 2 && is(l[1], "TRIANGLES")) {
                list = List::UvTriangles;
                return count(l, 2, "texture triangles");
            }
            if (l.size() > 2 && is(l[1], "QUADS")) {
                list = List::UvQuads;
                return count(l, 2, "texture quads");
            }
            int t = -1;
            if (object() && l.size() > 1 && level::words::to_int(l[1], t)) object()->texture = t;
        }
        return true;
    }
};

}  // namespace

std::size_t Model::vertex_count() const {
    std::size_t n = 0;
    for (const Object& o : objects) n += o.vertices.size();
    return n;
}

std::size_t Model::polygon_count() const {
    std::size_t n = 0;
    for (const Object& o : objects) n += o.polygons.size();
    return n;
}

std::string read_3do(Bytes file, Model& out) {
    out = Model{};
    Reader r{out, file.size(), {}, List::None, {}, {}};
    bool first = true;
    level::each_line(file, [&](const Line& l) {
        // The callback has no way to stop each_line, so after a failure the remaining lines are
        // passed over here.
        if (!r.why.empty()) return;
        if (first) {
            first = false;
            if (!is(l[0], "3DO")) r.fail("no 3DO header");
            return;
        }
        r.line(l);
    });
    // Still set when the file gave no line at all, a case the callback cannot report.
    if (first) r.fail("no 3DO header");
    // No OBJECT line follows the last object, so it is checked here.
    if (r.why.empty()) r.finish_object();
    if (!r.why.empty()) {
        // A failed read leaves nothing of the partly filled model to the caller.
        out = Model{};
        return r.why;
    }
    if (out.objects.empty()) return "no object in it";
    return {};
}

}  // namespace model
