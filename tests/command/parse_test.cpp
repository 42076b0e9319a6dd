// The parser alone: words, redirections and pipe parts, nothing run.
#include <gtest/gtest.h>

#include "platform/dos/command_parse.hpp"

namespace {

using dos::cmd::parse_line;
using Words = std::vector<std::string>;

// Feeds lines to the parser and compares the words, redirections and append flag of every pipe
// part; no command is started. A line with a mistake gives an error and no parts at all, so its
// first half cannot run alone. An empty or blank line has no parts either, but is no error.
struct Part {
    Words words;
    std::string input, output;  // "" = none
    bool append = false;
};

struct Case {
    std::string line;
    std::vector<Part> parts;
};

// Blanks and tabs separate words, and <, > and | do so even without blanks around them. Characters
// special to a Unix shell, such as ; and & and quotes, stay in the words as plain text. A
// redirection may come before the command.
TEST(Parse, WordsRedirectionsAndPipes) {
    const Case cases[] = {
        {"dir /B textures\\*.bm  | sort > temp\\bms.$$$",
         {{{"dir", "/B", "textures\\*.bm"}}, {{"sort"}, "", "temp\\bms.$$$"}}},
        {"arclist c:\\dark\\dark.gob /r > gobdata\\dark.goM",
         {{{"arclist", "c:\\dark\\dark.gob", "/r"}, "", "gobdata\\dark.goM"}}},
        {"sort<in.txt>out.txt", {{{"sort"}, "in.txt", "out.txt"}}},
        {"echo a>>log.txt", {{{"echo", "a"}, "", "log.txt", true}}},
        {"> first.txt echo a >> second.txt", {{{"echo", "a"}, "", "second.txt", true}}},
        {"\ttype\ta.txt\t|\tsort /R|more", {{{"type", "a.txt"}}, {{"sort", "/R"}}, {{"more"}}}},
        {"echo a; touch x && b & c", {{{"echo", "a;", "touch", "x", "&&", "b", "&", "c"}}}},
        {"echo \"a b\" 'c d'", {{{"echo", "\"a", "b\"", "'c", "d'"}}}},
        {"gobx$$$.bat > NUL", {{{"gobx$$$.bat"}, "", "NUL"}}},
        {"", {}},
        {"   \t ", {}},
    };
    for (const Case& c : cases) {
        auto p = parse_line(c.line);
        EXPECT_EQ(p.error, "") << c.line;
        // Must stop the test here, since the loop below indexes the parser's parts by the expected
        // count.
        ASSERT_EQ(p.parts.size(), c.parts.size()) << c.line;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            const auto& got = p.parts[i];
            EXPECT_EQ(got.words, c.parts[i].words) << c.line;
            EXPECT_EQ(got.input.value_or(""), c.parts[i].input) << c.line;
            EXPECT_EQ(got.output.value_or(""), c.parts[i].output) << c.line;
            EXPECT_EQ(got.append, c.parts[i].append) << c.line;
        }
    }
}

// A redirection is cut out with its file name wherever it stands, and the blanks around it stay:
// "echo>f.txt hi" leaves " hi".
TEST(Parse, TailKeepsTheTextAfterTheNameAsWritten) {
    EXPECT_EQ(parse_line("echo  two  blanks > f.txt").parts[0].tail, "  two  blanks ");
    EXPECT_EQ(parse_line("cd /home/me/my brelk").parts[0].tail, " /home/me/my brelk");
    EXPECT_EQ(parse_line("echo>f.txt hi").parts[0].tail, " hi");
    EXPECT_EQ(parse_line("echo").parts[0].tail, "");
}

// Either a redirection lacks its file name or a pipe part has no word; "dir | > x" fails because a
// redirection alone is no command.
TEST(Parse, BrokenLinesRunNothing) {
    for (const char* line : {"echo a >", "echo a > ", "sort <", "| sort", "dir || sort", "dir |",
                             "echo a >> | sort", "dir | > x"}) {
        auto p = parse_line(line);
        EXPECT_EQ(p.error, "Syntax error") << line;
        EXPECT_TRUE(p.parts.empty()) << line;
    }
}

}  // namespace
