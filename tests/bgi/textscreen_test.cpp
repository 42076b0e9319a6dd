// The text screen in the window: the terminal emulator's cells as the
// programs on its terminal left them.
#include "platform/bgi/textscreen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<std::uint32_t>;

Pixels render() {
    Pixels p(static_cast<std::size_t>(bgi::text::kWidth) * bgi::text::kHeight);
    bgi::text::render(p.data(), bgi::text::kWidth);
    return p;
}

void feed(const std::string& bytes) {
    bgi::text::feed(bytes.data(), bytes.size());
}

// The text screen takes the process's standard streams: each case runs in a
// child of its own, which ends with 0 when the cells came back, 1 when they
// did not, 2 when the alternate screen showed nothing of its own and 3 when
// no terminal could be had.
int alternate_screen_round_trip(const std::string& before, const std::string& enter,
                                const std::string& leave) {
    if (!bgi::text::start()) return 3;
    feed(before);
    const Pixels primary = render();
    feed(enter + "\x1b[H\x1b[2J" + std::string(80 * 24, 'k') + "\x1b[5;7H");
    const Pixels alternate = render();
    feed(leave);
    const Pixels after = render();
    if (alternate == primary) return 2;
    return after == primary ? 0 : 1;
}

TEST(TextScreen, LeavingTheAlternateScreenRestoresThePrimaryScreen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // What a pager or a shell left, with the cursor in mid-line: an editor
    // that draws on the alternate screen (1049 as vim and less do with
    // TERM=xterm, 1047 with the cursor saved apart) gives every cell and the cursor back.
    const std::string before =
        "\x1b[H\x1b[2JSize 120670 bytes\r\nEntries 21\r\n\x1b[1;33mshell> \x1b[0mecho";
    const struct {
        const char* enter;
        const char* leave;
    } cases[] = {
        {"\x1b[?1049h", "\x1b[?1049l"},
        {"\x1b"
         "7\x1b[?1047h",
         "\x1b[?1047l\x1b"
         "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enter + 1);
        EXPECT_EXIT(std::_Exit(alternate_screen_round_trip(before, c.enter, c.leave)),
                    ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
