// The key script's syntax: one key at a time read from BRELK_KEYS text.
#include "platform/keyboard/keyscript.hpp"

#include <cctype>
#include <charconv>

#include "platform/conio/cp437.hpp"
#include "platform/dos/names.hpp"

namespace keyboard {

bool is_script_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

namespace {

bool is_blank(char c) {
    return is_script_blank(c);
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && dos::iequal(s.substr(0, prefix.size()), prefix);
}

// The whole text must be the number: "12x" stops from_chars before the end and is refused, and
// "-1" parses but falls below low. value may already have been written when this gives false.
bool number(std::string_view s, int low, int high, int& value) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && value >= low && value <= high;
}

// One character of a word: a UTF-8 character with a PC code, else one byte.
std::size_t char_at(std::string_view s, Key& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    char32_t ch;
    int len = cp437::utf8_decode(p, s.size(), ch);
    out = {};
    // é arrives as two bytes, becomes code 130 and uses up both. A longer character with no PC
    // code falls through to its first byte alone, so its remaining bytes are read as further keys
    // by later calls.
    if (len > 1) {
        int code = cp437::from_unicode(ch);
        if (code > 0) {
            out.ch = code;
            return static_cast<std::size_t>(len);
        }
    }
    out.ch = p[0];
    return 1;
}

}  // namespace

// At most one modifier is taken off the front; whatever follows it must itself be a single
// character or a key name.
bool script_key_name(std::string_view name, Key& out) {
    Mod mod = Mod::None;
    if (starts_with_nocase(name, "Alt+")) {
        mod = Mod::Alt;
        name.remove_prefix(4);
    } else if (starts_with_nocase(name, "Ctrl+")) {
        mod = Mod::Ctrl;
        name.remove_prefix(5);
    } else if (starts_with_nocase(name, "Shift+")) {
        mod = Mod::Shift;
        name.remove_prefix(6);
    }
    // Ext: and Char: give finished codes, so they are tried only without a modifier. A number out
    // of range, as in Char:0, falls through to the name lookup below.
    if (mod == Mod::None) {
        int value;
        if (starts_with_nocase(name, "Ext:") && number(name.substr(4), 0, 255, value)) {
            out = {0, value, 0};
            return true;
        }
        if (starts_with_nocase(name, "Char:") && number(name.substr(5), 1, 255, value)) {
            out = {value, 0, 0};
            return true;
        }
    }
    if (name.size() == 1) return char_key(static_cast<unsigned char>(name[0]), mod, out);
    return named_key(name, mod, out);
}

ScriptStep next_script_key(std::string_view script) {
    ScriptStep step;
    std::size_t i = 0;
    while (i < script.size() && is_blank(script[i])) ++i;
    if (i == script.size()) {
        step.consumed = i;
        return step;
    }
    std::size_t end = i;
    while (end < script.size() && !is_blank(script[end])) ++end;
    std::string_view word = script.substr(i, end - i);
    // A braced name: "{" ... "}" with something between, within the word.
    if (word.size() > 2 && word[0] == '{') {
        // The search starts at 2 so that the name has at least one character: in "{}}" the close
        // is at 2 and the name is "}".
        std::size_t close = word.find('}', 2);
        if (close != std::string_view::npos) {
            // Only the braced part is used up, not the word: for " {Up}x" i is 1 and close is 3,
            // so consumed is 5 and the next call starts at x.
            step.consumed = i + close + 1;
            if (script_key_name(word.substr(1, close - 1), step.key)) {
                step.kind = ScriptStep::KEY;
            } else {
                // consumed is already set, so a caller can report the word and carry on after it.
                // word points into script and lasts no longer than that text.
                step.kind = ScriptStep::BAD;
                step.word = word.substr(0, close + 1);
            }
            return step;
        }
    }
    // "{}" and a brace not closed before the next blank also end here, typed character by
    // character. word is never empty, since script[i] is not a blank.
    step.kind = ScriptStep::KEY;
    step.consumed = i + char_at(word, step.key);
    return step;
}

}  // namespace keyboard
