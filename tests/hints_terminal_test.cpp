// Hints in a real terminal: on row 26 where the terminal has it, updated at each turn, and
// nowhere in a terminal of 25 rows, whose picture stays the PC's alone.
#include <gtest/gtest.h>

#include <string>

#include "pty_terminal.h"
#include "terminal_helpers.h"

using namespace testing_support;

namespace {

TEST(TerminalHints, OnRow26WhereThereIsOne) {
    PtyTerminal t(30, 100, tapatan({"--mute", "--hints"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    EXPECT_EQ(t.row_text(25).find_first_not_of(' '), std::string::npos);  // no hint on the title
    t.send("x");
    ASSERT_TRUE(shows(t, [&] { return row_has(t, 25, "player 1 to move: wins in 9, best 5"); }));
    EXPECT_EQ(t.row_text(25).rfind("player 1", 0), 0u);
    t.send("5");
    ASSERT_TRUE(shows(t, [&] { return row_has(t, 25, "player 2 to move: loses in 8"); }));
    EXPECT_FALSE(row_has(t, 25, "player 1"));  // the old line is gone, not left behind
    EXPECT_FALSE(row_has(t, 26, "player"));
    // A resize draws the strip again.
    t.resize(27, 90);
    ASSERT_TRUE(shows(t, [&] { return row_has(t, 25, "player 2 to move: loses in 8"); }));
    t.send("\x03");
    EXPECT_EQ(t.wait_exit(), 130);
}

// A slide's arrow where the locale is UTF-8, a plain stand-in where it is not.
TEST(TerminalHints, ASlideInEitherLocale) {
    for (const char* lang : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(lang);
        PtyTerminal t(26, 80, tapatan({"--mute", "--hints"}), {std::string("LANG=") + lang});
        ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
        t.send("x513746");
        const std::string best = std::string(lang) == "C" ? "best 3>2" : "best 3\u21922";
        ASSERT_TRUE(shows(t, [&] { return row_has(t, 25, "player 1 to move: holds, " + best); })) << t.row_text(25);
        t.send("\x03");
        EXPECT_EQ(t.wait_exit(), 130);
    }
}

TEST(TerminalHints, NowhereInATerminalOf25Rows) {
    PtyTerminal t(25, 80, tapatan({"--mute", "--hints"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send("x");
    ASSERT_TRUE(shows(t, [&] { return row_has(t, 0, "PLAYER 1") && row_has(t, 24, "PLACE A SYMBOL"); }));
    for (int row = 0; row < 25; ++row) EXPECT_FALSE(row_has(t, row, "to move:")) << row;
    t.send("\x03");
    EXPECT_EQ(t.wait_exit(), 130);
}

}  // namespace
