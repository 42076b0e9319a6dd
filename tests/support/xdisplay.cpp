/*
 * Starts programs on a private X server, sends them keys and takes pictures of their windows to
 * compare. Programs are started, awaited and ended by process id, while the xdotool and import
 * calls go through one runner that sets DISPLAY. The display name, read from the server at its
 * start, is the state they share: it stays empty when the start failed, and the fixture fails the
 * test on that before its body runs.
 */
#include "tests/support/xdisplay.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "tests/support/support.hpp"

extern char** environ;

namespace test {

using namespace std::chrono_literals;

bool executable(const char* path) {
    return access(path, X_OK) == 0;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::filesystem::path& cwd, const std::filesystem::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string out_path = out.empty() ? "/dev/null" : out.string();
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Error output shares the descriptor opened just above, so both streams write at one file
    // offset and neither overwrites the other.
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

// Asks every 20 ms without blocking, so that the limit can be kept. A program ended by SIGTERM
// gives 128 + 15 = 143; one past the limit is killed. Either way the child is reaped, and pid must
// not be signalled afterwards.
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

// waitpid gives 0 only for a child still running. One that wait_exit has already reaped gives -1,
// so its number, which the system may have reused, gets no signal.
Child::~Child() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool poll_until(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(50ms);
    }
    // One last question after the limit, so a condition met during the final sleep counts, and a
    // limit of 0 still asks once.
    return ready();
}

XServer::XServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    // The server must inherit only the write end, whose number it is given on its command line.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    // Without auto-repeat (-r): a key typed is one press however long the
    // release takes to come, as it may on a busy machine.
    pid_ = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                  "1400x1100x24", "-nolisten", "tcp", "-noreset", "-r"},
                 env, {}, {});
    // With the caller's write end closed, a server that dies early ends the pipe, and read returns
    // 0 instead of poll running out its 20 seconds.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    // The server writes its number and a line end: "47\n" becomes display ":47". The 20 seconds
    // apply to each byte, not to the whole number.
    while (pid_ > 0 && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
    if (pid_ > 0) {
        // SIGTERM lets the server remove its lock file and socket; wait_exit turns to SIGKILL
        // after 5 seconds.
        kill(pid_, SIGTERM);
        wait_exit(pid_, 5000ms);
    }
}

// Exit code and error output are dropped, so a tool that fails without printing looks like one
// that found nothing; callers test for empty output.
std::string XServer::tool(const std::vector<std::string>& argv) const {
    return run(argv, {.env = {{"DISPLAY", display_}}, .timeout_s = 20}).out;
}

void XServer::keys(const std::string& id, const std::vector<std::string>& names) const {
    // --sync waits for the focus to arrive; keys sent earlier would go to whichever window had it.
    tool({"/usr/bin/xdotool", "windowfocus", "--sync", id});
    std::vector<std::string> argv = {"/usr/bin/xdotool", "key"};
    argv.insert(argv.end(), names.begin(), names.end());
    tool(argv);
}

void XServer::type(const std::string& id, const std::string& text) const {
    tool({"/usr/bin/xdotool", "windowfocus", "--sync", id});
    tool({"/usr/bin/xdotool", "type", text});
}

std::vector<std::string> XServer::environment(
    const std::map<std::string, std::string>& extra) const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        if (s.rfind("BRELK_", 0) == 0 || s.rfind("DISPLAY=", 0) == 0) continue;
        if (s.rfind("ASAN_OPTIONS=", 0) == 0) continue;
        env.push_back(s);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Appended because a later option overrides an earlier one: "halt_on_error=1" becomes
    // "halt_on_error=1:detect_leaks=0".
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    env.push_back("DISPLAY=" + display_);
    env.push_back("BRELK_VIDEO=window");
    env.push_back("BRELK_AUDIO=none");
    for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
    return env;
}

std::string XServer::window_id(const std::string& name_pattern,
                               std::chrono::milliseconds limit) const {
    std::string id;
    poll_until(
        [&] {
            id = tool({"/usr/bin/xdotool", "search", "--name", name_pattern});
            return !id.empty();
        },
        limit);
    if (auto nl = id.find('\n'); nl != std::string::npos) id.resize(nl);
    return id;
}

std::optional<Image> XServer::picture(const std::string& id,
                                      const std::filesystem::path& file) const {
    // The root window, cut to the window's place: `import -window ID` waits
    // for a mouse click when the window is gone, and nothing would click.
    std::string geometry = tool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", id});
    auto value = [&](const std::string& key) {
        auto at = geometry.find(key + "=");
        return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + key.size() + 1);
    };
    int x = value("X"), y = value("Y"), w = value("WIDTH"), h = value("HEIGHT");
    // A missing key reads as -1, so a window that is gone gives no picture, and neither does one
    // that starts left of or above the screen.
    if (x < 0 || y < 0 || w <= 0 || h <= 0) return std::nullopt;
    std::error_code ec;
    // An old picture left here would be read as the new one if import failed.
    std::filesystem::remove(file, ec);
    tool({"/usr/bin/import", "-window", "root", "-crop",
          std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
              std::to_string(y),
          "+repage", file.string()});
    return read_png(file);
}

std::string XServer::report(const std::string& id, const std::filesystem::path& picture) const {
    std::string out = "window " + id + ": ";
    std::string geometry = tool({"/usr/bin/xdotool", "getwindowgeometry", id});
    out += geometry.empty() ? "gone\n" : geometry;
    out += "named windows on " + display_ + ":";
    std::string ids = tool({"/usr/bin/xdotool", "search", "--name", "."});
    for (std::size_t at = 0, nl; (nl = ids.find('\n', at)) != std::string::npos; at = nl + 1) {
        std::string other = ids.substr(at, nl - at);
        std::string name = tool({"/usr/bin/xdotool", "getwindowname", other});
        if (!name.empty() && name.back() == '\n') name.pop_back();
        out += " " + other + " \"" + name + "\"";
    }
    out += "\n";
    if (!this->picture(id, picture)) return out + "no picture of the window\n";
    std::error_code ec;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    // Parameterized tests have slashes in their names, which would become directories in the path:
    // "A/B.C/0" turns into "A_B.C_0".
    for (char& c : test)
        if (c == '/') c = '_';
    const std::filesystem::path kept = std::filesystem::path(BRELK_BUILD_DIR) / "Testing" /
                                       "pictures" / (test + "-" + picture.filename().string());
    std::filesystem::create_directories(kept.parent_path(), ec);
    std::filesystem::copy_file(picture, kept, std::filesystem::copy_options::overwrite_existing,
                               ec);
    out += ec ? "the last picture could not be kept: " + ec.message() + "\n"
              : "the last picture: " + kept.string() + "\n";
    return out;
}

void XTest::SetUp() {
    if (!executable("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(executable("/usr/bin/xdotool")) << "xdotool is missing";
    ASSERT_TRUE(executable("/usr/bin/import")) << "ImageMagick's import is missing";
    x_ = std::make_unique<XServer>();
    ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
}

// A shot pixel covers scale by scale picture pixels, found by integer division: at scale 2,
// picture pixels (6, 5) and (7, 5) are both compared with shot pixel (3, 2).
long differences(const Image& picture, const Image& shot, int scale) {
    if (picture.width != shot.width * scale || picture.height != shot.height * scale) return -1;
    long wrong = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            wrong += picture.colour(x, y) != shot.colour(x / scale, y / scale);
    return wrong;
}

}  // namespace test
