// Tests of the window backend on a real X server: an Xvfb of the test's own,
// programs started in the background on it, and pictures of its windows.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/png.hpp"

namespace test {

bool executable(const char* path);

// Starts argv in the background with exactly env; standard input empty,
// output and errors to out (or nowhere). -1 when it cannot be started.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::filesystem::path& cwd, const std::filesystem::path& out);
// The exit code of pid once it ends within limit, else -1 (it is then killed).
int wait_exit(pid_t pid, std::chrono::milliseconds limit);
// A program started by a test: ended, if it still runs, when the test ends.
struct Child {
    pid_t pid = -1;
    ~Child();
};

// Polls until ready() holds or limit passes; the last answer.
bool poll_until(const std::function<bool()>& ready,
                std::chrono::milliseconds limit = std::chrono::milliseconds(20000));

// An X server on a display number it picks itself (-displayfd), ended with it.
class XServer {
  public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }

    // A tool run on this display; its standard output.
    std::string tool(const std::vector<std::string>& argv) const;
    // Types keys (xdotool key names) or text into the window: it takes the
    // focus and each key is pressed and released on the server's own
    // keyboard. Keys sent to the window itself (`key --window`) are half
    // lost when the program ends on the press: its window goes, the release
    // fails, and the key stays down on the server, which then swallows the
    // next press of it on the display, whichever program waits for it.
    void keys(const std::string& id, const std::vector<std::string>& names) const;
    void type(const std::string& id, const std::string& text) const;
    // The environment of a program on this display: the test's own without
    // BRELK_* and DISPLAY, then DISPLAY, BRELK_VIDEO=window, BRELK_AUDIO=none
    // and the extra variables. Leak checking is off for it: the X libraries
    // that SDL loads and unloads keep a few hundred bytes to the end, reported
    // from an unknown module that no suppression can name (the headless tests
    // check the suite's own memory).
    std::vector<std::string> environment(const std::map<std::string, std::string>& extra) const;
    // The id of the window whose name matches the regular expression, once it
    // exists (xdotool search), else empty.
    std::string window_id(const std::string& name_pattern,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) const;
    // A picture of the window (ImageMagick's import).
    std::optional<Image> picture(const std::string& id, const std::filesystem::path& file) const;
    // What the window shows now, for a failing test's message: its place
    // (or that it is gone), the windows on the display by name, and a
    // picture of it taken into `picture` and kept where the test's temporary
    // directory does not take it along: Testing/pictures of the build
    // directory, named for the test and the picture.
    std::string report(const std::string& id, const std::filesystem::path& picture) const;

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// A fixture with an X server of its own: skipped without Xvfb, failed
// without xdotool or ImageMagick's import.
class XTest : public ::testing::Test {
  protected:
    void SetUp() override;
    std::unique_ptr<XServer> x_;
};

// Pixels of picture that differ from shot scaled up by scale; -1 for a
// picture of the wrong size.
long differences(const Image& picture, const Image& shot, int scale);

}  // namespace test
