// The manual pages and the README as a reader meets them: every page renders
// without a warning and has every section, and every command shown, pasted
// into bash, keeps the backslashes of its DOS names.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "tests/support/support.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kMan = fs::path(BRELK_SOURCE_DIR) / "docs" / "man";

std::vector<fs::path> pages() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(kMan))
        if (e.path().extension() == ".1") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Where bash would take a backslash as an escape: outside single quotes, and
// inside double quotes before ", $, ` or \. Empty: none.
std::string unsafe_backslash(const std::string& command) {
    char quote = 0;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quote == '\'') {
            if (c == '\'') quote = 0;
        } else if (c == '\\') {
            const char next = i + 1 < command.size() ? command[i + 1] : 0;
            if (!quote || next == '"' || next == '$' || next == '`' || next == '\\')
                return command.substr(0, i + 1);
        } else if (c == '\'' || c == '"') {
            quote = quote == c ? 0 : (quote ? quote : c);
        }
    }
    return {};
}

// A section heading of a rendered page: capitals and blanks only.
bool is_heading(const std::string& line) {
    return line.size() > 1 && std::isupper(static_cast<unsigned char>(line[0])) &&
           std::all_of(line.begin(), line.end(), [](char c) {
               return c == ' ' || std::isupper(static_cast<unsigned char>(c));
           });
}

// The first word of a line, without a leading "./".
std::string first_word(const std::string& line) {
    std::string word = line.substr(0, line.find(' '));
    return word.starts_with("./") ? word.substr(2) : word;
}

TEST(Manual, TheCheckFindsEveryUnquotedBackslash) {
    struct Case {
        const char* command;
        bool safe;
    };
    for (const Case c :
         {Case{"arcbuild 'gobdata\\dark.gom'", true}, Case{"arcbuild gobdata\\dark.gom", false},
          Case{"texlook \"textures\\BRICK.BM\" p.pal", true}, Case{"texlook \"a\\\\b\"", false},
          Case{"x 'a\\b' c\\d", false}, Case{"echo \"it's\" 'a\\b'", true}}) {
        EXPECT_EQ(unsafe_backslash(c.command).empty(), c.safe) << c.command;
    }
}

TEST(Manual, EveryPageRendersWithEverySectionAndSafeExamples) {
    ASSERT_GE(pages().size(), 12u);
    for (const fs::path& page : pages()) {
        SCOPED_TRACE(page.filename().string());
        const auto warnings = test::run({"/usr/bin/groff", "-man", "-ww", "-z", page.string()});
        EXPECT_EQ(warnings.exit_code, 0);
        EXPECT_EQ(warnings.err, "");
        const auto text = test::run({"/usr/bin/groff", "-man", "-Tascii", "-P-cbou", page.string()},
                                    {.env = {{"MANWIDTH", "200"}}});
        ASSERT_EQ(text.exit_code, 0) << text.err;
        std::vector<std::string> sections;
        std::string section;
        std::vector<std::string> examples;
        std::istringstream lines(text.out);
        for (std::string line; std::getline(lines, line);) {
            if (is_heading(line)) {
                section = line;
                sections.push_back(line);
            } else if (section == "EXAMPLES" && line.starts_with("       ") &&
                       line.find_first_not_of(' ') != std::string::npos) {
                examples.push_back(line.substr(line.find_first_not_of(' ')));
            }
        }
        EXPECT_EQ(sections, (std::vector<std::string>{"NAME", "SYNOPSIS", "DESCRIPTION", "SETTINGS",
                                                      "EXIT STATUS", "EXAMPLES", "FILES",
                                                      "ENVIRONMENT", "SEE ALSO"}));
        EXPECT_FALSE(examples.empty());
        for (const std::string& e : examples) EXPECT_EQ(unsafe_backslash(e), "") << e;
        // NAME: the program's name, then " - ", in justified text.
        const std::size_t name = text.out.find("\nNAME\n");
        ASSERT_NE(name, std::string::npos);
        const std::size_t word = text.out.find_first_not_of(' ', name + 6);
        EXPECT_EQ(text.out.substr(word, page.stem().string().size() + 1),
                  page.stem().string() + " ");
        const std::size_t dash =
            text.out.find_first_not_of(' ', word + page.stem().string().size());
        EXPECT_EQ(text.out.substr(dash, 2), "- ");
    }
}

// SEE ALSO of every page names every other program of the suite, so a
// reader of any page finds the rest.
TEST(Manual, EveryPageSeesAlsoEveryOtherProgram) {
    for (const fs::path& page : pages()) {
        SCOPED_TRACE(page.filename().string());
        const std::string source = test::read_file(page);
        const std::size_t at = source.find(".SH SEE ALSO\n");
        ASSERT_NE(at, std::string::npos);
        const std::size_t end = source.find("\n.SH ", at + 1);
        const std::string see_also = source.substr(at, end == std::string::npos ? end : end - at);
        for (const fs::path& other : pages()) {
            if (other == page) continue;
            EXPECT_NE(see_also.find("\\fB" + other.stem().string() + "\\fR(1)"), std::string::npos)
                << other.stem();
        }
    }
}

TEST(Manual, ReadmeLinksEveryPageAndItsCommandsAreSafeInBash) {
    const std::string readme = test::read_file(fs::path(BRELK_SOURCE_DIR) / "README.md");
    for (const fs::path& page : pages())
        EXPECT_NE(readme.find("](docs/man/" + page.filename().string() + ")"), std::string::npos)
            << page.filename();
    // The commands for bash: code spans that start with a program of the
    // suite or ./run, and lines of code blocks that start with one of them,
    // cd, sudo or a setting of the environment. (Other spans show commands
    // of the suite's own DOS interpreter.)
    std::vector<std::string> commands;
    std::set<std::string> programs = {"run"};
    for (const fs::path& page : pages()) programs.insert(page.stem().string());
    auto is_command = [&](const std::string& text) { return programs.contains(first_word(text)); };
    auto is_block_command = [&](const std::string& text) {
        const std::string word = first_word(text);
        return is_command(text) || word == "cd" || word == "sudo" ||
               (word.starts_with("BRELK_") && word.find('=') != std::string::npos);
    };
    bool block = false;
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("```")) {
            block = !block;
            continue;
        }
        if (block) {
            if (is_block_command(line)) commands.push_back(line);
            continue;
        }
        for (std::size_t at = line.find('`'); at != std::string::npos;) {
            const std::size_t end = line.find('`', at + 1);
            if (end == std::string::npos) break;
            const std::string span = line.substr(at + 1, end - at - 1);
            if (is_command(span)) commands.push_back(span);
            at = line.find('`', end + 1);
        }
    }
    std::size_t with_dos_names = 0;
    for (const std::string& c : commands) {
        if (c.find('\\') != std::string::npos) ++with_dos_names;
        EXPECT_EQ(unsafe_backslash(c), "") << c;
    }
    EXPECT_GE(with_dos_names, 3u);
}

}  // namespace
