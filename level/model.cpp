// Reading the level's three files into the model line by line, and writing
// them back: unchanged lines as read, counts and sector numbers rewritten
// only where their lists changed.
#include "level/model.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <string_view>
#include <thread>

#include "level/words.hpp"

namespace level {
namespace {

using words::is;

// The lines of a file in place: each one's text without its line end, and
// the line end ("\n", "\r\n", or "" for a last line without one; nothing
// after the last line end is a line).
class Splitter {
  public:
    // The views next() hands out for the text point into the file's bytes, so those bytes must
    // outlive them. An empty file starts with at_ == end_, and next() returns false before memchr
    // is called.
    explicit Splitter(Bytes file)
        : at_(reinterpret_cast<const char*>(file.data())), end_(at_ + file.size()) {}
    bool next(std::string_view& text, std::string_view& eol) {
        if (at_ == end_) return false;
        const char* nl =
            static_cast<const char*>(std::memchr(at_, '\n', static_cast<std::size_t>(end_ - at_)));
        const char* stop = nl ? nl : end_;
        eol = {};
        if (nl) {
            // The test of stop > at_ keeps stop[-1] from reading before the line's start when the
            // line is empty. One '\r' at most is taken off: "ab\r\n" gives "ab" with "\r\n", while
            // "ab\r\r\n" keeps one '\r' in its text.
            const bool cr = stop > at_ && stop[-1] == '\r';
            if (cr) --stop;
            eol = cr ? std::string_view("\r\n") : std::string_view("\n");
        }
        text = std::string_view(at_, static_cast<std::size_t>(stop - at_));
        // After a final line end at_ reaches end_, so "a\n" gives one line and not a second, empty
        // one.
        at_ = nl ? nl + 1 : end_;
        return true;
    }

  private:
    const char* at_;
    const char* end_;
};

// The file's lines; `eol` becomes that of its first line that has one.
std::vector<Line> split_lines(Bytes file, std::string& eol) {
    std::vector<Line> out;
    Splitter lines(file);
    std::string_view text, end;
    bool eol_seen = false;
    while (lines.next(text, end)) {
        Line& l = out.emplace_back();
        // Numbers count from 1, as the size is taken after the line was added.
        l.no = static_cast<long>(out.size());
        l.text.assign(text);
        l.eol = end;
        // The comma joins both assignments under the one condition. A file without any line end
        // leaves `eol` as the caller had it.
        if (!end.empty() && !eol_seen) eol = std::string(end), eol_seen = true;
    }
    return out;
}

// Has to agree with how spans() parts words, or first_view() and spans() would find different
// first words. '\n' is left out because Splitter has already taken it off.
bool separator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == 0;
}

// The line's first word (what spans() finds first), in place.
std::string_view first_view(std::string_view t) {
    // A blank line, or one whose first non-separator is '#', gives an empty view, which key_of()
    // turns into kOtherKey.
    std::size_t i = 0;
    while (i < t.size() && separator(t[i])) ++i;
    std::size_t j = i;
    while (j < t.size() && !separator(t[j]) && t[j] != '#') ++j;
    return t.substr(i, j - i);
}

std::string first_word(const Line& l) {
    return std::string(first_view(l.text));
}

// An empty string stands for a missing second word; the callers test for that to mark a nameless
// entry.
std::string second_word(const Line& l) {
    const auto w = spans(l.text);
    return w.size() < 2 ? std::string() : word_at(l.text, w[1]);
}

// Gathers what is wrong with one file into the model's marks; `file` and `kind` say which file the
// line numbers belong to.
struct Reader {
    Model& m;
    std::string file;
    File kind;
    void damage(const Line& l, const std::string& why) { mark(l.no, why); }
    void mark(long line, const std::string& why) {
        // The mark is added before `whole` is tested, so the list holds the later ones too, while
        // `reason` stays that of the first.
        m.marks.push_back({kind, line, why});
        if (!m.whole) return;  // the first reason is the one shown
        m.whole = false;
        m.reason = file + " line " + std::to_string(line) + ": " + why;
    }
};

// The keys the LEV's reading tells apart, without regard to case.
enum LevKey : std::uint8_t {
    kOtherKey,
    kSectorKey,
    kTextureKey,
    kLevelNameKey,
    kPaletteKey,
    kVertexKey,
    kWallKey,
    kVerticesKey,
    kWallsKey,
};

// Runs on the first word of the LEV's lines, so it sorts out most candidates by length and first
// letter before comparing a whole word. The longest key, LEVELNAME, has 9 letters; anything longer
// is refused at once.
std::uint8_t key_of(std::string_view k) {
    if (k.empty() || k.size() > 9) return kOtherKey;
    // Setting bit 0x20 makes an ASCII capital small: 'S' (0x53) becomes 's' (0x73), so one case
    // label serves both.
    switch (k[0] | 0x20) {
        case 'x':
            return is(k, "X:") ? kVertexKey : kOtherKey;
        case 'w':
            return is(k, "WALL") ? kWallKey : is(k, "WALLS") ? kWallsKey : kOtherKey;
        case 's':
            return is(k, "SECTOR") ? kSectorKey : kOtherKey;
        case 'v':
            return is(k, "VERTICES") ? kVerticesKey : kOtherKey;
        case 't':
            return is(k, "TEXTURE:") ? kTextureKey : kOtherKey;
        case 'l':
            return is(k, "LEVELNAME") ? kLevelNameKey : kOtherKey;
        case 'p':
            return is(k, "PALETTE") ? kPaletteKey : kOtherKey;
    }
    return kOtherKey;
}

// The text is copied out of the file's bytes, since the line is kept in the model after the
// reading.
Line make_line(std::string_view text, std::string_view eol, long no) {
    Line l;
    l.no = no;
    l.text.assign(text);
    l.eol = eol;
    return l;
}

// What a run of whole sectors reads, moved into the model after.
struct SectorsRead {
    // `text`, `geometry` and `walk` run in parallel: entry i of each is the same sector, and
    // walk[i][j] belongs to its wall j.
    std::vector<SectorText> text;
    std::vector<Sector> geometry;
    std::vector<std::vector<int>> walk;
    // Kept here and not put into the model at once, because several runs may be read at the same
    // time and the model is shared; read_lev_lines() hands them on run by run.
    std::vector<Mark> marks;  // in the order of the lines
};

// The sectors of `file`, a run of the LEV's lines that starts at a SECTOR
// line (numbered `first_no`) and ends before one or at the file's end;
// their index_read counts from the run's first.
void read_sectors(Bytes file, long first_no, SectorsRead& out) {
    // A first pass notes one key per line. It lets the lists be given their room beforehand and
    // spares the second pass finding the first words again; keys[at] belongs to the line numbered
    // first_no + at.
    std::vector<std::uint8_t> keys;
    {
        Splitter split(file);
        std::string_view text, eol;
        while (split.next(text, eol)) keys.push_back(key_of(first_view(text)));
    }
    const std::size_t to = keys.size();
    // A sector goes through these in order: kProps up to its VERTICES line, kVertices up to its
    // WALLS line, kWalls up to the next SECTOR. Lines that come in the wrong state are marked but
    // still kept as text.
    enum State { kProps, kVertices, kWalls } state = kProps;
    auto damage = [&](const Line& l, const char* why) {
        out.marks.push_back({kLevFile, l.no, why});
    };
    // They end up before a vertex or wall, or in the props, middle or tail, so that write_lev()
    // can give them back in their old places.
    std::vector<Line> pending;  // lines waiting for the next interpreted one
    SectorText* s = nullptr;
    Sector* g = nullptr;
    // Closes the sector being read, at the next SECTOR line and once more after the last line.
    // Before the first sector `s` is null and there is nothing to do. The pending lines go to the
    // part that the state reached, which keeps their order when written.
    auto end_sector = [&] {
        if (!s) return;
        if (state == kProps) {
            s->props.insert(s->props.end(), pending.begin(), pending.end());
            damage(s->header, "a sector without VERTICES");
        } else if (state == kVertices) {
            s->middle = std::move(pending);
            damage(s->header, "a sector without WALLS");
        } else {
            s->tail = std::move(pending);
        }
        pending.clear();
        // The sizes of the lists, not the numbers written in the file. write_lev() compares them
        // with the present sizes, so a count line stays as read, even if its number was wrong,
        // until the list changes size.
        s->vertices_read = static_cast<long>(s->vertices.size());
        s->walls_read = static_cast<long>(s->walls.size());
        // Done only now, because a sector without VERTICES gets its props in the branch above. The
        // mark names the header's line, as parse_props() is given all the property lines at once.
        if (!parse_props(s->props, *g)) damage(s->header, "a sector property that is not a number");
    };
    // Room for the sectors and their lists, counted from the lines' keys.
    std::size_t sectors = 0;
    // Adds the comparison's result, 1 for a SECTOR line and 0 for another.
    for (std::size_t i = 0; i < to; ++i) sectors += keys[i] == kSectorKey;
    out.text.reserve(sectors);
    out.geometry.reserve(sectors);
    out.walk.reserve(sectors);
    // Looks ahead from the SECTOR line at `at` to the next one. It only saves growing the lists
    // step by step; damaged vertices and walls are counted as well, so the room may be more than
    // is needed.
    auto reserve = [&](std::size_t at) {
        std::size_t props = 0, vertices = 0, walls = 0;
        for (std::size_t i = at + 1; i < to && keys[i] != kSectorKey; ++i) {
            vertices += keys[i] == kVertexKey, walls += keys[i] == kWallKey;
            // Counts the lines up to the first vertex or wall, the VERTICES line among them.
            if (vertices + walls == 0) ++props;
        }
        pending.reserve(props);  // to become the props
        s->vertices.reserve(vertices), g->vertices.reserve(vertices);
        s->walls.reserve(walls), g->walls.reserve(walls);
        out.walk.back().reserve(walls);
    };
    Splitter split(file);
    std::string_view text, eol;
    // This pass splits the same bytes as the first, so `at` and the line stay in step with `keys`.
    for (std::size_t at = 0; at < to && split.next(text, eol); ++at) {
        Line l = make_line(text, eol, first_no + static_cast<long>(at));
        const std::uint8_t key = keys[at];
        if (key == kSectorKey) {
            end_sector();
            // `s` and `g` point into the vectors and hold until the next sector is added, when
            // both are set anew.
            s = &out.text.emplace_back();
            g = &out.geometry.emplace_back();
            out.walk.emplace_back();
            s->header = std::move(l);
            // Counts from 0 within this run; read_lev_lines() adds the number of sectors in the
            // runs before it.
            s->index_read = static_cast<long>(out.text.size() - 1);
            state = kProps;
            reserve(at);
            continue;
        }
        const bool vertex = key == kVertexKey, wall = key == kWallKey;
        const bool vcount = key == kVerticesKey, wcount = key == kWallsKey;
        // Marked only: the line goes on below as ordinary text and adds nothing to the list of
        // textures.
        if (key == kTextureKey) damage(l, "TEXTURE: inside a sector");
        if (state == kProps) {
            if (vertex || wall || wcount) damage(l, "a vertex or wall before VERTICES");
            pending.push_back(std::move(l));
            // The VERTICES line was just put into `pending`, so it becomes the last of the props.
            // write_lev() relies on that place to find the count to rewrite.
            if (vcount) {
                s->props = std::move(pending);
                pending.clear();
                state = kVertices;
            }
        } else if (state == kVertices) {
            Vertex v;
            // Text and geometry get the vertex together, so index i means the same vertex in both.
            // One that cannot be parsed enters neither and waits in `pending` as text, so the
            // vertices after it take an index one lower.
            if (vertex && parse_vertex(l.text, v)) {
                g->vertices.push_back(v);
                s->vertices.push_back({std::move(pending), std::move(l)});
                pending.clear();
                continue;
            }
            if (vertex) damage(l, "a vertex whose X: or Z: is not a number in range");
            if (wall || vcount) damage(l, "a wall or VERTICES before WALLS");
            pending.push_back(std::move(l));
            // As with VERTICES, the WALLS line ends up last in `middle`, where write_lev() looks
            // for it.
            if (wcount) {
                s->middle = std::move(pending);
                pending.clear();
                state = kWalls;
            }
        } else {
            Wall w;
            int walk = -1;
            if (wall && parse_wall(l.text, w, walk)) {
                const long n = static_cast<long>(g->vertices.size());
                // The vertices are complete here, as none is added once WALLS was seen, so the
                // check need not wait. With 4 vertices, 0 to 3 are good. A wall that fails is
                // marked but kept, so code that follows its indices must check them unless the
                // model is whole.
                if (w.left < 0 || w.right < 0 || w.left >= n || w.right >= n)
                    damage(l, "a wall naming a vertex that does not exist");
                g->walls.push_back(w);
                out.walk.back().push_back(walk);
                s->walls.push_back({std::move(pending), std::move(l)});
                pending.clear();
                continue;
            }
            if (wall) damage(l, "a wall without LEFT: and RIGHT: numbers");
            // Such a line changes no list; it is kept before the next wall or in the tail.
            if (vertex || vcount || wcount) damage(l, "a vertex or count after the walls");
            pending.push_back(std::move(l));
        }
    }
    end_sector();
}

// A LEV's sectors are read by a few threads at once, each a run of whole
// sectors of about this many bytes or more.
constexpr std::size_t kBytesPerThread = std::size_t{1} << 20;
// Counts the calling thread too, which reads the first run itself.
constexpr unsigned kMaxThreads = 4;

// Reads the lines before the first SECTOR, cuts the rest into runs that start at SECTOR lines,
// reads the runs at once into parts of their own, and joins the parts in file order. The result is
// the same for any number of runs; only then are the adjoins checked, as a wall may name a sector
// of a later run.
void read_lev_lines(Model& m, Bytes file, const std::string& name) {
    Reader r{m, name, kLevFile};
    const char* bytes = reinterpret_cast<const char*>(file.data());
    // The file's line end: that of its first line.
    if (const void* nl = file.empty() ? nullptr : std::memchr(bytes, '\n', file.size()))
        m.eol_lev = nl != bytes && static_cast<const char*>(nl)[-1] == '\r' ? "\r\n" : "\n";
    // Every line before the first SECTOR.
    Splitter split(file);
    std::string_view text, eol;
    long no = 0;
    // Without a SECTOR line it stays at the file's end; then `cuts` is empty and no run is read.
    std::size_t first = file.size();  // where the first SECTOR line starts
    while (split.next(text, eol)) {
        const std::uint8_t key = key_of(first_view(text));
        if (key == kSectorKey) {
            // `text` starts at the line's first byte, leading blanks included, so the difference
            // is the offset of the whole line.
            first = static_cast<std::size_t>(text.data() - bytes);
            break;
        }
        // The SECTOR line broke off the loop before this, so `no` ends as the count of the lines
        // in the head.
        Line l = make_line(text, eol, ++no);
        if (key == kTextureKey) {
            const std::string t = second_word(l);
            if (t.empty()) r.damage(l, "TEXTURE: without a name");
            // Added even when the name is empty, so the textures after it keep their indices,
            // which the sectors and walls use.
            m.lev.textures.push_back(t);
        } else if (key == kLevelNameKey) {
            m.lev.name = second_word(l);
        } else if (key == kPaletteKey) {
            m.lev.palette = second_word(l);
        } else if (key == kVertexKey || key == kWallKey) {
            r.damage(l, "a vertex or wall before the first SECTOR");
        }
        m.lev_head.push_back(std::move(l));
    }
    // The sectors, in runs of about equal bytes, each from a SECTOR line;
    // each run's first line numbered from the line ends before it.
    const std::size_t rest = file.size() - first;
    // hardware_concurrency() may return 0 when the number is not known.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // At least one run, and no more than the bytes, the limit or the cores allow: 2.5 MiB of
    // sectors on 8 cores gives min(2, 4, 8) = 2 runs.
    const std::size_t runs = std::max<std::size_t>(
        1, std::min<std::size_t>({rest / kBytesPerThread, kMaxThreads, cores}));
    std::vector<std::size_t> cuts;
    if (first < file.size()) cuts.push_back(first);
    // The bytes are taken as 2 * runs + 1 shares, 3 for the first run and 2 for each other. With 4
    // runs that is 9 shares, and the cuts are sought from 3/9, 5/9 and 7/9 on. Starting at least
    // one byte past the last cut keeps the cuts ascending when a long sector reaches over a share.
    for (std::size_t k = 1; k < runs && !cuts.empty(); ++k) {
        // The first run, read by this thread, half again as long: the other
        // threads' allocations grow heaps of their own, a page at a time.
        const std::size_t from =
            std::max(first + rest / (2 * runs + 1) * (2 * k + 1), cuts.back() + 1);
        if (from >= file.size()) break;
        // `from` may fall in the middle of a line, so the search for a SECTOR starts after the
        // next line end.
        const void* nl = std::memchr(bytes + from, '\n', file.size() - from);
        if (!nl) break;
        Splitter ahead(
            file.subspan(static_cast<std::size_t>(static_cast<const char*>(nl) - bytes) + 1));
        std::size_t cut = file.size();
        while (ahead.next(text, eol))
            if (key_of(first_view(text)) == kSectorKey) {
                cut = static_cast<std::size_t>(text.data() - bytes);
                break;
            }
        // No SECTOR line follows, so the last run reaches to the end. There may be fewer runs than
        // planned; from here on cuts.size() is their number.
        if (cut == file.size()) break;
        cuts.push_back(cut);
    }
    std::vector<long> first_no(cuts.size(), no + 1);
    for (std::size_t k = 1; k < cuts.size(); ++k)
        first_no[k] = first_no[k - 1] + std::count(bytes + cuts[k - 1], bytes + cuts[k], '\n');
    // Both lists have their full size before a thread starts, and run k writes only to its own
    // entries, so no lock is needed.
    std::vector<SectorsRead> read(cuts.size());
    std::vector<std::exception_ptr> failed(read.size());
    auto run = [&](std::size_t k) {
        // An exception leaving a thread's function would end the program, and one from run(0)
        // would leave threads unjoined, so it is kept and thrown after the joins.
        try {
            const std::size_t end = k + 1 < cuts.size() ? cuts[k + 1] : file.size();
            read_sectors(file.subspan(cuts[k], end - cuts[k]), first_no[k], read[k]);
        } catch (...) {
            failed[k] = std::current_exception();
        }
    };
    std::vector<std::thread> others;
    for (std::size_t k = 1; k < read.size(); ++k) {
        try {
            others.emplace_back(run, k);
        } catch (...) {
            break;  // no thread: the rest read here
        }
    }
    if (!read.empty()) run(0);
    // `others` holds runs 1 to others.size(), so the ones without a thread start after that: if 2
    // of 3 threads could be started, run 3 is read here.
    for (std::size_t k = others.size() + 1; k < read.size(); ++k) run(k);
    // Comes before the rethrow, as the threads use this function's locals by reference.
    for (std::thread& t : others) t.join();
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
    std::size_t sectors = 0;
    for (const SectorsRead& part : read) sectors += part.text.size();
    m.sectors.reserve(sectors);
    m.lev.sectors.reserve(sectors);
    m.walk.reserve(sectors);
    for (SectorsRead& part : read) {
        // Has to come before the sectors are appended, while m.sectors.size() is still the number
        // of those before this part: after a run of 300 sectors, number 5 of the next becomes 305.
        for (SectorText& t : part.text) t.index_read += static_cast<long>(m.sectors.size());
        std::move(part.text.begin(), part.text.end(), std::back_inserter(m.sectors));
        std::move(part.geometry.begin(), part.geometry.end(), std::back_inserter(m.lev.sectors));
        std::move(part.walk.begin(), part.walk.end(), std::back_inserter(m.walk));
        // Through mark(), in file order, so an earlier run's first mark becomes the reason before
        // a later run's.
        for (const Mark& k : part.marks) r.mark(k.line, k.text);
    }
    m.sectors_read = static_cast<long>(m.sectors.size());
    m.textures_read = static_cast<long>(m.lev.textures.size());
    // Adjoins are checked once every sector is known.
    const long n = m.sectors_read;
    for (std::size_t i = 0; i < m.sectors.size(); ++i)
        for (std::size_t j = 0; j < m.sectors[i].walls.size(); ++j) {
            // Only marked; the ADJOIN keeps its number in the geometry and the text. -1 is a solid
            // wall and passes.
            const Wall& w = m.lev.sectors[i].walls[j];
            if (w.adjoin < -1 || w.adjoin >= n)
                r.damage(m.sectors[i].walls[j].line,
                         "an ADJOIN naming a sector that does not exist");
        }
}

// The numbers 0 to 3 are shared with list_ref(), lists_read and the counts in write_o(); they must
// change together.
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

// Takes the lines by value to move them into the model. Lines before the first good object make up
// the head; later ones go with the object before them. objects[i] and object_text[i] are the same
// object.
void read_o_lines(Model& m, std::vector<Line> lines, const std::string& name) {
    Reader r{m, name, kOFile};
    bool in_seq = false;
    for (Line& l : lines) {
        const std::string k = first_word(l);
        // Inside a SEQ only SEQEND is looked for, so a line of logic that starts with a word such
        // as CLASS: is not taken for an object or a list entry.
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
            // An entry without a file is added as an empty name, which keeps the indices of those
            // after it. One after the objects stays text only and is not counted in the list.
            if (m.object_text.empty()) list_ref(m.objects, list).push_back(f);
        } else if (is(k, "LEVELNAME")) {
            m.objects.name = second_word(l);
        }
        if (m.object_text.empty())
            m.o_head.push_back(std::move(l));
        else
            m.object_text.back().after.push_back(std::move(l));
    }
    // Waits until all lines are read, when the lines after each object are complete.
    for (std::size_t i = 0; i < m.object_text.size(); ++i)
        object_logic(m.object_text[i].after, m.objects.objects[i]);
    for (int i = 0; i < 4; ++i) m.lists_read[i] = static_cast<long>(list_ref(m.objects, i).size());
    m.objects_read = static_cast<long>(m.object_text.size());
}

// Builds a file's text line by line, with the line ends the lines were read with. It holds a
// reference to the model's line end, so the model must outlive it.
struct Out {
    std::string s;
    const std::string& eol;
    bool open = false;  // the last line put had no line end
    void put(const Line& l) {
        // A file's last line may have no line end. When a line now follows it, the missing end is
        // put in first, or the two would run together; when it is still the last, it is written as
        // read.
        if (open) s += eol;
        s += l.text;
        s += l.eol;
        open = l.eol.empty();
    }
    // Writes the line with its number replaced, or with the number set after the key if it had
    // none. The line needs at least one word, as w[0] is used in the second case.
    void put_count(const Line& l, long size) {
        const auto w = spans(l.text);
        // Changes a copy, so writing leaves the model as it was and can be repeated.
        Line c = l;
        if (w.size() >= 2)
            c.text = replace_word(l.text, w, 1, std::to_string(size));
        else
            c.text = set_field(l.text, word_at(l.text, w[0]).c_str(), 1, std::to_string(size));
        put(c);
    }
};

}  // namespace

// `o` and `inf` are null when the level has no such file.
Model read_model(Bytes lev, const Bytes* o, const Bytes* inf, const std::string& lev_name,
                 const std::string& o_name) {
    // The O and INF go into a model of their own, by a thread of its own
    // while a large LEV is read, then into the LEV's after its marks.
    Model m, side;
    // Touches only `side`, while read_lev_lines() touches only `m`, so the two can run at the same
    // time.
    auto read_side = [&] {
        if (o) {
            side.has_objects = true;
            read_o_lines(side, split_lines(*o, side.eol_o), o_name);
        }
        if (inf) {
            side.has_inf = true;
            side.inf = split_lines(*inf, side.eol_inf);
            index_inf(side);
        }
    };
    std::exception_ptr side_failed;
    // Joins on the way out if read_lev_lines() throws: destroying a joinable thread would end the
    // program. Declared after what the thread uses, it is destroyed, and so joined, before that.
    struct Joined {
        std::thread t;
        ~Joined() {
            if (t.joinable()) t.join();
        }
    } meanwhile;
    if (lev.size() >= kBytesPerThread && (o || inf)) {
        try {
            meanwhile.t = std::thread([&] {
                try {
                    read_side();
                } catch (...) {
                    side_failed = std::current_exception();
                }
            });
        } catch (...) {
        }  // no thread: read after the LEV
    }
    const bool side_meanwhile = meanwhile.t.joinable();
    read_lev_lines(m, lev, lev_name);
    if (side_meanwhile)
        meanwhile.t.join();
    else
        read_side();
    // Set only by the thread; when read_side() runs here, its exception goes to the caller
    // directly.
    if (side_failed) std::rethrow_exception(side_failed);
    m.has_objects = side.has_objects;
    m.objects = std::move(side.objects);
    m.o_head = std::move(side.o_head);
    std::copy(std::begin(side.lists_read), std::end(side.lists_read), std::begin(m.lists_read));
    m.object_text = std::move(side.object_text);
    m.objects_read = side.objects_read;
    m.eol_o = side.eol_o;
    m.has_inf = side.has_inf;
    m.inf = std::move(side.inf);
    m.inf_refs = std::move(side.inf_refs);
    m.eol_inf = side.eol_inf;
    m.marks.insert(m.marks.end(), side.marks.begin(), side.marks.end());
    // The LEV's reason comes first; that of the side model is taken only when the LEV was whole.
    if (m.whole && !side.whole) m.whole = false, m.reason = side.reason;
    return m;
}

// Puts the parts back in the order read_sectors() took them apart, so a model without edits gives
// the text it was read from. A number is rewritten only where it differs from what was read.
std::string write_lev(const Model& m) {
    Out out{{}, m.eol_lev};
    const long textures = static_cast<long>(m.lev.textures.size());
    const long sectors = static_cast<long>(m.sectors.size());
    bool texture_count = false, sector_count = false;
    for (const Line& l : m.lev_head) {
        const std::string k = first_word(l);
        // Only the first TEXTURES line, and likewise the first NUMSECTORS line, is taken for the
        // count; the flag keeps a later one as text.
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
        // After sector 3 is taken out, the one read as 4 stands at 3, and its header is written
        // with 3.
        const SectorText& s = m.sectors[i];
        if (s.index_read != i)
            out.put_count(s.header, i);
        else
            out.put(s.header);
        const long nv = static_cast<long>(s.vertices.size()),
                   nw = static_cast<long>(s.walls.size());
        // The count of vertices is on the last line of the props, where the reading left it; the
        // count of walls is likewise last in `middle`.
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
    // A member of a local is not moved by a plain return, so the move saves copying the whole
    // text.
    return std::move(out.s);
}

std::string write_o(const Model& m) {
    Out out{{}, m.eol_o};
    const char* counts[4] = {"PODS", "SPRS", "FMES", "SOUNDS"};
    // Entries 0 to 3 are for the lists in the order of `counts`, 4 is for OBJECTS; each count is
    // looked for until its first line is found.
    bool done[5] = {false, false, false, false, false};
    for (const Line& l : m.o_head) {
        const std::string k = first_word(l);
        bool put = false;
        for (int i = 0; i < 4 && !put; ++i)
            if (!done[i] && is(k, counts[i])) {
                done[i] = true;
                const long n = static_cast<long>(list_ref(m.objects, i).size());
                // With the size unchanged `put` stays false, and the line goes out as read below.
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

// Built from nothing each time, so it can be called again. The references hold positions of lines
// and words, which no longer fit once lines are added or taken out or words shift.
void index_inf(Model& m) {
    m.inf_refs.clear();
    bool in_seq = false;
    for (std::size_t i = 0; i < m.inf.size(); ++i) {
        const std::string& t = m.inf[i].text;
        const auto w = spans(t);
        if (w.empty()) continue;
        const std::string k = word_at(t, w[0]);
        // An index into m.inf, from 0, one less than the line's number as read.
        const long line = static_cast<long>(i);
        if (is(k, "SEQ")) {
            in_seq = true;
        } else if (is(k, "SEQEND")) {
            in_seq = false;
        } else if (is(k, "ITEM:") && w.size() >= 2) {
            // A new item ends a SEQ that had no SEQEND, so lines after it are not taken as part of
            // the old one.
            in_seq = false;
            const std::string kind = word_at(t, w[1]);
            const long name = find_key(t, w, "NAME:", 2);
            if (name < 0 || name + 1 >= static_cast<long>(w.size())) continue;
            if (is(kind, "SECTOR")) {
                m.inf_refs.push_back({InfRef::kItemSector, line, name + 1, -1});
            } else if (is(kind, "LINE")) {
                // In "ITEM: LINE NAME: hall NUM: 3" the name is word 3 and the number word 5.
                // Without NUM:, or with nothing after it, the number's place is -1.
                const long num = find_key(t, w, "NUM:", 2);
                m.inf_refs.push_back(
                    {InfRef::kItemWall, line, name + 1,
                     num >= 0 && num + 1 < static_cast<long>(w.size()) ? num + 1 : -1});
            }
        } else if (in_seq && w.size() >= 2) {
            // These keys count only inside a SEQ, and the reference is the word right after the
            // key.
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
