// The objects of a .O: the lists of files by class, then one CLASS: line an
// object, each optionally followed by a SEQ ... SEQEND block of logic.
#include "level/level.hpp"
#include "level/words.hpp"

namespace level {
namespace {

using namespace words;

// Joins the words of a logic line with single blanks.
std::string joined(const Line& l) {
    std::string s;
    // The blank goes before each word but the first, so none trails; the words SEQ and A give "SEQ
    // A".
    for (const auto& w : l) s += (s.empty() ? "" : " ") + w;
    return s;
}

}  // namespace

std::string Objects::file_of(const Object& o) const {
    // The list stays null for a class without one, such as SPIRIT, and the answer is then empty.
    // So it is for an index outside the list: DATA 2 with two sprites names nothing.
    const std::vector<std::string>* list = nullptr;
    if (is(o.class_name, "3D")) list = &pods;
    if (is(o.class_name, "SPRITE")) list = &sprites;
    if (is(o.class_name, "FRAME")) list = &frames;
    if (is(o.class_name, "SOUND")) list = &sounds;
    if (!list || o.data < 0 || o.data >= static_cast<int>(list->size())) return "";
    return (*list)[o.data];
}

Objects read_objects(Bytes file) {
    Objects out;
    bool in_seq = false;
    each_line(file, [&](const Line& l) {
        const std::string& k = l[0];
        // Inside a block this test comes before the keys, so even a CLASS: line is kept as logic
        // until SEQEND. Without a SEQEND the rest of the file is taken this way; lines before the
        // first object are dropped.
        if (in_seq) {
            if (is(k, "SEQEND"))
                in_seq = false;
            else if (!out.objects.empty())
                out.objects.back().logic.push_back(joined(l));
            return;
        }
        bool ok = true;
        if (is(k, "LEVELNAME")) {
            out.name = l.size() > 1 ? l[1] : "";
        } else if (is(k, "POD:") || is(k, "SPR:") || is(k, "FME:") || is(k, "SOUND:")) {
            // A reference, so that the name is added to the list in the result and not to a copy.
            auto& list = is(k, "POD:")   ? out.pods
                         : is(k, "SPR:") ? out.sprites
                         : is(k, "FME:") ? out.frames
                                         : out.sounds;
            ok = l.size() > 1;
            if (ok) list.push_back(l[1]);
        } else if (is(k, "CLASS:")) {
            Object o;
            // A class name, X and Z are required; if one fails, no object is added and the line
            // counts as damaged.
            ok = l.size() > 1 && field_double(l, "X:", o.x) && field_double(l, "Z:", o.z);
            if (ok) {
                o.class_name = l[1];
                // The other fields are optional and fall back to defaults without counting as
                // damage. An index of -1 makes file_of return an empty name.
                if (!field_int(l, "DATA:", o.data)) o.data = -1;
                if (!field_double(l, "Y:", o.y)) o.y = 0;
                if (!field_double(l, "YAW:", o.yaw)) o.yaw = 0;
                if (!field_int(l, "DIFF:", o.difficulty)) o.difficulty = 0;
                out.objects.push_back(std::move(o));
            }
        } else if (is(k, "SEQ")) {
            in_seq = true;
        }
        if (!ok) ++out.damaged;
    });
    return out;
}

}  // namespace level
