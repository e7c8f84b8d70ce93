// The computer at the keyboard of a real terminal: it plays player 2 against keys typed into
// a pseudo-terminal, at a pace a person can follow, and keeps the person's keys out of its
// move.
#include <gtest/gtest.h>

#include <chrono>

#include "pty_terminal.h"
#include "terminal_helpers.h"

using namespace testing_support;

namespace {

int clubs_on_board(const PtyTerminal& t) {
    int n = 0;
    for (int cell = 0; cell < 9; ++cell) n += t.glyph(6 + 6 * (cell / 3), 20 + 19 * (cell % 3)) == 0x2663;
    return n;
}

TEST(TerminalComputer, PlaysPlayerTwoAndHoldsBackTypedKeys) {
    PtyTerminal t(25, 80, tapatan({"--mute", "--computer", "2", "--level", "perfect", "--seed", "1"}));
    ASSERT_TRUE(shows(t, [&] { return title_shown(t); }));
    t.send("x");
    ASSERT_TRUE(shows(t, [&] { return row_has(t, 0, "PLAYER 1") && row_has(t, 24, "PLACE A SYMBOL"); }));

    // Esc typed while the computer looks at the board waits until its move is made, then
    // asks the person the exit question.
    auto typed = std::chrono::steady_clock::now();
    t.send("5");
    t.settle(100);
    t.send("\x1b");
    ASSERT_TRUE(shows(t, [&] { return row_has(t, 6, "ARE YOU SURE TO EXIT[Y/N] ???"); }));
    auto answered = std::chrono::steady_clock::now();
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(answered - typed).count(), 550);
    t.send("n");
    ASSERT_TRUE(shows(t, [&] { return !row_has(t, 6, "ARE YOU SURE"); }));
    EXPECT_EQ(clubs_on_board(t), 1);
    EXPECT_EQ(t.glyph(12, 39), 0x263Bu);  // the person's face in the centre
    EXPECT_TRUE(row_has(t, 0, "PLAYER 1"));

    // Ctrl+C during the computer's turn still ends the game at once.
    t.send("1");
    t.settle(100);
    t.send("\x03");
    EXPECT_EQ(t.wait_exit(), 130);
    EXPECT_EQ(clubs_on_board(t), 1);
}

}  // namespace
