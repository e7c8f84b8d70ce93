// The board screen drawn from the game state.
#include <gtest/gtest.h>

#include "game.h"
#include "support.h"

using testing_support::Outcome;
using testing_support::run_program;

namespace {

// The players' symbols are code page 437 codes, 2 the dark face and 5 the club, and the board
// cells hold these same numbers.
constexpr std::int8_t P1 = 2, P2 = 5;
// The board point of cell k (1..9).
int point_row(int k) { return 6 + 6 * ((k - 1) / 3); }
// Cell 6, for example, is at row 6 + 6 * 1 = 12 and column 20 + 19 * 2 = 58.
int point_column(int k) { return 20 + 19 * ((k - 1) % 3); }

// The game state lives in globals that outlast a test, so each test starts from the reset in
// SetUp, then sets its position, and only then draws.
class Display : public ::testing::Test {
protected:
    void SetUp() override {
        // Free cells get the numbers 10 to 18, all different and none equal to a player's symbol.
        for (int k = 1; k <= 9; ++k) pc::matrix[(k - 1) / 3][(k - 1) % 3] = static_cast<std::int8_t>(9 + k);
        pc::success = 0;
        pc::success_symbol = 0;
        pc::cur_player_symb = 0;
        pc::highlight = 0;
    }
    // Writes the cell directly, with no turn or rule applied, so a test can set up whatever
    // position it needs.
    void place(int k, std::int8_t v) { pc::matrix[(k - 1) / 3][(k - 1) % 3] = v; }
    Outcome draw() {
        return run_program("", [] {
            pc::fillcolor(0, 0, 24, 79, 'z', 7, 7, 1);  // whatever stood there before goes
            pc::displaymatrix();
        });
    }
};

// The grid has three horizontal bars one row thick and three vertical bars three columns wide. The
// vertical ones stop at row 17 because the bottom bar already fills row 18.
bool on_bar(int row, int column) {
    bool bar_row = (row == 6 || row == 12 || row == 18) && column >= 20 && column <= 58;
    bool bar_column = row >= 6 && row <= 17 &&
                      ((column >= 20 && column <= 22) || (column >= 38 && column <= 40) || (column >= 56 && column <= 58));
    return bar_row || bar_column;
}

TEST_F(Display, InitialBoardGridLegendAndNoSymbols) {
    auto out = draw();
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            bool legend = (row == 1 || row == 2) && column >= 3 && column <= 13;
            // The legend's cells have their own text and colours, checked after the loop.
            if (legend) continue;
            ASSERT_EQ(out.ch(row, column), ' ') << row << "," << column;
            ASSERT_EQ(out.attr(row, column), on_bar(row, column) ? 0x22 : 0x11) << row << "," << column;
        }
    EXPECT_EQ(out.text(1, 3, 12), "PLAYER 1: ");
    EXPECT_EQ(out.ch(1, 13), P1);
    EXPECT_EQ(out.text(2, 3, 12), "PLAYER 2: ");
    EXPECT_EQ(out.ch(2, 13), P2);
    EXPECT_EQ(out.attr(2, 13), 0x1E);
    EXPECT_EQ(out.console.attribute, 0x1E);  // left for the help page
}

TEST_F(Display, FillerCodesAreNeverDrawn) {
    // These four codes are printable characters, so one that was drawn would show up in place of
    // the bar's blank.
    place(1, 126);
    place(2, 33);
    place(3, 64);
    place(4, 35);
    auto out = draw();
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(out.ch(point_row(k), point_column(k)), ' ');
        EXPECT_EQ(out.attr(point_row(k), point_column(k)), 0x22);
    }
}

TEST_F(Display, PlacementShowsSteadySymbols) {
    place(1, P1);
    place(5, P2);
    place(9, P1);
    auto out = draw();
    for (int k : {1, 5, 9}) EXPECT_EQ(out.attr(point_row(k), point_column(k)), 0x0E) << k;
    EXPECT_EQ(out.ch(point_row(5), point_column(5)), P2);
}

TEST_F(Display, MoversSelectedSymbolBlinksOnRed) {
    place(3, P1);
    place(4, P1);
    place(8, P1);
    place(1, P2);
    pc::cur_player_symb = P1;
    // Player 1 holds cells 3, 4 and 8, and the second of them in cell order is cell 4, at row 12,
    // column 20.
    pc::highlight = 2;
    auto out = draw();
    EXPECT_EQ(out.ch(12, 20), P1);
    // 0xCE is the blink bit 0x80, red background 0x40 and yellow 0x0E.
    EXPECT_EQ(out.attr(12, 20), 0xCE);
    for (int k : {3, 8, 1}) EXPECT_EQ(out.attr(point_row(k), point_column(k)), 0x0E) << k;
}

TEST_F(Display, WinnersSymbolsBlinkAndNothingIsRed) {
    place(3, P2);
    place(5, P2);
    place(7, P2);
    place(1, P1);
    place(2, P1);
    place(9, P1);
    pc::success = 1;
    pc::success_symbol = P2;
    pc::cur_player_symb = P2;
    // Selection is left on for the winner on purpose: the win must override it, or one of the
    // winning symbols would be red, 0xCE, instead of blinking on black, 0x8E.
    pc::highlight = 1;
    auto out = draw();
    for (int k : {3, 5, 7}) EXPECT_EQ(out.attr(point_row(k), point_column(k)), 0x8E) << k;
    for (int k : {1, 2, 9}) EXPECT_EQ(out.attr(point_row(k), point_column(k)), 0x0E) << k;
}

TEST_F(Display, DrawingTwiceGivesTheSameScreen) {
    place(2, P1);
    auto once = draw();
    auto twice = run_program("", [] {
        pc::displaymatrix();
        pc::print2vdu(24, 22, "! PRESS A NUMBER TO PLACE A SYMBOL !", 1, 7, 0);
        pc::displaymatrix();
    });
    // The first screen was drawn over a page full of z, the second over its own earlier drawing
    // plus a message on row 24. They match only if displaymatrix repaints every cell and leaves
    // the state it reads unchanged.
    EXPECT_EQ(once.video, twice.video);
}

}  // namespace
