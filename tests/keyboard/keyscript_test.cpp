/*
 * Checks the key script reader by comparing the keys it hands out with the ones a script should
 * give. A helper calls next_script_key over and over, cutting the consumed bytes off the front
 * each time, until the end is reported. The table test goes through that helper, while the last
 * test looks at single steps and at what they leave behind.
 */
#include "platform/keyboard/keyscript.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using keyboard::next_script_key;
using keyboard::ScriptStep;

// The keys of a whole script, as (ch, ext) pairs; -1, -1 for a bad word.
std::vector<std::pair<int, int>> keys_of(std::string_view script) {
    std::vector<std::pair<int, int>> out;
    for (;;) {
        ScriptStep step = next_script_key(script);
        if (step.kind == ScriptStep::END) return out;
        // A step that consumed nothing would hand the same text to the next call.
        EXPECT_GT(step.consumed, 0u);
        out.push_back(step.kind == ScriptStep::KEY ? std::pair{step.key.ch, step.key.ext}
                                                   : std::pair{-1, -1});
        script.remove_prefix(step.consumed);
    }
}

TEST(KeyScript, WordsCharactersAndBracedNames) {
    using P = std::pair<int, int>;
    struct Case {
        const char* script;
        std::vector<P> keys;
    };
    // "{}" gives its two characters, "{}}" names the closing brace, and "{x" without an end is
    // typed as it stands. A character key has ext 0 and an extended key has ch 0: {Ctrl+Y} is ch
    // 25, {Alt+x} is ext 45.
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"g x", {P{'g', 0}, P{'x', 0}}},
        {"gx", {P{'g', 0}, P{'x', 0}}},
        {"{Enter}", {P{13, 0}}},
        {"{enter} {ESC}", {P{13, 0}, P{27, 0}}},
        {"a{Down}b", {P{'a', 0}, P{0, 80}, P{'b', 0}}},
        {"{", {P{'{', 0}}},
        {"{}", {P{'{', 0}, P{'}', 0}}},
        {"{x", {P{'{', 0}, P{'x', 0}}},
        {"{}}", {P{'}', 0}}},
        {"{Space}", {P{' ', 0}}},
        {"{Alt+x} {ALT+X}", {P{0, 45}, P{0, 45}}},
        {"{Ctrl+Y}", {P{25, 0}}},
        {"{Shift+a}", {P{'A', 0}}},
        {"{Ctrl+2}", {P{0, 3}}},
        {"{Ext:200} {Char:255}", {P{0, 200}, P{255, 0}}},
        {"\xc3\xa9", {P{130, 0}}},
        {"{Nope} a", {P{-1, -1}, P{'a', 0}}},
        {"{Ext:256} {Char:0} {Ctrl+1} {Alt+Keypad5} {Ctrl+Alt+X}",
         {P{-1, -1}, P{-1, -1}, P{-1, -1}, P{-1, -1}, P{-1, -1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_of(c.script), c.keys) << c.script;
}

TEST(KeyScript, TakingAKeyLeavesTheRestOfItsWord) {
    ScriptStep step = next_script_key("  abc {Up}");
    EXPECT_EQ(step.kind, ScriptStep::KEY);
    EXPECT_EQ(step.key.ch, 'a');
    EXPECT_EQ(step.consumed, 3u);  // the blanks and "a": "bc {Up}" stays
    step = next_script_key("{Bad}x");
    EXPECT_EQ(step.kind, ScriptStep::BAD);
    EXPECT_EQ(step.word, "{Bad}");
    EXPECT_EQ(step.consumed, 5u);
}

}  // namespace
