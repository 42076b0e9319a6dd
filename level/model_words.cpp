// The words of a model's line, found and replaced in place so that the rest
// of the line (its spacing, its comment, keys not used here) stays as it is.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "level/model.hpp"
#include "level/words.hpp"

namespace level {

namespace {
// A NUL counts as a separator, so a word never contains one. A line feed does not, because a
// line's text is kept apart from its end.
bool separator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == 0;
}
// Calls word(start, length) for each word of the text before a '#'.
template <class Word>
void for_each_word(const std::string& text, Word word) {
    // The '#' is tested both between words and inside them, so a comment needs no space before it:
    // "X: 1#old" gives the words "X:" and "1".
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (text[i] == '#') break;
        if (separator(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < n && !separator(text[i]) && text[i] != '#') ++i;
        word(start, i - start);
    }
}
}  // namespace

// The spans are offsets into this text and go stale once it changes, so take them again after each
// replacement.
void spans(const std::string& text, std::vector<Span>& out) {
    out.clear();
    for_each_word(text, [&](std::size_t start, std::size_t length) {
        out.push_back({start, length});
    });
}

std::vector<Span> spans(const std::string& text) {
    std::vector<Span> out;
    spans(text, out);
    return out;
}

std::string word_at(const std::string& text, const Span& s) {
    return text.substr(s.at, s.size);
}

long find_key(const std::string& text, const std::vector<Span>& w, const char* key,
              std::size_t from) {
    // Whole words are compared, sizes first: "x:" matches "X:", but "X:1" does not. Only the
    // letters a to z are folded, so the result does not depend on the locale.
    const std::size_t k = std::strlen(key);
    for (std::size_t i = from; i < w.size(); ++i) {
        if (w[i].size != k) continue;
        bool same = true;
        for (std::size_t j = 0; j < k && same; ++j) {
            const unsigned char a = static_cast<unsigned char>(text[w[i].at + j]);
            const unsigned char b = static_cast<unsigned char>(key[j]);
            same = (a >= 'a' && a <= 'z' ? a - 32 : a) == (b >= 'a' && b <= 'z' ? b - 32 : b);
        }
        if (same) return static_cast<long>(i);
    }
    return -1;
}

std::string replace_word(const std::string& text, const std::vector<Span>& w, std::size_t i,
                         const std::string& value) {
    // The spans must come from this same text, and i is not checked here. Everything outside the
    // word is copied unchanged, spacing and comment included.
    return text.substr(0, w[i].at) + value + text.substr(w[i].at + w[i].size);
}

std::string set_field(const std::string& text, const char* key, int nth, const std::string& value) {
    const std::vector<Span> w = spans(text);
    const long k = find_key(text, w, key);
    if (k >= 0 && static_cast<std::size_t>(k) + nth < w.size())
        return replace_word(text, w, static_cast<std::size_t>(k) + nth, value);
    // Missing: added after the last word, ahead of any comment.
    const std::size_t at = w.empty() ? 0 : w.back().at + w.back().size;
    std::string add = " ";
    if (k < 0) add += std::string(key) + " ";
    // Words missing between the key and the nth place are filled with 0 so that the value lands in
    // its place. Setting the 3rd word of "A: 1" to 9 starts i at 2, adds one 0 and gives "A: 1 0
    // 9".
    for (int i = k < 0 ? 1 : static_cast<int>(w.size() - k); i < nth; ++i) add += "0 ";
    add += value;
    return text.substr(0, at) + add + text.substr(at);
}

std::string number_like(double value, const std::string& old) {
    int decimals = 2;
    const std::size_t point = old.find('.');
    // Tested before the point, since the length after the point would count the exponent too:
    // "1.5e3" would seem to have three decimals.
    if (old.find_first_of("eE") != std::string::npos) {
        decimals = 2;
    } else if (point != std::string::npos) {
        // "12.50" has size 5 and its point at 2, so 5 - 2 - 1 = 2 decimals are kept.
        decimals = static_cast<int>(old.size() - point - 1);
        if (decimals > 9) decimals = 9;
    } else if (!old.empty() && value == std::floor(value)) {
        // With old "3", a value of 4 is written "4", while 4.25 keeps the default two decimals. An
        // empty old also gets two.
        decimals = 0;
    }
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, value);
    std::string s = b;
    // No "-0.00": a value that rounds to zero is written as zero.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

namespace {
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> out;
    for (const Span& s : spans(text)) out.push_back(word_at(text, s));
    return out;
}
}  // namespace

namespace {

// The words of the line being read, their room kept from line to line.
std::vector<Span>& scratch() {
    // One buffer per thread, so threads do not disturb each other. Within a thread the next use
    // overwrites it, so no caller may hold its spans across another call that fills it.
    thread_local std::vector<Span> w;
    return w;
}

// For each key, the word after its first word equal to it (without regard
// to case), found in one pass over the line's words; `found` false when the
// key is missing or its first one is the last word, as find_key and the
// word after it give.
template <std::size_t N>
void fields(const std::string& text, const char* const (&keys)[N], std::string_view (&value)[N],
            bool (&found)[N]) {
    std::size_t length[N];
    bool seen[N];
    for (std::size_t k = 0; k < N; ++k)
        length[k] = std::strlen(keys[k]), seen[k] = false, found[k] = false;
    std::size_t want = N;  // the key whose value is the next word
    for_each_word(text, [&](std::size_t start, std::size_t size) {
        const std::string_view word(text.data() + start, size);
        // The value is taken before the word is tested as a key, so one word can be both: in "X:
        // Z: 5" the value of X: is "Z:" and that of Z: is "5". The views point into text and are
        // valid only as long as it is.
        if (want < N) value[want] = word, found[want] = true, want = N;
        for (std::size_t k = 0; k < N; ++k)
            if (!seen[k] && word.size() == length[k] && words::is(word, keys[k])) {
                // Once seen, a key is not matched again, so a repeated key cannot replace the
                // first one's value.
                seen[k] = true, want = k;
                break;
            }
    });
}

}  // namespace

bool parse_vertex(const std::string& text, Vertex& v) {
    static constexpr const char* kKeys[] = {"X:", "Z:"};
    std::string_view value[2];
    bool found[2];
    fields(text, kKeys, value, found);
    // X: is stored before Z: is tried, so a false result can leave v.x already changed.
    return found[0] && words::to_double(value[0], v.x) && found[1] &&
           words::to_double(value[1], v.z);
}

bool parse_wall(const std::string& text, Wall& w, int& walk) {
    static constexpr const char* kKeys[] = {"LEFT:", "RIGHT:", "ADJOIN:", "MIRROR:", "WALK:"};
    std::string_view value[5];
    bool found[5];
    fields(text, kKeys, value, found);
    auto number = [&](int k, int& out) { return found[k] && words::to_int(value[k], out); };
    // Both ends are required; when one fails, adjoin, mirror and walk are left as they were.
    if (!number(0, w.left) || !number(1, w.right)) return false;
    // A missing or unreadable value becomes -1 rather than failing the wall. The reset matters
    // when a line is read again, as the old value would otherwise stay.
    if (!number(2, w.adjoin)) w.adjoin = -1;
    if (!number(3, w.mirror)) w.mirror = -1;
    if (!number(4, walk)) walk = -1;
    return true;
}

bool parse_props(const std::vector<Line>& props, Sector& s) {
    using words::is;
    // After the first bad number, ok stops further numbers from being read, so those fields keep
    // what they held; names are still taken.
    bool ok = true;
    auto& w = scratch();
    for (const Line& line : props) {
        spans(line.text, w);
        if (w.empty()) continue;
        auto word = [&](std::size_t i) {
            return std::string_view(line.text).substr(w[i].at, w[i].size);
        };
        const std::string_view k = word(0);
        if (is(k, "NAME")) {
            s.name = w.size() > 1 ? std::string(word(1)) : "";
        } else if (is(k, "AMBIENT")) {
            ok = ok && w.size() > 1 && words::to_int(word(1), s.ambient);
        } else if (is(k, "LAYER")) {
            // A LAYER or AMBIENT without a value makes the result false, whereas a FLOOR or
            // CEILING line of fewer than three words is passed over.
            ok = ok && w.size() > 1 && words::to_int(word(1), s.layer);
        } else if ((is(k, "FLOOR") || is(k, "CEILING")) && w.size() >= 3) {
            const bool floor = is(k, "FLOOR");
            if (is(word(1), "TEXTURE"))
                ok = ok && words::to_int(word(2), floor ? s.floor_texture : s.ceiling_texture);
            else if (is(word(1), "ALTITUDE"))
                ok = ok && words::to_double(word(2), floor ? s.floor_altitude : s.ceiling_altitude);
        }
    }
    return ok;
}

bool parse_object(const std::string& text, Object& o) {
    const auto l = words_of(text);
    if (l.size() < 2 || !words::field_double(l, "X:", o.x) || !words::field_double(l, "Z:", o.z))
        return false;
    // The class is the second word, whatever the first one is; the size test above makes the
    // access valid.
    o.class_name = l[1];
    // From here on a field that cannot be read gets a default, so that nothing remains from an
    // earlier reading of the object.
    if (!words::field_int(l, "DATA:", o.data)) o.data = -1;
    if (!words::field_double(l, "Y:", o.y)) o.y = 0;
    if (!words::field_double(l, "YAW:", o.yaw)) o.yaw = 0;
    if (!words::field_int(l, "DIFF:", o.difficulty)) o.difficulty = 0;
    return true;
}

void object_logic(const std::vector<Line>& after, Object& o) {
    o.logic.clear();
    // Lines count only between SEQ and SEQEND. Several blocks add to the same list, and a block
    // without SEQEND runs to the last line.
    bool in_seq = false;
    for (const Line& line : after) {
        const auto l = words_of(line.text);
        if (l.empty()) continue;
        if (in_seq) {
            if (words::is(l[0], "SEQEND")) {
                in_seq = false;
                continue;
            }
            std::string s;
            // Words are joined by single spaces, so the logic lines lose their indentation and
            // comments; the text in `after` is untouched.
            for (const auto& w : l) s += (s.empty() ? "" : " ") + w;
            o.logic.push_back(s);
        } else if (words::is(l[0], "SEQ")) {
            in_seq = true;
        }
    }
}

}  // namespace level
