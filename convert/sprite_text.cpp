// Reading and writing sprite.txt.
#include "convert/sprite_text.hpp"

#include <charconv>
#include <cstdio>

#include "convert/files.hpp"
#include "picture/picture.hpp"

namespace convert {

namespace {

// Turns the text of a sprite.txt into a SpriteText and back. read_sprite_text goes through the
// text once: words_of drops a line's comment and splits the rest, number reads the ints, and the
// first word decides what the line adds. Nesting comes from the order of lines alone, as a VIEW
// joins the last action and a FRAME the last view of that action. The first wrong line ends the
// reading with a message, and out then holds whatever was read before it. write_sprite_text prints
// the same fields in the same order.
std::vector<std::string_view> words_of(std::string_view line) {
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool number(std::string_view word, int& value, bool hex_allowed = false) {
    int base = 10;
    if (hex_allowed && (word.starts_with("0x") || word.starts_with("0X"))) {
        word.remove_prefix(2);
        base = 16;
        // Read as unsigned so that all 32 bits can be given: 0xFFFFFFFF becomes -1, which
        // write_sprite_text prints as 0xFFFFFFFF again.
        unsigned u = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), u, base);
        // The parse must reach the end of the word, or "0x12zz" would pass as 0x12. A value of
        // more than 32 bits is reported through ec.
        if (ec != std::errc() || end != word.data() + word.size() || word.empty()) return false;
        value = static_cast<int>(u);
        return true;
    }
    return parse_int(word, value);
}

}  // namespace

bool is_picture_name(std::string_view name) {
    // Refusing a leading dot rules out "..", and also a bare ".png". With no separator among the
    // characters allowed below, a name stays within the directory. The 64 characters include the
    // extension.
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.'))
            return false;
    return has_extension(name, ".png") || has_extension(name, ".bmp");
}

std::string read_sprite_text(std::span<const std::uint8_t> bytes, SpriteText& out) {
    out = SpriteText{};
    if (bytes.size() > kMaxSpriteText) return "is larger than the 1048576 bytes of a sprite.txt";
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bool header = false;
    std::size_t line_number = 0;
    // Takes line_number by reference, so a message names the line being read at the time of the
    // call.
    auto wrong = [&](const char* what) {
        return picture::reason("line %lld: ", static_cast<long long>(line_number)) + what;
    };
    while (!text.empty()) {
        ++line_number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The line leaves text before it is examined, so each continue below moves on to the next
        // one. Without an LF the whole rest goes, because npos + 1 would wrap to 0.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos) return wrong("holds a NUL byte");
        const std::vector<std::string_view> w = words_of(line);
        // Blank and comment lines are already counted here, which keeps the numbers in messages
        // equal to those an editor shows.
        if (w.empty()) continue;
        if (!header) {
            if (w[0] != "WAX") return wrong("the first line must be WAX");
            // The word count is tested first because it guards w[1] to w[4]; the other lines are
            // checked in the same way.
            if (w.size() != 5 || !number(w[1], out.header.version, true) ||
                !number(w[2], out.header.xscale) || !number(w[3], out.header.yscale) ||
                !number(w[4], out.header.xtra_light))
                return wrong("WAX takes a version, two scales and a light");
            // From here on a second WAX line matches none of the branches below and is refused by
            // the last one.
            header = true;
            continue;
        }
        if (w[0] == "ACTION") {
            ActionLines a;
            int index = 0;
            if (w.size() != 5 || !number(w[1], index) || !number(w[2], a.world_width) ||
                !number(w[3], a.world_height) || !number(w[4], a.frame_rate))
                return wrong("ACTION takes its number, a width, a height and a frame rate");
            // The number is not stored, only compared: after two actions nothing but ACTION 2
            // passes, so a lost or repeated action is noticed.
            if (index != static_cast<int>(out.actions.size()))
                return wrong("actions are numbered 0, 1, ... in order");
            if (out.actions.size() == sprite::kMaxActions) return wrong("more than 32 actions");
            if (!out.actions.empty() && out.actions.back().views.empty())
                return wrong("the action before has no view");
            out.actions.push_back(std::move(a));
        } else if (w[0] == "VIEW") {
            if (out.actions.empty()) return wrong("a VIEW before any ACTION");
            // This reference stays valid because the branch adds a view but no action; growing
            // out.actions could move its elements.
            ActionLines& a = out.actions.back();
            int index = 0;
            if ((w.size() != 2 && w.size() != 4 && w.size() != 5) || !number(w[1], index))
                return wrong("VIEW takes its number, then SAME and a view or an action and a view");
            if (index != static_cast<int>(a.views.size()))
                return wrong("views are numbered 0, 1, ... in order");
            if (a.views.size() == sprite::kMaxViews) return wrong("more than 32 views");
            if (!a.views.empty() && a.views.back().frames.empty() && a.views.back().same_view < 0)
                return wrong("the view before has no frame");
            ViewLines v;
            if (w.size() > 2) {
                const int current = static_cast<int>(out.actions.size()) - 1;
                // The short form keeps this default: "VIEW 3 SAME 1" means view 1 of the current
                // action. In "VIEW 3 SAME 0 1" the fourth word replaces it with action 0. The view
                // is the last word in both.
                v.same_action = current;
                if (w[2] != "SAME" || !number(w[w.size() - 1], v.same_view) ||
                    (w.size() == 5 && !number(w[3], v.same_action)))
                    return wrong(
                        "VIEW takes its number, then SAME and a view or an action and a view");
                // The bounds on same_action come first, as they guard the index into out.actions.
                // The view being read is not yet in a.views, so it cannot name itself, and since
                // SAME only points backwards, a chain of them cannot form a loop.
                const bool before =
                    v.same_action >= 0 && v.same_action <= current && v.same_view >= 0 &&
                    v.same_view < static_cast<int>(out.actions[v.same_action].views.size()) &&
                    (v.same_action < current || v.same_view < index);
                if (!before) return wrong("SAME names no view given before");
            }
            a.views.push_back(std::move(v));
        } else if (w[0] == "FRAME") {
            if (out.actions.empty() || out.actions.back().views.empty())
                return wrong("a FRAME before any VIEW");
            ViewLines& v = out.actions.back().views.back();
            // same_view stays -1 for a view described by frames, so its sign tells the two kinds
            // apart.
            if (v.same_view >= 0) return wrong("a view that is SAME has no frames of its own");
            if (v.frames.size() == sprite::kMaxFrames) return wrong("more than 32 frames");
            FrameLine f;
            int flip = 0;
            if (w.size() != 5 || !number(w[2], f.insert_x) || !number(w[3], f.insert_y) ||
                !number(w[4], flip) || (flip != 0 && flip != 1))
                return wrong("FRAME takes a picture, an insertion point and a flip of 0 or 1");
            if (!is_picture_name(w[1]))
                return wrong(
                    "a picture's name is 1 to 64 letters, digits, -, _ or ., ending in "
                    ".png or .bmp");
            // The words are views into the caller's bytes, so the name is copied to outlive them.
            f.picture = std::string(w[1]);
            f.flip = flip == 1;
            v.frames.push_back(std::move(f));
        } else {
            return wrong("is none of ACTION, VIEW and FRAME");
        }
    }
    ++line_number;
    if (!header) return wrong("no WAX line");
    if (out.actions.empty()) return wrong("no ACTION");
    const ActionLines& last = out.actions.back();
    if (last.views.empty()) return wrong("the last action has no view");
    if (last.views.back().frames.empty() && last.views.back().same_view < 0)
        return wrong("the last view has no frame");
    return {};
}

std::string write_sprite_text(const SpriteText& text) {
    // Room for the longest piece: the opening block reaches 145 characters with three ints of 11
    // characters each. A FRAME line stays near 100 as long as the picture's name keeps to the 64
    // characters of is_picture_name; snprintf would cut a longer line and lose its LF.
    char line[160];
    std::snprintf(line, sizeof line,
                  "# A WAX sprite as waxout writes it; waxin builds it back.\n"
                  "# WAX version x-scale y-scale light\n"
                  "WAX 0x%08X %d %d %d\n",
                  static_cast<unsigned>(text.header.version), text.header.xscale,
                  text.header.yscale, text.header.xtra_light);
    std::string out = line;
    for (std::size_t a = 0; a < text.actions.size(); ++a) {
        const ActionLines& action = text.actions[a];
        std::snprintf(
            line, sizeof line,
            "\n# ACTION number world-width world-height frame-rate\nACTION %zu %d %d %d\n", a,
            action.world_width, action.world_height, action.frame_rate);
        out += line;
        for (std::size_t v = 0; v < action.views.size(); ++v) {
            const ViewLines& view = action.views[v];
            // Frames held by such a view are not printed, since the reader refuses a FRAME below a
            // SAME.
            if (view.same_view >= 0) {
                // Both forms read back alike, because the reader fills in the current action when
                // only a view is given.
                if (view.same_action == static_cast<int>(a))
                    std::snprintf(line, sizeof line, "  VIEW %zu SAME %d\n", v, view.same_view);
                else
                    std::snprintf(line, sizeof line, "  VIEW %zu SAME %d %d\n", v, view.same_action,
                                  view.same_view);
                out += line;
                continue;
            }
            std::snprintf(line, sizeof line, "  VIEW %zu\n", v);
            out += line;
            for (const FrameLine& f : view.frames) {
                std::snprintf(line, sizeof line, "    FRAME %s %d %d %d\n", f.picture.c_str(),
                              f.insert_x, f.insert_y, f.flip ? 1 : 0);
                out += line;
            }
        }
    }
    return out;
}

}  // namespace convert
