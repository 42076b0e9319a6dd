// The Special Text Files menu through the built brelk.
#include <gtest/gtest.h>

#include "tests/brelk_menus/fixture.hpp"

namespace menus_test {
namespace {

// Plays one key script under the default settings and again with EDIT_ALLOWED=0, and expects the
// same two files to go to the editor the first time and to the pager the second. Each run is
// judged from three sides: the command log shows the names as BRELK wrote them, the records show
// what the started programs received, and a screenshot shows the menu itself.
TEST(TextFilesMenu, OpensTheLevelListAndTheMessagesInTheEditorOrThePager) {
    struct Case {
        const char* ini;
        const char* program;
    };
    const Case cases[] = {{"", "editor"}, {"[BRELK-SECURITY]\r\nEDIT_ALLOWED=0\r\n", "pager"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Brelk b;
        b.write_ini(c.ini);
        // A file not extracted yet is handed over all the same.
        fs::remove(b.brelk() / "dark" / "TEXT.MSG");
        test::RunResult r = b.run("t j T {Esc} {Esc}");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::string> opened;
        for (const auto& l : b.commands())
            if (l.rfind("editor ", 0) == 0 || l.rfind("pager ", 0) == 0) opened.push_back(l);
        const std::string p = c.program;
        EXPECT_EQ(opened, (std::vector<std::string>{p + " dark\\jedi.lvl", p + " dark\\text.msg"}));
        std::vector<Record> records = b.records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].name, p);
        ASSERT_EQ(records[0].args.size(), 1u);
        EXPECT_EQ(records[0].path(0), (b.brelk() / "dark" / "JEDI.LVL").string());
        EXPECT_EQ(records[1].name, p);

        // Shots are numbered by the key they precede, from 0: t is key 0, so shot 1 has the menu
        // open with j still to come.
        std::optional<test::Image> menu = b.shot_before(1);
        ASSERT_TRUE(menu);
        EXPECT_TRUE(shows_text(*menu, OUT_X, OUT_Y + 8, "      BRELK Text MENU", MENU_FORE));
        EXPECT_TRUE(shows_text(*menu, OUT_X, OUT_Y + 50, " [J].  Edit JEDI.LVL", MENU_FORE));
        EXPECT_TRUE(shows_text(*menu, OUT_X, OUT_Y + 65, " [T].  Edit TEXT.MSG", MENU_FORE));
    }
}

}  // namespace
}  // namespace menus_test
