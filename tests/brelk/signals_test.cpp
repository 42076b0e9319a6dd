// The run lock of BRELKs started together, and BRELK ended by a signal: the
// lock goes, the terminal gets its mode back, the program BRELK ran ends too.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "tests/brelk/install.hpp"
#include "tests/keyboard/pty.hpp"

namespace brelk_test {
namespace {

// Waits, at most 20 s, until done() holds.
template <class Done>
bool wait_until(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(RunLock, OfTwoStartedTogetherExactlyOneRuns) {
    Install in;
    const fs::path lock = in.brelk() / "brelk.run";
    for (int pair = 0; pair < 50; ++pair) {
        SCOPED_TRACE(pair);
        // Their keys come from pipes held open here: the one that runs waits
        // at its first key until the other has ended.
        test::Started a = in.start(std::nullopt, {{"BRELK_SCREENSHOTS", std::nullopt}});
        test::Started b = in.start(std::nullopt, {{"BRELK_SCREENSHOTS", std::nullopt}});
        pollfd ended[2] = {{a.pidfd, POLLIN, 0}, {b.pidfd, POLLIN, 0}};
        int first = poll(ended, 2, 20000);
        bool a_first = first > 0 && ended[0].revents;
        test::Started& loser = a_first ? a : b;
        test::Started& winner = a_first ? b : a;
        EXPECT_EQ(first, 1);  // one ended, alone
        EXPECT_EQ(test::finish(loser), 50);
        EXPECT_FALSE(test::has_ended(winner));
        EXPECT_TRUE(fs::exists(lock));
        // The end of its keys is an Esc at the main menu.
        EXPECT_EQ(test::finish(winner), 0);
        EXPECT_FALSE(fs::exists(lock));
        if (HasFailure()) break;
    }
}

TEST(RunLock, ADanglingLinkAtTheLockIsNotFollowed) {
    Install in;
    fs::create_symlink(in.root() / "victim", in.brelk() / "brelk.run");
    auto r = in.run("{Esc}");
    EXPECT_EQ(r.exit_code, 50);
    EXPECT_FALSE(fs::exists(in.root() / "victim"));
    EXPECT_TRUE(fs::is_symlink(in.brelk() / "brelk.run"));
}

struct SignalCase {
    int sig;
    int exit_code;  // as the parent sees it
};

const SignalCase kSignals[] = {
    {SIGTERM, 128 + SIGTERM},
    {SIGQUIT, 128 + SIGTERM},  // ends BRELK as SIGTERM does, without a core file
    {SIGHUP, 128 + SIGHUP},
    {SIGINT, 128 + SIGINT},
};

TEST(Signals, AtAKeyWaitEndBrelkWithItsLockGoneAndTheTerminalRestored) {
    Install in;
    for (const SignalCase& c : kSignals) {
        SCOPED_TRACE(c.sig);
        const fs::path before = fs::current_path();
        fs::current_path(in.brelk());
        test::PtyProgram brelk({(in.brelk() / "brelk").string()},
                               {{"BRELK_SCREENSHOTS", std::nullopt}});
        fs::current_path(before);
        // At its first key wait the terminal is in raw mode.
        ASSERT_TRUE(
            wait_until([&] { return !test::same_mode(brelk.mode(), brelk.initial_mode()); }));
        brelk.send(c.sig);
        EXPECT_EQ(brelk.wait_exit(), c.exit_code);
        EXPECT_TRUE(test::same_mode(brelk.mode(), brelk.initial_mode()));
        EXPECT_FALSE(fs::exists(in.brelk() / "brelk.run"));
    }
}

TEST(Signals, ArePassedOnToTheProgramThatRuns) {
    Install in;
    for (const SignalCase& c : kSignals) {
        if (c.sig == SIGINT) continue;  // the keyboard's interrupt is the program's alone
        SCOPED_TRACE(c.sig);
        fs::remove(in.root() / "record.txt");
        // [Z] runs COMSPEC, here a program that waits until a signal ends it.
        test::Started brelk = in.start("z {Esc}", {{"COMSPEC", (in.brelk() / "sleeper").string()}});
        pid_t child = -1;
        ASSERT_TRUE(wait_until([&] {
            std::string record = fs::exists(in.root() / "record.txt") ? in.record() : "";
            size_t at = record.find("\npid ");
            if (at == std::string::npos || record.back() != '\n') return false;
            child = std::stoi(record.substr(at + 5));
            return true;
        }));
        ::kill(brelk.pid, c.sig);
        EXPECT_EQ(test::finish(brelk), c.exit_code);
        errno = 0;
        EXPECT_EQ(::kill(child, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        if (errno != ESRCH) ::kill(child, SIGKILL);
        EXPECT_FALSE(fs::exists(in.brelk() / "brelk.run"));
    }
}

}  // namespace
}  // namespace brelk_test
