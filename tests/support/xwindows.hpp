// The top-level windows made on a test's X server, as the server itself
// reports them to a client of the test's own: a window replaced by another
// shows here however briefly it lived.
#pragma once

#include <string>
#include <vector>

struct _XDisplay;

namespace test {

class XServer;

class CreatedWindows {
  public:
    // Watches the display from now on (nothing is missed once this returns).
    explicit CreatedWindows(const XServer& x);
    ~CreatedWindows();
    CreatedWindows(const CreatedWindows&) = delete;
    CreatedWindows& operator=(const CreatedWindows&) = delete;

    // The ids (in decimal, as xdotool gives them) of the windows created so
    // far, in order; empty when the display could not be watched.
    std::vector<std::string> ids();

  private:
    _XDisplay* display_ = nullptr;
    std::vector<std::string> ids_;
};

}  // namespace test
