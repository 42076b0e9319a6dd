// BRELK in its window: what it draws shows as it is drawn, and its one
// window lasts through the commands it runs.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/bgi/font.hpp"
#include "tests/brelk/install.hpp"
#include "tests/support/png.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/xdisplay.hpp"

namespace brelk_test {
namespace {

using namespace std::chrono_literals;
// Only a guard against a program that hangs: the machine may be busy.
constexpr auto kPatience = 60s;

bool poll_until(const std::function<bool()>& ready) {
    return test::poll_until(ready, kPatience);
}

class BrelkWindow : public test::XTest {
  protected:
    // Starts brelk at scale 1 in its directory; the keys come from the
    // window, or from the script when keys is not empty. A program that ends
    // by itself may be gone before its window is found: `find_window` false
    // does not look for it.
    void start(const std::string& keys = "", std::map<std::string, std::string> extra = {},
               bool find_window = true) {
        extra["BRELK_SCALE"] = "1";
        extra["BRELK_SCREENSHOTS"] = (in_.root() / "shots").string();
        extra["BRELK_RECORD"] = (in_.root() / "record.txt").string();
        extra.emplace("COMSPEC", (in_.brelk() / "comspec").string());
        if (!keys.empty()) extra["BRELK_KEYS"] = keys;
        child_.pid = test::spawn({(in_.brelk() / "brelk").string()}, x_->environment(extra),
                                 in_.brelk(), in_.root() / "output.txt");
        ASSERT_GT(child_.pid, 0);
        if (!find_window) return;
        id_ = x_->window_id("^BRELK$", kPatience);
        ASSERT_FALSE(id_.empty()) << output();
    }

    std::string output() const { return test::read_file(in_.root() / "output.txt"); }
    std::size_t shots() const { return test::screenshots(in_.root() / "shots").size(); }

    // Types one key into the window and waits for the next key wait.
    void key(const std::string& name) {
        std::size_t before = shots();
        x_->keys(id_, {name});
        ASSERT_TRUE(poll_until([&] { return shots() > before; })) << name << "\n"
                                                                  << output() << seen("key.png");
    }

    // The windows named BRELK on the display.
    int windows() const {
        std::string ids = x_->tool({"/usr/bin/xdotool", "search", "--name", "^BRELK$"});
        int n = 0;
        for (char c : ids) n += c == '\n';
        return n;
    }

    std::optional<test::Image> picture(const std::string& name) const {
        return x_->picture(id_, in_.root() / name);
    }

    // Types text into the window.
    void type(const std::string& text) { x_->type(id_, text); }
    void press(const std::string& name) { x_->keys(id_, {name}); }

    // True once the window shows text on the text screen (light grey on
    // black) from column `column` on, or anywhere in a row for -1; else
    // what it showed.
    ::testing::AssertionResult shows(const std::string& text, int column = 0) {
        if (poll_until([&] {
                auto p = picture("text.png");
                return p && find_text(*p, text, column);
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "\"" << text << "\" did not show" << seen("text.png");
    }

    // What the window shows now, for a failure's message.
    std::string seen(const std::string& name) const {
        auto p = picture(name);
        return "\n" + (p ? "the text screen read:\n" + screen_text(*p) : std::string()) +
               x_->report(id_, in_.root() / name);
    }

    // The text screen's 25 rows as the picture shows them, in any colour on
    // black ('?' for a cell that is no glyph of the font).
    static std::string screen_text(const test::Image& p) {
        const int top = (p.height - 400) / 2, left = (p.width - 640) / 2;
        if (top < 0 || left < 0) return "(no text screen in a window of that size)\n";
        std::string out;
        for (int row = 0; row < 25; ++row) {
            std::string line;
            for (int col = 0; col < 80; ++col) {
                std::uint8_t bits[16];
                for (int y = 0; y < 16; ++y) {
                    bits[y] = 0;
                    for (int x = 0; x < 8; ++x)
                        if (p.colour(left + col * 8 + x, top + row * 16 + y) != test::Rgb{0, 0, 0})
                            bits[y] |= static_cast<std::uint8_t>(0x80 >> x);
                }
                char c = '?';
                for (int g = 0; g < 256 && c == '?'; ++g)
                    if (std::memcmp(bits, bgi::font8x16[g], 16) == 0)
                        c = g >= 32 && g < 127 ? static_cast<char>(g) : g == 0 ? ' ' : '?';
                line += c;
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line.empty() ? "|\n" : "| " + line + "\n";
        }
        // Rows below the last one in use say nothing.
        while (out.size() >= 3 && out.compare(out.size() - 3, 3, "\n|\n") == 0)
            out.resize(out.size() - 2);
        return out;
    }

    // The text screen is 80 x 25 cells of 8 x 16 pixels, 640 x 400 centred
    // in the window.
    static bool find_text(const test::Image& p, const std::string& text, int column) {
        const int top = (p.height - 400) / 2, left = (p.width - 640) / 2;
        if (top < 0 || left < 0) return false;
        const test::Rgb fg{0xAA, 0xAA, 0xAA}, bg{0, 0, 0};
        auto at = [&](int row, int col) {
            return col + static_cast<int>(text.size()) <= 80 &&
                   test::shows_text(p, left + col * 8, top + row * 16, text, fg, bg,
                                    test::kFont8x16);
        };
        for (int row = 0; row < 25; ++row)
            for (int col = column < 0 ? 0 : column; col < (column < 0 ? 80 : column + 1); ++col)
                if (at(row, col)) return true;
        return false;
    }

    int end() {
        test::run({test::program("xclose").string(), id_}, {.env = {{"DISPLAY", x_->display()}}});
        return test::wait_exit(child_.pid, 30s);
    }

    Install in_;
    test::Child child_;
    std::string id_;
};

TEST_F(BrelkWindow, ThePaletteNameChangesColourWithoutAKey) {
    start();
    ASSERT_TRUE(poll_until([&] { return shots() == 1; }));
    for (const char* k : {"g", "j", "Escape", "l", "c"}) ASSERT_NO_FATAL_FAILURE(key(k));
    // The level has no .CMP: a message on the text screen waits for a key.
    press("Return");
    ASSERT_TRUE(shows("OUTPOST.CMP not found !", -1)) << output();
    for (const char* k : {"space", "p"}) ASSERT_NO_FATAL_FAILURE(key(k));
    // The name, "dark\OUTPOST.PAL" at (20, maxy - 10), cycles through the
    // colours while the program waits for a key.
    const int left = 20, right = 20 + 8 * 16, top = 469, bottom = 477;
    std::optional<test::Image> first, later;
    ASSERT_TRUE(poll_until([&] { return (first = picture("first.png")).has_value(); }));
    long in_name = 0, elsewhere = 0;
    ASSERT_TRUE(poll_until([&] {
        later = picture("later.png");
        if (!later || later->width != first->width || later->height != first->height) return false;
        in_name = elsewhere = 0;
        for (int y = 0; y < first->height; ++y)
            for (int x = 0; x < first->width; ++x)
                if (first->colour(x, y) != later->colour(x, y))
                    ++(x >= left && x < right && y >= top && y < bottom ? in_name : elsewhere);
        return in_name > 0;
    }));
    EXPECT_EQ(elsewhere, 0);
    x_->keys(id_, {"Escape"});
    EXPECT_EQ(end(), 0) << output();
}

TEST_F(BrelkWindow, TheProgressScreenShowsDuringAnExtraction) {
    // pullfile holds until the picture is taken.
    fs::remove(in_.brelk() / "pullfile");
    fs::copy_file(BRELK_RECORDER, in_.brelk() / "pullfile");
    const fs::path hold = in_.root() / "hold";
    ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
    start("f x {Enter} {Esc} {Esc} {Esc}", {{"BRELK_HOLD", hold.string()}});
    int fd = -1;
    ASSERT_TRUE(poll_until([&] { return (fd = open(hold.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }))
        << output();
    // "      GOB Extraction" at the menu's text origin, 8 lines down: every set
    // pixel of the glyphs in one colour, every other one of the cells in another.
    ASSERT_TRUE(poll_until([&] {
        auto shot = picture("progress.png");
        return shot && test::shows_text(*shot, 208, 148, "      GOB Extraction",
                                        test::Rgb{255, 255, 255}, test::Rgb{255, 255, 85});
    }));
    close(fd);
    EXPECT_EQ(test::wait_exit(child_.pid, 30s), 0) << output();
}

TEST_F(BrelkWindow, OneWindowThroughManyCommands) {
    start();
    ASSERT_TRUE(poll_until([&] { return shots() == 1; }));
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(key("z"));
        ASSERT_EQ(windows(), 1);
        ASSERT_EQ(x_->window_id("^BRELK$"), id_);
    }
    EXPECT_EQ(test::read_file(in_.root() / "record.txt").find("lock 0"), std::string::npos);
    EXPECT_EQ(end(), 0) << output();
    EXPECT_FALSE(fs::exists(in_.brelk() / "brelk.run"));
    EXPECT_EQ(windows(), 0);
}

TEST_F(BrelkWindow, TheShellRunsInTheWindow) {
    // A prompt of its own tells when the shell reads: a line typed earlier
    // would be echoed before the prompt, and its output would follow it.
    test::write_file(in_.root() / "shellrc", "PS1='shell> '\n");
    start("", {{"COMSPEC", "/bin/sh"}, {"ENV", (in_.root() / "shellrc").string()}});
    ASSERT_TRUE(poll_until([&] { return shots() == 1; }));
    auto menu = test::read_png(test::screenshots(in_.root() / "shots")[0]);
    ASSERT_TRUE(menu);
    press("z");
    ASSERT_TRUE(shows("Type 'exit' to return to BRELK.")) << output();
    ASSERT_TRUE(shows("shell> "));
    type("echo hi");
    press("Return");
    EXPECT_TRUE(shows("hi ")) << output();
    // The window's terminal is the shell's own: /dev/tty reads the window's keys.
    type("read x </dev/tty; echo got $x");
    press("Return");
    type("ok");
    press("Return");
    EXPECT_TRUE(shows("got ok"));
    type("exit");
    press("Return");
    // The main menu again, in the same window.
    long wrong = -2;
    poll_until([&] {
        auto p = picture("menu.png");
        wrong = p ? test::differences(*p, *menu, 1) : -2;
        return wrong == 0;
    });
    EXPECT_EQ(wrong, 0) << seen("menu.png");
    EXPECT_EQ(windows(), 1);
    EXPECT_EQ(end(), 0) << output();
}

TEST_F(BrelkWindow, TheEditorRunsInTheWindowAndSavesATypedChange) {
    std::string ini = test::read_file(in_.brelk() / "BRELK.INI");
    const std::string tools = "EDIT=editor %s";
    ASSERT_NE(ini.find(tools), std::string::npos);
    ini.replace(ini.find(tools), tools.size(), "EDIT=vi -u NONE -i NONE -n %s");
    test::write_file(in_.brelk() / "BRELK.INI", ini);
    test::write_file(in_.brelk() / "dark" / "TEXT.MSG", "MSG 1.0\nSECOND\n");
    start();
    ASSERT_TRUE(poll_until([&] { return shots() == 1; }));
    ASSERT_NO_FATAL_FAILURE(key("t"));
    press("t");  // the text menu's TEXT.MSG
    ASSERT_TRUE(shows("SECOND")) << output();
    for (const char* k : {"i", "X", "Escape", "colon", "w", "q", "Return"}) press(k);
    ASSERT_TRUE(poll_until([&] { return shots() == 3; })) << output();
    EXPECT_EQ(test::read_file(in_.brelk() / "dark" / "TEXT.MSG"), "XMSG 1.0\nSECOND\n");
    EXPECT_EQ(end(), 0) << output();
}

// The processes whose command line holds `word`.
std::vector<int> processes_with(const std::string& word) {
    std::vector<int> found;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process that ends meanwhile has no command line to read.
        std::string cmdline;
        try {
            cmdline = test::read_file(e.path() / "cmdline");
        } catch (const std::exception&) {
            continue;
        }
        for (char& c : cmdline)
            if (c == '\0') c = ' ';
        if (cmdline.find(word) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

TEST_F(BrelkWindow, ClosingTheWindowLetsTheEditorKeepItsRecoveryFile) {
    // The editor writes its swap file only when it must (SIGHUP), not on a
    // timer or a count of keys.
    const fs::path swap = in_.root() / "swap", vimrc = in_.root() / "test.vimrc";
    fs::create_directory(swap);
    test::write_file(vimrc,
                     "set nocompatible\nset updatetime=3600000 updatecount=100000\n"
                     "set directory=" +
                         swap.string() + "\n");
    std::string ini = test::read_file(in_.brelk() / "BRELK.INI");
    const std::string tools = "EDIT=editor %s";
    ASSERT_NE(ini.find(tools), std::string::npos);
    ini.replace(ini.find(tools), tools.size(), "EDIT=vi -u " + vimrc.string() + " -i NONE %s");
    test::write_file(in_.brelk() / "BRELK.INI", ini);
    test::write_file(in_.brelk() / "dark" / "TEXT.MSG", "MSG 1.0\nSECOND\n");
    start();
    ASSERT_TRUE(poll_until([&] { return shots() == 1; }));
    ASSERT_NO_FATAL_FAILURE(key("t"));
    press("t");  // the text menu's TEXT.MSG
    ASSERT_TRUE(shows("SECOND")) << output();
    press("i");
    type("UNSAVEDWORK");
    ASSERT_TRUE(shows("UNSAVEDWORK")) << output();
    ASSERT_FALSE(processes_with(vimrc.string()).empty());
    EXPECT_EQ(end(), 0) << output();
    // When BRELK has ended, so has the editor, and the typed text is in its
    // recovery file; the file itself is as it was.
    EXPECT_EQ(processes_with(vimrc.string()), std::vector<int>{});
    std::string kept;
    for (const auto& e : fs::directory_iterator(swap)) kept += test::read_file(e.path());
    EXPECT_NE(kept.find("UNSAVEDWORKMSG 1.0"), std::string::npos) << kept.size();
    EXPECT_EQ(test::read_file(in_.brelk() / "dark" / "TEXT.MSG"), "MSG 1.0\nSECOND\n");
    EXPECT_FALSE(fs::exists(in_.brelk() / "brelk.run"));
}

// A program that fails leaves its words on the window's text screen, with
// the prompt under them, until a key typed into the window.
TEST_F(BrelkWindow, AFailedEditorsMessageStaysUntilAKey) {
    std::string ini = test::read_file(in_.brelk() / "BRELK.INI");
    const std::string tools = "EDIT=editor %s";
    ASSERT_NE(ini.find(tools), std::string::npos);
    ini.replace(ini.find(tools), tools.size(), "EDIT=noeditor %s");
    test::write_file(in_.brelk() / "BRELK.INI", ini);
    start();
    ASSERT_TRUE(poll_until([&] { return shots() == 1; }));
    ASSERT_NO_FATAL_FAILURE(key("t"));
    press("t");
    ASSERT_TRUE(shows("Bad command or file name - noeditor")) << output();
    ASSERT_TRUE(shows("Press a key to return to BRELK")) << output();
    EXPECT_EQ(shots(), 2u);
    ASSERT_NO_FATAL_FAILURE(key("space"));  // the text menu again
    EXPECT_EQ(end(), 0) << output();
}

// Each program starts on a cleared text screen: the pager that fails after
// the editor shows its message with nothing of the editor's around it.
TEST_F(BrelkWindow, EachProgramStartsOnAClearedTextScreen) {
    std::string ini = test::read_file(in_.brelk() / "BRELK.INI");
    for (const std::string tools : {"EDIT=editor %s", "PAGE=pager %s"})
        ASSERT_NE(ini.find(tools), std::string::npos);
    ini.replace(ini.find("EDIT=editor %s"), 14, "EDIT=echo LEFTOVER %s");
    ini.replace(ini.find("PAGE=pager %s"), 13, "PAGE=nopager %s");
    test::write_file(in_.brelk() / "BRELK.INI", ini);
    start();
    ASSERT_TRUE(poll_until([&] { return shots() == 1; }));
    // The level list, a level, then its .O in the editor and its .LEV in the pager.
    for (const char* k : {"g", "j", "Escape", "l", "c"}) ASSERT_NO_FATAL_FAILURE(key(k));
    press("Return");
    ASSERT_TRUE(shows("OUTPOST.CMP not found !", -1)) << output();
    for (const char* k : {"space", "o"}) ASSERT_NO_FATAL_FAILURE(key(k));
    press("l");
    ASSERT_TRUE(shows("Press a key to return to BRELK")) << output();
    ASSERT_TRUE(shows("Bad command or file name - nopager", -1));
    auto p = picture("cleared.png");
    ASSERT_TRUE(p);
    EXPECT_EQ(screen_text(*p).find("LEFTOVER"), std::string::npos) << screen_text(*p);
    ASSERT_NO_FATAL_FAILURE(key("space"));
    EXPECT_EQ(end(), 0) << output();
}

// Started from the desktop entry, a failed start shows its lines in a window
// until a key or the window's close, and keeps its exit code.
TEST_F(BrelkWindow, AFailedStartShowsItsLinesUntilAKeyOrTheClose) {
    fs::remove(in_.brelk() / "BRELK.INI");
    for (bool by_key : {true, false}) {
        SCOPED_TRACE(by_key ? "a key" : "the close");
        start("", {{"BRELK_STARTUP_WINDOW", "1"}});
        ASSERT_TRUE(poll_until([&] { return shots() >= 1; })) << output();
        std::optional<test::Image> p;
        ASSERT_TRUE(poll_until([&] {
            p = picture("failed.png");
            return p && test::shows_text(*p, (p->width - 640) / 2 + 8, (p->height - 480) / 2 + 12,
                                         "BRELK can't find BRELK.INI", test::Rgb{255, 255, 255},
                                         test::Rgb{0, 0, 0});
        })) << output();
        if (by_key) {
            press("x");
            EXPECT_EQ(test::wait_exit(child_.pid, 30s), 10) << output();
        } else {
            EXPECT_EQ(end(), 10) << output();
        }
        fs::remove_all(in_.root() / "shots");
    }
}

// An editor slow to keep its work: BRELK ends only after it has.
TEST_F(BrelkWindow, ClosingTheWindowWaitsForTheProgramToEndOnItsHangup) {
    fs::copy_file(BRELK_RECORDER, in_.brelk() / "hangup");
    std::string ini = test::read_file(in_.brelk() / "BRELK.INI");
    const std::string tools = "EDIT=editor %s";
    ASSERT_NE(ini.find(tools), std::string::npos);
    ini.replace(ini.find(tools), tools.size(), "EDIT=hangup %s");
    test::write_file(in_.brelk() / "BRELK.INI", ini);
    start();
    ASSERT_TRUE(poll_until([&] { return shots() == 1; }));
    ASSERT_NO_FATAL_FAILURE(key("t"));
    press("t");
    ASSERT_TRUE(shows("hangup waits")) << output();
    EXPECT_EQ(end(), 0) << output();
    EXPECT_NE(test::read_file(in_.root() / "record.txt").find("hangup kept\n"), std::string::npos);
}

TEST_F(BrelkWindow, TextGoesToTheTerminalOnlyWhenAskedTo) {
    const struct {
        const char* text;
        bool on_terminal;
    } cases[] = {{"", false}, {"window", false}, {"terminal", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        start("z", {{"BRELK_TEXT", c.text}}, false);
        EXPECT_EQ(test::wait_exit(child_.pid, 30s), 99);
        EXPECT_EQ(output().find("Type 'exit' to return to BRELK.") != std::string::npos,
                  c.on_terminal)
            << output();
    }
}

// The programs BRELK starts draw into its window: TEXLOOK on a texture of
// the BM menu, its keys typed into BRELK's window.
class SharedWindow : public BrelkWindow {
  protected:
    void SetUp() override {
        BrelkWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        in_.write_ini("[TEXLOOK-BGI]\r\n.BGI=SVGA256\r\nMODE=2\r\n");
        fs::create_symlink(test::program("texlook"), in_.brelk() / "texlook");
        // A 64 x 32 texture in stripes and a palette of its own.
        test::Bytes bm(32);
        bm[0] = 'B', bm[1] = 'M', bm[2] = ' ', bm[3] = 0x1E;
        bm[4] = 64, bm[6] = 32, bm[8] = 64, bm[10] = 32, bm[17] = 8;  // 64 * 32 bytes
        for (int i = 0; i < 64 * 32; ++i) bm.push_back(static_cast<std::uint8_t>(16 + i / 64));
        test::write_bytes(in_.brelk() / "textures" / "WALL.BM", bm);
        test::Bytes pal(768);
        for (int i = 0; i < 768; ++i) pal[i] = static_cast<std::uint8_t>((i * 7) % 64);
        test::write_bytes(in_.brelk() / "dark" / "brelk.pal", pal);
        // The socket's directory goes here, so that what is left can be seen.
        fs::create_directory(in_.root() / "run");
        fs::permissions(in_.root() / "run", fs::perms::owner_all);
    }

    // Starts brelk and goes to the BM menu, whose screenshot is bm_menu_.
    void start_in_bm_menu() {
        start("", {{"XDG_RUNTIME_DIR", (in_.root() / "run").string()}});
        ASSERT_TRUE(poll_until([&] { return shots() == 1; }));
        ASSERT_NO_FATAL_FAILURE(key("v"));
        ASSERT_NO_FATAL_FAILURE(key("b"));
        bm_menu_ = last_shot();
    }

    fs::path last_shot() const { return test::screenshots(in_.root() / "shots").back(); }

    // The names of the last screenshots, for a failure's message.
    std::string last_shots() const {
        const auto all = test::screenshots(in_.root() / "shots");
        std::string names = "the last screenshots:";
        for (std::size_t i = all.size() > 6 ? all.size() - 6 : 0; i < all.size(); ++i)
            names += " " + all[i].filename().string();
        return names + "\n";
    }

    // True once the window shows the screenshot exactly.
    bool window_shows(const fs::path& shot_file) {
        auto shot = test::read_png(shot_file);
        if (!shot) return false;
        return poll_until([&] {
            auto p = picture("now.png");
            return p && test::differences(*p, *shot, 1) == 0;
        });
    }

    // The windows of TEXLOOK's own on the display.
    bool texlook_window() const {
        return !x_->tool({"/usr/bin/xdotool", "search", "--name", "TEXLOOK"}).empty();
    }

    // The maps of brelk's running child hold no SDL.
    void child_loads_no_sdl() {
        std::string children = test::read_file("/proc/" + std::to_string(child_.pid) + "/task/" +
                                               std::to_string(child_.pid) + "/children");
        ASSERT_FALSE(children.empty());
        std::string maps =
            test::read_file("/proc/" + std::to_string(std::stoi(children)) + "/maps");
        ASSERT_NE(maps.find("texlook"), std::string::npos);
        EXPECT_EQ(maps.find("libSDL"), std::string::npos);
    }

    // From the BM menu: [V], Enter on the texture; TEXLOOK shows it in
    // BRELK's window, the one window there is; Esc and Esc again: the menu.
    void view_texture() {
        ASSERT_NO_FATAL_FAILURE(key("v"));
        ASSERT_NO_FATAL_FAILURE(key("Return"));
        const fs::path shot = last_shot();
        ASSERT_NE(shot.filename().string().find("-texlook.png"), std::string::npos)
            << last_shots() << output();
        ASSERT_TRUE(window_shows(shot)) << output();
        ASSERT_EQ(windows(), 1);
        ASSERT_FALSE(texlook_window());
        ASSERT_NO_FATAL_FAILURE(child_loads_no_sdl());
        ASSERT_NO_FATAL_FAILURE(key("Escape"));  // TEXLOOK ends: the picker again
        ASSERT_NE(last_shot().filename().string().find("-brelk.png"), std::string::npos)
            << last_shots() << output() << seen("picker.png");
        ASSERT_NO_FATAL_FAILURE(key("Escape"));
        ASSERT_TRUE(window_shows(bm_menu_));
        ASSERT_EQ(windows(), 1);
    }

    fs::path bm_menu_;
};

TEST_F(SharedWindow, TheTextureShowsInBrelksWindow) {
    ASSERT_NO_FATAL_FAILURE(start_in_bm_menu());
    ASSERT_NO_FATAL_FAILURE(view_texture());
    EXPECT_EQ(end(), 0) << output();
    EXPECT_TRUE(fs::is_empty(in_.root() / "run"));
}

// A round trip leaves BRELK holding what it held before: the same one
// window, no more descriptors (sockets, shared screens) and no more
// mappings, so that a leak of one a trip shows after a second trip; nothing
// of a guest stays.
TEST_F(SharedWindow, RoundTripsThroughTheShellAndAViewerLeaveNothingBehind) {
    ASSERT_NO_FATAL_FAILURE(start_in_bm_menu());
    auto held = [&] {
        const fs::path proc = "/proc/" + std::to_string(child_.pid);
        const auto fds = std::distance(fs::directory_iterator(proc / "fd"), {});
        return std::to_string(fds) + " descriptors, " +
               std::to_string(test::lines(test::read_file(proc / "maps")).size()) + " mappings";
    };
    std::string after_first;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(key("z"));
        ASSERT_EQ(windows(), 1);
        ASSERT_NO_FATAL_FAILURE(view_texture());
        ASSERT_EQ(x_->window_id("^BRELK$"), id_);
        if (i == 0)
            after_first = held();
        else
            EXPECT_EQ(held(), after_first);
    }
    EXPECT_EQ(end(), 0) << output();
    EXPECT_FALSE(fs::exists(in_.brelk() / "brelk.run"));
    EXPECT_EQ(windows(), 0);
    EXPECT_TRUE(fs::is_empty(in_.root() / "run"));
}

// Started alone, or with a socket in the environment that leads nowhere
// (stale, not a socket, not private), a viewer opens a window of its own.
TEST_F(SharedWindow, AViewerWithoutAHostOpensItsOwnWindow) {
    fs::create_directory(in_.root() / "shots");
    const fs::path open_dir = in_.root() / "open";
    fs::create_directory(open_dir);
    fs::permissions(open_dir,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    test::write_file(open_dir / "screen", "");
    // The socket of a host that is gone.
    const fs::path stale = in_.root() / "run" / "screen";
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", stale.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    for (const std::string& screen :
         {std::string(), stale.string(), (in_.root() / "run" / "gone" / "screen").string(),
          (open_dir / "screen").string(), (in_.root() / "run").string()}) {
        SCOPED_TRACE(screen);
        // One display for all: each viewer ends on the press of Escape, and
        // the next one must still get its own.
        std::map<std::string, std::string> extra = {
            {"BRELK_SCALE", "1"}, {"BRELK_SCREENSHOTS", (in_.root() / "shots").string()}};
        if (!screen.empty()) extra["BRELK_SCREEN"] = screen;
        test::Child viewer;
        viewer.pid =
            test::spawn({(in_.brelk() / "texlook").string(), "textures/WALL.BM", "dark/brelk.pal"},
                        x_->environment(extra), in_.brelk(), in_.root() / "output.txt");
        ASSERT_GT(viewer.pid, 0);
        const std::size_t before = shots();
        const std::string id = x_->window_id("^TEXLOOK$", kPatience);
        ASSERT_FALSE(id.empty()) << output();
        // Its key wait: the key is not typed before the window takes keys.
        ASSERT_TRUE(poll_until([&] { return shots() > before; })) << output();
        x_->keys(id, {"Escape"});
        EXPECT_EQ(test::wait_exit(viewer.pid, 30s), 0) << output();
        ASSERT_TRUE(poll_until([&] { return !texlook_window(); }));
    }
}

}  // namespace
}  // namespace brelk_test
