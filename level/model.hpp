// A level read to be edited and written back: the LEV, O and INF files as
// lines, each line kept as its bytes, the lines the model interprets also as
// the geometry and objects of level.hpp. Writing an unchanged model gives the
// same bytes; a changed line is the old line with only the changed words
// replaced (numbers with the decimals of the word they replace), a new line
// a copy of a sibling so patched, ending as the file's lines end. The counts
// ahead of lists (NUMSECTORS, VERTICES, WALLS, TEXTURES, PODS, OBJECTS...)
// and the SECTOR numbers are rewritten only when their list changed size or
// the sector moved.
//
// Nothing in the files is trusted: a wall's vertex indices, an ADJOIN, a
// texture index or a DATA may point anywhere and are kept as written; the
// code that uses them checks their range. A file whose lines the model
// cannot place (a vertex after the walls, a second VERTICES, a number that is
// not one) is read all the same but not `whole`: `reason` says why, with the
// line, and such a model is shown, never written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "level/level.hpp"

namespace level {

// A line's end: "\n", "\r\n", or "" for a last line without one (anything
// else given is taken as ""), kept in a byte.
class LineEnd {
  public:
    LineEnd() = default;
    LineEnd(std::string_view e) : code_(e == "\r\n" ? 2 : e == "\n" ? 1 : 0) {}
    LineEnd(const std::string& e) : LineEnd(std::string_view(e)) {}
    LineEnd(const char* e) : LineEnd(std::string_view(e)) {}
    operator std::string_view() const { return code_ == 2 ? "\r\n" : code_ == 1 ? "\n" : ""; }
    bool empty() const { return code_ == 0; }
    bool operator==(const LineEnd&) const = default;

  private:
    std::uint8_t code_ = 0;
};

// One line as read: its text without the line end, the line end, and its
// number in the file as read (1 for the first; 0 for a line the model made).
struct Line {
    std::string text;
    LineEnd eol;
    long no = 0;
    bool operator==(const Line& o) const { return text == o.text && eol == o.eol; }
};

// A line the model interprets, with the lines (blanks, comments, keys it
// does not use) that stand between it and the interpreted line before it.
struct Entry {
    std::vector<Line> before;
    Line line;
};

// The text of one sector: its SECTOR line, the lines up to and including
// VERTICES n (the properties), the vertex lines, the lines up to and
// including WALLS n, the wall lines, and the lines after them up to the next
// sector. `index_read` is the sector's place as read (-1: a new sector), for
// knowing when its SECTOR line must be renumbered; `vertices_read` and
// `walls_read` the list sizes as read.
struct SectorText {
    Line header;
    std::vector<Line> props;  // the last is VERTICES n
    std::vector<Entry> vertices;
    std::vector<Line> middle;  // the last is WALLS n
    std::vector<Entry> walls;
    std::vector<Line> tail;
    long index_read = -1;
    long vertices_read = 0;
    long walls_read = 0;
};

// An object's CLASS: line and the lines after it up to the next object (its
// SEQ ... SEQEND block among them).
struct ObjectText {
    Line line;
    std::vector<Line> after;
};

// A reference of the INF to the LEV: a sector's name, or a wall's number.
struct InfRef {
    enum Kind { kItemSector, kItemWall, kClient, kSlave, kMessage } kind = kItemSector;
    long line = 0;       // index in Model::inf
    long word = 0;       // the word's index on the line
    long num_word = -1;  // kItemWall: the NUM: value's word
};

enum File { kLevFile = 0, kOFile = 1, kInfFile = 2 };

// A line the model could not take as it is, and why.
struct Mark {
    File file = kLevFile;
    long line = 0;
    std::string text;
};

struct Model {
    // ---- LEV ----------------------------------------------------------------
    Lev lev;  // sectors' vertices and walls index for index as in the text
    // Every line before the first SECTOR: TEXTURES n and the TEXTURE: lines
    // (Lev::textures in their order), NUMSECTORS n among them.
    std::vector<Line> lev_head;
    long textures_read = 0;
    std::vector<SectorText> sectors;
    long sectors_read = 0;
    // Per sector and wall, the WALK: the geometry has no room for.
    std::vector<std::vector<int>> walk;

    // ---- O ------------------------------------------------------------------
    bool has_objects = false;
    Objects objects;
    // Every line before the first object: the lists (PODS n, POD: ...) and
    // OBJECTS n; then each object's lines.
    std::vector<Line> o_head;
    long lists_read[4] = {0, 0, 0, 0};  // POD:, SPR:, FME:, SOUND: lines as read
    std::vector<ObjectText> object_text;
    long objects_read = 0;

    // ---- INF ----------------------------------------------------------------
    bool has_inf = false;
    std::vector<Line> inf;
    std::vector<InfRef> inf_refs;

    // ---- State --------------------------------------------------------------
    bool whole = true;
    std::string reason;       // why not whole: "HANGAR.LEV line 12: ..." (the first mark)
    std::vector<Mark> marks;  // every line that made it not whole
    std::string eol_lev = "\n", eol_o = "\n", eol_inf = "\n";
};

// The largest level file read (each of LEV, O, INF).
constexpr long kMaxLevelFileBytes = 8L << 20;

// Reads the three files (o and inf may be absent: null). The names are for
// `reason` only.
Model read_model(Bytes lev, const Bytes* o, const Bytes* inf, const std::string& lev_name = "LEV",
                 const std::string& o_name = "O");

std::string write_lev(const Model& m);
std::string write_o(const Model& m);
std::string write_inf(const Model& m);

// ---- Lines and words --------------------------------------------------------

// A word of a line: where it starts and its length (comments excluded).
struct Span {
    std::size_t at = 0, size = 0;
};
std::vector<Span> spans(const std::string& text);
// The same into `out`, which keeps its room from line to line.
void spans(const std::string& text, std::vector<Span>& out);
std::string word_at(const std::string& text, const Span& s);
// The index of the first word equal to key (without regard to case) at or
// after `from`, or -1.
long find_key(const std::string& text, const std::vector<Span>& w, const char* key,
              std::size_t from = 0);
// The text with word i replaced (i < w.size()).
std::string replace_word(const std::string& text, const std::vector<Span>& w, std::size_t i,
                         const std::string& value);
// The text with the `nth` word after `key` set to value; when the key is
// missing, " KEY value" is added after the last word. nth counts from 1.
std::string set_field(const std::string& text, const char* key, int nth, const std::string& value);
// The value in the style of `old`: as many decimals as it has (none when
// it has no point and the value is whole, else two).
std::string number_like(double value, const std::string& old);

// Re-reads a line of the model into the geometry after its text changed.
bool parse_vertex(const std::string& text, Vertex& v);
bool parse_wall(const std::string& text, Wall& w, int& walk);
// Reads a sector's properties from its property lines (false: a number that
// is not one).
bool parse_props(const std::vector<Line>& props, Sector& s);
bool parse_object(const std::string& text, Object& o);
void object_logic(const std::vector<Line>& after, Object& o);
// Finds the INF's references again after one of its lines changed.
void index_inf(Model& m);

}  // namespace level
