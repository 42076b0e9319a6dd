// Reading the level's three files into the model line by line, and writing
// them back: unchanged lines as read, counts and sector numbers rewritten
// only where their lists changed.
#include "level/model.hpp"

#include "level/words.hpp"

namespace level {
namespace {

using words::is;

std::vector<Line> split_lines(Bytes file, std::string& eol) {
    std::vector<Line> out;
    std::size_t start = 0;
    bool eol_seen = false;
    long no = 0;
    for (std::size_t i = 0; i <= file.size(); ++i) {
        if (i < file.size() && file[i] != '\n') continue;
        Line l;
        l.no = ++no;
        l.text.assign(reinterpret_cast<const char*>(file.data()) + start, i - start);
        if (i < file.size()) {
            l.eol = "\n";
            if (!l.text.empty() && l.text.back() == '\r') {
                l.text.pop_back();
                l.eol = "\r\n";
            }
            if (!eol_seen) eol = l.eol, eol_seen = true;
        } else if (l.text.empty()) {
            break;  // nothing after the last line end
        }
        out.push_back(std::move(l));
        start = i + 1;
    }
    return out;
}

std::string first_word(const Line& l) {
    const auto w = spans(l.text);
    return w.empty() ? std::string() : word_at(l.text, w[0]);
}

std::string second_word(const Line& l) {
    const auto w = spans(l.text);
    return w.size() < 2 ? std::string() : word_at(l.text, w[1]);
}

struct Reader {
    Model& m;
    std::string file;
    File kind;
    void damage(const Line& l, const std::string& why) {
        m.marks.push_back({kind, l.no, why});
        if (!m.whole) return;  // the first reason is the one shown
        m.whole = false;
        m.reason = file + " line " + std::to_string(l.no) + ": " + why;
    }
};

void read_lev_lines(Model& m, std::vector<Line> lines, const std::string& name) {
    Reader r{m, name, kLevFile};
    enum State { kHead, kProps, kVertices, kWalls } state = kHead;
    std::vector<Line> pending;  // lines waiting for the next interpreted one
    SectorText* s = nullptr;
    auto end_sector = [&] {
        if (!s) return;
        if (state == kProps) {
            s->props.insert(s->props.end(), pending.begin(), pending.end());
            r.damage(s->header, "a sector without VERTICES");
        } else if (state == kVertices) {
            s->middle = std::move(pending);
            r.damage(s->header, "a sector without WALLS");
        } else {
            s->tail = std::move(pending);
        }
        pending.clear();
        s->vertices_read = static_cast<long>(s->vertices.size());
        s->walls_read = static_cast<long>(s->walls.size());
        Sector& g = m.lev.sectors.back();
        if (!parse_props(s->props, g))
            r.damage(s->header, "a sector property that is not a number");
    };
    for (Line& l : lines) {
        const std::string k = first_word(l);
        if (is(k, "SECTOR")) {
            end_sector();
            m.sectors.emplace_back();
            m.lev.sectors.emplace_back();
            m.walk.emplace_back();
            s = &m.sectors.back();
            s->header = std::move(l);
            s->index_read = static_cast<long>(m.sectors.size() - 1);
            state = kProps;
            continue;
        }
        if (state == kHead) {
            if (is(k, "TEXTURE:")) {
                const std::string t = second_word(l);
                if (t.empty()) r.damage(l, "TEXTURE: without a name");
                m.lev.textures.push_back(t);
            } else if (is(k, "LEVELNAME")) {
                m.lev.name = second_word(l);
            } else if (is(k, "PALETTE")) {
                m.lev.palette = second_word(l);
            } else if (is(k, "X:") || is(k, "WALL")) {
                r.damage(l, "a vertex or wall before the first SECTOR");
            }
            m.lev_head.push_back(std::move(l));
            continue;
        }
        Sector& g = m.lev.sectors.back();
        const bool vertex = is(k, "X:"), wall = is(k, "WALL");
        const bool vcount = is(k, "VERTICES"), wcount = is(k, "WALLS");
        if (is(k, "TEXTURE:")) r.damage(l, "TEXTURE: inside a sector");
        if (state == kProps) {
            if (vertex || wall || wcount) r.damage(l, "a vertex or wall before VERTICES");
            pending.push_back(std::move(l));
            if (vcount) {
                s->props = std::move(pending);
                pending.clear();
                state = kVertices;
            }
        } else if (state == kVertices) {
            Vertex v;
            if (vertex && parse_vertex(l.text, v)) {
                g.vertices.push_back(v);
                s->vertices.push_back({std::move(pending), std::move(l)});
                pending.clear();
                continue;
            }
            if (vertex) r.damage(l, "a vertex whose X: or Z: is not a number in range");
            if (wall || vcount) r.damage(l, "a wall or VERTICES before WALLS");
            pending.push_back(std::move(l));
            if (wcount) {
                s->middle = std::move(pending);
                pending.clear();
                state = kWalls;
            }
        } else {
            Wall w;
            int walk = -1;
            if (wall && parse_wall(l.text, w, walk)) {
                const long n = static_cast<long>(g.vertices.size());
                if (w.left < 0 || w.right < 0 || w.left >= n || w.right >= n)
                    r.damage(l, "a wall naming a vertex that does not exist");
                g.walls.push_back(w);
                m.walk.back().push_back(walk);
                s->walls.push_back({std::move(pending), std::move(l)});
                pending.clear();
                continue;
            }
            if (wall) r.damage(l, "a wall without LEFT: and RIGHT: numbers");
            if (vertex || vcount || wcount) r.damage(l, "a vertex or count after the walls");
            pending.push_back(std::move(l));
        }
    }
    end_sector();
    if (!s) m.lev_head.insert(m.lev_head.end(), pending.begin(), pending.end());
    m.sectors_read = static_cast<long>(m.sectors.size());
    m.textures_read = static_cast<long>(m.lev.textures.size());
    // Adjoins are checked once every sector is known.
    const long n = m.sectors_read;
    for (std::size_t i = 0; i < m.sectors.size(); ++i)
        for (std::size_t j = 0; j < m.sectors[i].walls.size(); ++j) {
            const Wall& w = m.lev.sectors[i].walls[j];
            if (w.adjoin < -1 || w.adjoin >= n)
                r.damage(m.sectors[i].walls[j].line,
                         "an ADJOIN naming a sector that does not exist");
        }
}

int list_of(const std::string& k) {
    if (is(k, "POD:")) return 0;
    if (is(k, "SPR:")) return 1;
    if (is(k, "FME:")) return 2;
    if (is(k, "SOUND:")) return 3;
    return -1;
}

std::vector<std::string>& list_ref(Objects& o, int i) {
    return i == 0 ? o.pods : i == 1 ? o.sprites : i == 2 ? o.frames : o.sounds;
}
const std::vector<std::string>& list_ref(const Objects& o, int i) {
    return i == 0 ? o.pods : i == 1 ? o.sprites : i == 2 ? o.frames : o.sounds;
}

void read_o_lines(Model& m, std::vector<Line> lines, const std::string& name) {
    Reader r{m, name, kOFile};
    bool in_seq = false;
    for (Line& l : lines) {
        const std::string k = first_word(l);
        if (in_seq) {
            if (is(k, "SEQEND")) in_seq = false;
        } else if (is(k, "SEQ")) {
            in_seq = true;
        } else if (is(k, "CLASS:")) {
            Object o;
            if (parse_object(l.text, o)) {
                m.objects.objects.push_back(std::move(o));
                m.object_text.push_back({std::move(l), {}});
                continue;
            }
            r.damage(l, "an object without X: and Z: numbers in range");
        } else if (const int list = list_of(k); list >= 0) {
            if (!m.object_text.empty()) r.damage(l, "a list entry after the objects");
            const std::string f = second_word(l);
            if (f.empty()) r.damage(l, "a list entry without a file");
            if (m.object_text.empty()) list_ref(m.objects, list).push_back(f);
        } else if (is(k, "LEVELNAME")) {
            m.objects.name = second_word(l);
        }
        if (m.object_text.empty())
            m.o_head.push_back(std::move(l));
        else
            m.object_text.back().after.push_back(std::move(l));
    }
    for (std::size_t i = 0; i < m.object_text.size(); ++i)
        object_logic(m.object_text[i].after, m.objects.objects[i]);
    for (int i = 0; i < 4; ++i) m.lists_read[i] = static_cast<long>(list_ref(m.objects, i).size());
    m.objects_read = static_cast<long>(m.object_text.size());
}

struct Out {
    std::string s;
    const std::string& eol;
    bool open = false;  // the last line put had no line end
    void put(const Line& l) {
        if (open) s += eol;
        s += l.text;
        s += l.eol;
        open = l.eol.empty();
    }
    void put_count(const Line& l, long size) {
        const auto w = spans(l.text);
        Line c = l;
        if (w.size() >= 2)
            c.text = replace_word(l.text, w, 1, std::to_string(size));
        else
            c.text = set_field(l.text, word_at(l.text, w[0]).c_str(), 1, std::to_string(size));
        put(c);
    }
};

}  // namespace

Model read_model(Bytes lev, const Bytes* o, const Bytes* inf, const std::string& lev_name,
                 const std::string& o_name) {
    Model m;
    read_lev_lines(m, split_lines(lev, m.eol_lev), lev_name);
    if (o) {
        m.has_objects = true;
        read_o_lines(m, split_lines(*o, m.eol_o), o_name);
    }
    if (inf) {
        m.has_inf = true;
        m.inf = split_lines(*inf, m.eol_inf);
        index_inf(m);
    }
    return m;
}

std::string write_lev(const Model& m) {
    Out out{{}, m.eol_lev};
    const long textures = static_cast<long>(m.lev.textures.size());
    const long sectors = static_cast<long>(m.sectors.size());
    bool texture_count = false, sector_count = false;
    for (const Line& l : m.lev_head) {
        const std::string k = first_word(l);
        if (!texture_count && is(k, "TEXTURES")) {
            texture_count = true;
            if (textures != m.textures_read) {
                out.put_count(l, textures);
                continue;
            }
        } else if (!sector_count && is(k, "NUMSECTORS")) {
            sector_count = true;
            if (sectors != m.sectors_read) {
                out.put_count(l, sectors);
                continue;
            }
        }
        out.put(l);
    }
    for (long i = 0; i < sectors; ++i) {
        const SectorText& s = m.sectors[i];
        if (s.index_read != i)
            out.put_count(s.header, i);
        else
            out.put(s.header);
        const long nv = static_cast<long>(s.vertices.size()),
                   nw = static_cast<long>(s.walls.size());
        for (std::size_t j = 0; j < s.props.size(); ++j)
            if (j + 1 == s.props.size() && nv != s.vertices_read)
                out.put_count(s.props[j], nv);
            else
                out.put(s.props[j]);
        for (const Entry& e : s.vertices) {
            for (const Line& l : e.before) out.put(l);
            out.put(e.line);
        }
        for (std::size_t j = 0; j < s.middle.size(); ++j)
            if (j + 1 == s.middle.size() && nw != s.walls_read)
                out.put_count(s.middle[j], nw);
            else
                out.put(s.middle[j]);
        for (const Entry& e : s.walls) {
            for (const Line& l : e.before) out.put(l);
            out.put(e.line);
        }
        for (const Line& l : s.tail) out.put(l);
    }
    return std::move(out.s);
}

std::string write_o(const Model& m) {
    Out out{{}, m.eol_o};
    const char* counts[4] = {"PODS", "SPRS", "FMES", "SOUNDS"};
    bool done[5] = {false, false, false, false, false};
    for (const Line& l : m.o_head) {
        const std::string k = first_word(l);
        bool put = false;
        for (int i = 0; i < 4 && !put; ++i)
            if (!done[i] && is(k, counts[i])) {
                done[i] = true;
                const long n = static_cast<long>(list_ref(m.objects, i).size());
                if (n != m.lists_read[i]) out.put_count(l, n), put = true;
            }
        if (!put && !done[4] && is(k, "OBJECTS")) {
            done[4] = true;
            const long n = static_cast<long>(m.object_text.size());
            if (n != m.objects_read) out.put_count(l, n), put = true;
        }
        if (!put) out.put(l);
    }
    for (const ObjectText& t : m.object_text) {
        out.put(t.line);
        for (const Line& l : t.after) out.put(l);
    }
    return std::move(out.s);
}

std::string write_inf(const Model& m) {
    Out out{{}, m.eol_inf};
    for (const Line& l : m.inf) out.put(l);
    return std::move(out.s);
}

void index_inf(Model& m) {
    m.inf_refs.clear();
    bool in_seq = false;
    for (std::size_t i = 0; i < m.inf.size(); ++i) {
        const std::string& t = m.inf[i].text;
        const auto w = spans(t);
        if (w.empty()) continue;
        const std::string k = word_at(t, w[0]);
        const long line = static_cast<long>(i);
        if (is(k, "SEQ")) {
            in_seq = true;
        } else if (is(k, "SEQEND")) {
            in_seq = false;
        } else if (is(k, "ITEM:") && w.size() >= 2) {
            in_seq = false;
            const std::string kind = word_at(t, w[1]);
            const long name = find_key(t, w, "NAME:", 2);
            if (name < 0 || name + 1 >= static_cast<long>(w.size())) continue;
            if (is(kind, "SECTOR")) {
                m.inf_refs.push_back({InfRef::kItemSector, line, name + 1, -1});
            } else if (is(kind, "LINE")) {
                const long num = find_key(t, w, "NUM:", 2);
                m.inf_refs.push_back(
                    {InfRef::kItemWall, line, name + 1,
                     num >= 0 && num + 1 < static_cast<long>(w.size()) ? num + 1 : -1});
            }
        } else if (in_seq && w.size() >= 2) {
            if (is(k, "CLIENT:"))
                m.inf_refs.push_back({InfRef::kClient, line, 1, -1});
            else if (is(k, "SLAVE:"))
                m.inf_refs.push_back({InfRef::kSlave, line, 1, -1});
            else if (is(k, "MESSAGE:"))
                m.inf_refs.push_back({InfRef::kMessage, line, 1, -1});
        }
    }
}

}  // namespace level
