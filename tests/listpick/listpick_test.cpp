// The list picker driven by key scripts through a probe program: the chosen
// index and text, and the box, the title and the page on its screenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/support.hpp"

namespace {

// The probe's colours, and the 318 x 198 box on 640 x 480.
constexpr int kFore = 15, kBack = 1, kBorder = 4, kHilite = 14;
// The frame covers columns 160 to 478 and rows 140 to 338, which centres it: 160 columns are free
// on the left and 161 on the right, 140 rows above and 141 below.
constexpr int kX0 = 160, kY0 = 140;
// The rows of a page and the characters shown of an item. The expected indexes below follow from
// the 18: the last page of 40 items starts at 40 - 18 = 22.
constexpr int kRows = 18, kWidth = 38;

// The picker's screen is saved at each key wait, so shots[n] shows it after n keys and the last
// shot is the one before the final key.
struct Pick {
    test::RunResult run;
    std::vector<test::Image> shots;
};

// Lines item00, item01, ... one a line.
std::string numbered(int n) {
    // Each line is 7 characters long with its newline as long as n is at most 100, and the tests
    // rely on it: item r is substr(7 * r, 6). A three-digit number would break that.
    std::string s;
    // Room for "item", the ten digits of the largest int, the newline and the terminator.
    char line[16];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "item%02d\n", i);
        s += line;
    }
    return s;
}

// extra: the probe's W H [SIZE] words.
Pick pick(const std::string* list, const std::string& keys, const std::string& title = "Pick",
          const std::vector<std::string>& extra = {}) {
    test::TempDir dir;
    // A null list leaves the file unwritten, which is how the missing file case is made.
    if (list) test::write_file(dir / "list.$$$", *list);
    std::vector<std::string> argv = {test::program("listpick_probe").string(),
                                     (dir / "list.$$$").string(), title};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Pick p;
    p.run = test::run(argv, {.env = {{"BRELK_KEYS", keys},
                                     {"BRELK_KEYS_FILE", std::nullopt},
                                     {"BRELK_SCREENSHOTS", (dir / "shots").string()}}});
    // The images are loaded here, so callers need nothing from the directory, which is local to
    // this function. A picture that can't be read is left out and would shift the later ones,
    // hence the checks on shots.size() before indexing.
    for (const auto& path : test::screenshots(dir / "shots"))
        if (auto image = test::read_png(path)) p.shots.push_back(*image);
    return p;
}

// Only text in the given colour is read. The highlighted row therefore comes back empty in kFore,
// and the other rows come back empty in kHilite.
std::string row_text(const test::Image& image, int r, int colour) {
    return test::text_at(image, kX0 + 4, kY0 + 28 + 9 * r, kWidth, colour);
}

// The highlighted row of a screenshot, or -1.
int highlighted(const test::Image& image) {
    for (int r = 0; r < kRows; ++r)
        if (!row_text(image, r, kHilite).empty()) return r;
    return -1;
}

// out is the probe's whole output: the returned index, then the chosen text in brackets.
struct Case {
    const char* name;
    int items;
    std::string keys;
    std::string out;
};

TEST(Listpick, MovesAndChoices) {
    std::string twenty_downs;
    for (int i = 0; i < 20; ++i) twenty_downs += "{Down} ";
    // The index is the page's first item plus the highlighted row, and the paging keys change only
    // the first part. With 100 items, two PgDn and five Down give 36 + 5 = 41, and Home leaves 0 +
    // 5. End gives 82 + 2 = 84. Esc returns -1 and empties the text, which the probe had set to
    // "unchanged".
    const Case cases[] = {
        {"enter on a fresh list", 40, "{Enter}", "0 [item00]\n"},
        {"esc", 40, "{Down} {Esc}", "-1 []\n"},
        {"down scrolls the page at the last row", 40, twenty_downs + "{Enter}", "20 [item20]\n"},
        {"home keeps the highlighted row", 100,
         "{PgDn} {PgDn} {Down} {Down} {Down} {Down} {Down} {Home} {Enter}", "5 [item05]\n"},
        {"end keeps the highlighted row", 100, "{Down} {Down} {End} {Enter}", "84 [item84]\n"},
        {"pgdn stops at the last page", 40, "{PgDn} {PgDn} {PgDn} {Enter}", "22 [item22]\n"},
        {"pgup stops at the first page", 40, "{PgDn} {Down} {PgUp} {PgUp} {Enter}", "1 [item01]\n"},
        {"up at the top of the list", 40, "{Up} {Up} {Enter}", "0 [item00]\n"},
        {"up at the first row scrolls back", 40, "{PgDn} {Up} {Enter}", "17 [item17]\n"},
        {"down stops on the last item", 3, "{Down} {Down} {Down} {Down} {Enter}", "2 [item02]\n"},
        {"end and pgdn with few items", 3, "{Down} {End} {PgDn} {Enter}", "1 [item01]\n"},
        {"other keys are ignored", 40, "{Down} {Left} {Right} x {F1} {Ins} {Enter}",
         "1 [item01]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string list = numbered(c.items);
        Pick p = pick(&list, c.keys);
        EXPECT_EQ(p.run.exit_code, 0) << p.run.err;
        EXPECT_EQ(p.run.out, c.out);
    }
}

TEST(Listpick, EmptyListsReturnAtOnce) {
    const std::string empty, blanks = "\n\n  \n\n", crlf_blanks = "\r\n\r\n";
    struct {
        const char* name;
        const std::string* list;
        std::string out;
    } cases[] = {
        {"empty file", &empty, "-1 []\n"},
        {"blank lines only", &blanks, ""},
        {"CR LF blank lines only", &crlf_blanks, "-1 []\n"},
        {"missing file", nullptr, "-1 []\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pick p = pick(c.list, "{Enter}");
        EXPECT_EQ(p.run.exit_code, 0) << p.run.err;
        // The empty string marks the one case that does show a list, so here the {Enter} in the
        // script is really used.
        if (c.out.empty()) {
            // "  " is a line of two blanks, which is an item.
            EXPECT_EQ(p.run.out, "0 [  ]\n");
        } else {
            EXPECT_EQ(p.run.out, c.out);
            EXPECT_TRUE(p.shots.empty()) << "no key was waited for";
        }
    }
}

TEST(Listpick, BoxTitleAndFirstPage) {
    std::string list = numbered(40);
    Pick p = pick(&list, "{Enter}", "Please pick a .gom");
    ASSERT_EQ(p.shots.size(), 1u);
    const auto& shot = p.shots[0];
    // The frame, the separator line and the filled inside.
    for (int x : {kX0, kX0 + 159, kX0 + 318}) {
        EXPECT_EQ(shot.at(x, kY0), kBorder) << x;
        EXPECT_EQ(shot.at(x, kY0 + 198), kBorder) << x;
        EXPECT_EQ(shot.at(x, kY0 + 20), kBorder) << x;
    }
    for (int y : {kY0, kY0 + 100, kY0 + 198}) {
        EXPECT_EQ(shot.at(kX0, y), kBorder) << y;
        EXPECT_EQ(shot.at(kX0 + 318, y), kBorder) << y;
    }
    EXPECT_EQ(shot.at(kX0 + 1, kY0 + 1), kBack);
    EXPECT_EQ(shot.at(kX0 + 317, kY0 + 197), kBack);
    // One pixel outside the frame on either side, still the colour of the empty screen: the box
    // must not spill over.
    EXPECT_EQ(shot.at(kX0 - 1, kY0), 0);
    EXPECT_EQ(shot.at(kX0 + 319, kY0 + 198), 0);
    // The title after 9 blanks.
    EXPECT_EQ(test::text_at(shot, kX0 + 4, kY0 + 8, kWidth, kFore), "         Please pick a .gom");
    // 18 rows, the first highlighted.
    EXPECT_EQ(row_text(shot, 0, kHilite), "item00");
    for (int r = 1; r < kRows; ++r)
        EXPECT_EQ(row_text(shot, r, kFore), numbered(40).substr(7 * r, 6));
    EXPECT_EQ(highlighted(shot), 0);
}

TEST(Listpick, HomeKeepsTheHighlightedRowOnTheScreen) {
    std::string list = numbered(100);
    Pick p = pick(&list, "{PgDn} {PgDn} {Down} {Down} {Down} {Down} {Down} {Home} {Enter}");
    // Nine keys, Enter included, make nine waits. Shot 7 follows the fifth Down and shot 8 follows
    // Home.
    ASSERT_EQ(p.shots.size(), 9u);
    const auto& page3 = p.shots[7];
    EXPECT_EQ(row_text(page3, 0, kFore), "item36");
    EXPECT_EQ(row_text(page3, 5, kHilite), "item41");
    const auto& home = p.shots[8];
    EXPECT_EQ(row_text(home, 0, kFore), "item00");
    EXPECT_EQ(row_text(home, 5, kHilite), "item05");
    EXPECT_EQ(highlighted(home), 5);
    // The old page was erased: items 36 and up would garble the rows above.
    for (int r = 0; r < kRows; ++r)
        if (r != 5) {
            EXPECT_EQ(row_text(home, r, kFore), numbered(100).substr(7 * r, 6)) << r;
        }
}

TEST(Listpick, DownOnTheLastRowScrollsThePageUnderTheHighlight) {
    std::string list = numbered(40), keys;
    for (int i = 0; i < 20; ++i) keys += "{Down} ";
    Pick p = pick(&list, keys + "{Enter}");
    ASSERT_EQ(p.shots.size(), 21u);
    // The 17th Down reaches the last row; the next ones move the page.
    EXPECT_EQ(highlighted(p.shots[17]), kRows - 1);
    EXPECT_EQ(row_text(p.shots[17], 0, kFore), "item00");
    EXPECT_EQ(highlighted(p.shots[20]), kRows - 1);
    // Three Downs remain after the last row is reached, so the page starts at item 3 and its last
    // row shows 3 + 17 = 20.
    EXPECT_EQ(row_text(p.shots[20], 0, kFore), "item03");
    EXPECT_EQ(row_text(p.shots[20], kRows - 1, kHilite), "item20");
    EXPECT_EQ(p.run.out, "20 [item20]\n");
}

// The size includes the terminator: 9 just holds the eight letters, 8 loses the "h", and 1 leaves
// an empty string. With 0 nothing may be written, so the probe's own "unchanged" is still there,
// while the index is returned as usual.
TEST(Listpick, TheChosenTextIsCutToTheBufferItIsTold) {
    std::string list = "abcdefgh\n";
    const struct {
        const char* size;
        std::string out;
    } cases[] = {{"300", "0 [abcdefgh]\n"},
                 {"9", "0 [abcdefgh]\n"},
                 {"8", "0 [abcdefg]\n"},
                 {"1", "0 []\n"},
                 {"0", "0 [unchanged]\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The probe takes its words by position, so W and H must come before the size. These are
        // its defaults and give the same box.
        Pick p = pick(&list, "{Enter}", "Pick", {"318", "198", c.size});
        EXPECT_EQ(p.run.exit_code, 0) << p.run.err;
        EXPECT_EQ(p.run.out, c.out);
    }
}

TEST(Listpick, NoMemoryForTheItemsEndsTheProgramWithExitCodeOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs the address space it reserved";
#else
    // A million lines: an item block of 39 x 1000000 bytes, and more than the
    // 8 MiB the picker is left.
    test::TempDir dir;
    // Blank lines never become items, yet the block is sized for all of them: 38 characters and a
    // terminator for each line, 39000000 bytes in the message.
    test::write_file(dir / "list.$$$", std::string(1000000, '\n'));
    auto r =
        test::run({test::program("listpick_probe").string(), (dir / "list.$$$").string(), "Pick"},
                  {.env = {{"BRELK_KEYS", "{Enter}"},
                           {"BRELK_KEYS_FILE", std::nullopt},
                           {"LISTPICK_PROBE_SPARE_MB", "8"}}});
    // The probe itself exits with 2, 3 or 4 when its setup fails, so 1 can't be mistaken for one
    // of those.
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.out.find("\n\nCannot allocate buffer for picklist (39000000). Aborting...\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("[]"), std::string::npos) << "the picker returned";
#endif
}

TEST(Listpick, FewItemsShowOnlyTheItems) {
    std::string list = numbered(3);
    Pick p = pick(&list, "{End} {PgDn} {Down} {Down} {Down} {Enter}");
    ASSERT_EQ(p.shots.size(), 6u);
    for (const auto& shot : p.shots) {
        // One of the two readings is empty, whichever colour the row has, so the sum is the text
        // whether or not it is highlighted.
        EXPECT_EQ(row_text(shot, 0, kFore) + row_text(shot, 0, kHilite), "item00");
        EXPECT_EQ(row_text(shot, 3, kFore), "");
    }
    EXPECT_EQ(highlighted(p.shots[1]), 0);  // End keeps the page and the row
    EXPECT_EQ(highlighted(p.shots[5]), 2);  // Down stops on the last item
    EXPECT_EQ(p.run.out, "2 [item02]\n");
}

TEST(Listpick, LongLinesAreCutAndBlankLinesSkipped) {
    std::string long_line(300, 'x');
    // The alphabet repeats every 26 letters, and 254 is not a multiple of 26: the second piece
    // starts with "u" and can't pass for the first, which starts with "a".
    for (int i = 0; i < 300; ++i) long_line[i] = static_cast<char>('a' + i % 26);
    std::string list = "\nfirst\n\n" + long_line + "\r\nlast\n";
    Pick p = pick(&list, "{Down} {Enter}");
    // The line of 300 gives a piece of 254 and one of 46, each cut to 38.
    EXPECT_EQ(p.run.out, "1 [" + long_line.substr(0, kWidth) + "]\n");
    ASSERT_EQ(p.shots.size(), 2u);
    EXPECT_EQ(row_text(p.shots[0], 0, kHilite), "first");
    EXPECT_EQ(row_text(p.shots[0], 1, kFore), long_line.substr(0, kWidth));
    EXPECT_EQ(row_text(p.shots[0], 2, kFore), long_line.substr(254, kWidth));
    EXPECT_EQ(row_text(p.shots[0], 3, kFore), "last");

    // A run ends with its first choice, so the second piece, item 2, needs a run of its own.
    Pick second = pick(&list, "{Down} {Down} {Enter}");
    EXPECT_EQ(second.run.out, "2 [" + long_line.substr(254, kWidth) + "]\n");
}

}  // namespace
