// The window backend for real: the programs run on an X server of their own
// (Xvfb), keys are typed with xdotool, and pictures of the window taken from
// the X display must equal the program's own screenshots at the scale.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/png.hpp"
#include "tests/support/support.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool executable(const char* path) {
    return access(path, X_OK) == 0;
}

// Starts argv in the background; output to out (or nowhere), input empty.
// Descriptors without close-on-exec are inherited.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const fs::path& cwd, const fs::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string out_path = out.empty() ? "/dev/null" : out.string();
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit code of pid once it ends within `limit`, else -1 (then killed).
int wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Polls until ready() holds or `limit` passes.
template <typename F>
bool poll_until(F ready, std::chrono::milliseconds limit = 20000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return ready();
}

// A program started by a test: ended, if it still runs, when the test ends.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// An X server on a display number it picks itself, for one test.
class XServer {
  public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        pid_ = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      "1400x1100x24", "-nolisten", "tcp", "-noreset"},
                     env, {}, {});
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (pid_ > 0 && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            wait_exit(pid_, 5000ms);
        }
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!executable("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(executable("/usr/bin/xdotool")) << "xdotool is missing";
        ASSERT_TRUE(executable("/usr/bin/import")) << "ImageMagick's import is missing";
        x_ = std::make_unique<XServer>();
        ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
    }

    // A tool on the test's display; its standard output.
    std::string tool(const std::vector<std::string>& argv) {
        return test::run(argv, {.env = {{"DISPLAY", x_->display()}}, .timeout_s = 20}).out;
    }

    // Starts a program in the window backend, without a key script.
    pid_t start(const std::vector<std::string>& argv, const fs::path& cwd,
                const std::map<std::string, std::string>& extra = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string s = *e;
            if (s.rfind("BRELK_", 0) == 0 || s.rfind("DISPLAY=", 0) == 0) continue;
            // Under AddressSanitizer: the X libraries that SDL loads and
            // unloads keep a few hundred bytes to the end, reported from an
            // unknown module that no suppression can name. The headless tests
            // check the suite's own memory.
            if (s.rfind("ASAN_OPTIONS=", 0) == 0) continue;
            env.push_back(s);
        }
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
        env.push_back("DISPLAY=" + x_->display());
        env.push_back("BRELK_VIDEO=window");
        env.push_back("BRELK_AUDIO=none");
        env.push_back("BRELK_SCREENSHOTS=" + (cwd / "shots").string());
        for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
        return spawn(argv, env, cwd, cwd / "output.txt");
    }

    // The window of that title, once it exists.
    std::string window_id(const std::string& title) {
        std::string id;
        poll_until([&] {
            id = tool({"/usr/bin/xdotool", "search", "--name", "^" + title + "$"});
            return !id.empty();
        });
        if (auto nl = id.find('\n'); nl != std::string::npos) id.resize(nl);
        return id;
    }

    // Types keys into the window (xdotool key names).
    void keys(const std::string& id, const std::vector<std::string>& names) {
        tool({"/usr/bin/xdotool", "windowfocus", id});
        std::vector<std::string> argv = {"/usr/bin/xdotool", "key", "--delay", "30"};
        argv.insert(argv.end(), names.begin(), names.end());
        tool(argv);
    }

    // Takes pictures of the window until one equals the screenshot scaled
    // by `scale` (the X server may show a frame a moment after it was drawn).
    // The differing pixels of the last picture, or -1 for a wrong size.
    long settle(const std::string& id, const test::Image& shot, int scale, const fs::path& file) {
        long wrong = -2;
        poll_until(
            [&] {
                tool({"/usr/bin/import", "-window", id, file.string()});
                auto picture = test::read_png(file);
                wrong = picture ? differences(*picture, shot, scale) : -2;
                return wrong == 0;
            },
            10000ms);
        return wrong;
    }

    static long differences(const test::Image& x, const test::Image& shot, int scale) {
        if (x.width != shot.width * scale || x.height != shot.height * scale) return -1;
        long wrong = 0;
        for (int y = 0; y < x.height; ++y)
            for (int px = 0; px < x.width; ++px)
                wrong += x.colour(px, y) != shot.colour(px / scale, y / scale);
        return wrong;
    }

    std::unique_ptr<XServer> x_;
};

int count_shots(const fs::path& dir) {
    return static_cast<int>(test::screenshots(dir).size());
}

std::vector<std::uint8_t> simple_bm_64() {
    std::vector<std::uint8_t> b(32, 0);
    b[0] = 'B', b[1] = 'M', b[2] = ' ', b[3] = 0x1E;
    b[4] = 64, b[6] = 64, b[8] = 64, b[10] = 64;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            b.push_back(static_cast<std::uint8_t>(1 + (x * 5 + y * 3) % 254));
    return b;
}

std::vector<std::uint8_t> palette() {
    std::vector<std::uint8_t> p;
    for (int i = 0; i < 256; ++i) {
        p.push_back(static_cast<std::uint8_t>(i % 64));
        p.push_back(static_cast<std::uint8_t>((3 * i) % 64));
        p.push_back(static_cast<std::uint8_t>(63 - i / 4));
    }
    return p;
}

TEST_F(Window, TexlookShowsTheHeadlessPictureAtTheScaleAndEndsOnEsc) {
    test::TempDir dir;
    test::write_file(dir / "BRELK.INI", "[DEFAULT-BGI]\n.BGI=SVGA256\nMODE=2\n");
    test::write_bytes(dir / "t.bm", simple_bm_64());
    test::write_bytes(dir / "p.pal", palette());
    Child child{start({test::program("texlook").string(), "t.bm", "p.pal"}, dir.path(),
                      {{"BRELK_SCALE", "2"}})};
    const pid_t pid = child.pid;
    ASSERT_GT(pid, 0);
    const std::string id = window_id("TEXLOOK");
    ASSERT_FALSE(id.empty()) << test::read_file(dir / "output.txt");
    ASSERT_TRUE(poll_until([&] { return count_shots(dir / "shots") == 1; }));

    // The same picture as the headless screen, each pixel a 2 x 2 block.
    auto first = test::read_png(test::screenshots(dir / "shots")[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at(287, 271), 1);
    EXPECT_EQ(first->at(286, 206), 255);
    EXPECT_EQ(settle(id, *first, 2, dir / "x1.png"), 0);

    // A key draws the status lines; the window shows them too.
    keys(id, {"x"});
    ASSERT_TRUE(poll_until([&] { return count_shots(dir / "shots") == 2; }));
    auto second = test::read_png(test::screenshots(dir / "shots")[1]);
    ASSERT_TRUE(second);
    int status_pixels = 0;
    for (int y = 4; y < 21; ++y)
        for (int x = 4; x < 40; ++x) status_pixels += second->at(x, y) == 255;
    EXPECT_GT(status_pixels, 40) << "the status lines";
    EXPECT_EQ(settle(id, *second, 2, dir / "x2.png"), 0);

    keys(id, {"Escape"});
    EXPECT_EQ(wait_exit(pid, 20000ms), 0) << test::read_file(dir / "output.txt");
}

TEST_F(Window, KeysArriveAsThePcGivesThem) {
    // The editor, at the default scale, typed into with xdotool.
    const struct {
        const char* name;
        std::vector<std::string> keys;
        std::string result;
        int beeps;
    } cases[] = {
        {"characters, navigation, delete and backspace",
         {"Z", "x", "Home", "Delete", "End", "BackSpace", "Left", "dollar", "Return"},
         "13 [bc$Z]",
         0},
        {"F1, Alt+X and Up beep", {"F1", "alt+x", "Up", "Escape"}, "27 [abc]", 3},
        {"Ctrl+Y then Ctrl+R", {"ctrl+y", "q", "ctrl+r", "KP_Enter"}, "13 [abc]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        Child child{
            start({test::program("stredit_probe").string(), "abc", "79", "38"}, dir.path())};
        const pid_t pid = child.pid;
        ASSERT_GT(pid, 0);
        const std::string id = window_id("STREDIT_PROBE");
        ASSERT_FALSE(id.empty());
        ASSERT_TRUE(poll_until([&] { return count_shots(dir / "shots") == 1; }));
        keys(id, c.keys);
        EXPECT_EQ(wait_exit(pid, 20000ms), 0);
        std::string out = test::read_file(dir / "output.txt");
        EXPECT_NE(out.find(c.result + "\n"), std::string::npos) << out;
        int beeps = 0;
        for (std::size_t at = 0; (at = out.find("beep 2000", at)) != std::string::npos; ++at)
            ++beeps;
        EXPECT_EQ(beeps, c.beeps) << out;
    }
}

}  // namespace
