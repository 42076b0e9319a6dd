// Runs a built program on a pseudo-terminal, as a user at a terminal does,
// and talks to it through the terminal's master side.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test {

class PtyProgram {
  public:
    // Starts argv[0] with the terminal as standard input, output and error,
    // as the session leader of its own controlling terminal. env adds to or
    // (nullopt) removes from the current environment; BRELK_VIDEO=headless
    // and BRELK_AUDIO=none are set, BRELK_KEYS and BRELK_KEYS_FILE removed
    // unless env gives them.
    PtyProgram(const std::vector<std::string>& argv,
               const std::map<std::string, std::optional<std::string>>& env = {});
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    // The terminal's settings as the program found them.
    const termios& initial_mode() const { return initial_; }
    // The terminal's settings now (after wait_exit: as the program left them).
    termios mode() const;

    // Types bytes on the terminal.
    void type(const std::string& bytes);
    // Reads the program's output until it contains `text` after what earlier
    // calls consumed; true when it came (false after 10 s or at its end,
    // saying what the program wrote and whether it still runs).
    ::testing::AssertionResult wait_for(const std::string& text);
    // Waits as long until the terminal's settings are the ones the program
    // found (it gave the terminal back).
    ::testing::AssertionResult wait_for_initial_mode();
    // The next line of output (without CR LF); empty when none came.
    std::string next_line();
    // All output so far.
    const std::string& output() const { return out_; }

    // Sends SIGTERM to the program.
    void terminate();
    // Sends sig to the program.
    void send(int sig);
    // Waits for the end and reads all the program wrote; exit code, or 128 +
    // signal number.
    int wait_exit();

  private:
    bool read_more();
    // Whether the program runs and what it wrote, for a failure's message.
    std::string state() const;
    void drain();

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    termios initial_{};
    termios final_{};
    std::string out_;
    std::size_t pos_ = 0;
    int status_ = -1;
};

// True when the two settings are the same in every field that stty shows.
bool same_mode(const termios& a, const termios& b);

}  // namespace test
