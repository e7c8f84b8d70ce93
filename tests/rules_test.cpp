// The board rules: placing, the line test, finding the selected symbol.
#include <gtest/gtest.h>

#include "game.h"

namespace {

// The values a cell holds once a player's symbol is on it. They must stay clear of the free-cell
// codes, which set_board starts at 10.
constexpr std::int8_t P1 = 2, P2 = 5;

// A board from nine cells, 0 for "free" (given its initial filler code).
void set_board(std::initializer_list<std::int8_t> cells) {
    // k is the cell number, 1 to 9 row by row, so cell 6 goes to matrix[1][2]. Nine values are
    // expected: a shorter list leaves the remaining cells as they were, a longer one writes past
    // the third row.
    int k = 1;
    for (std::int8_t v : cells) {
        // Each free cell gets its own code, 10 for cell 1 up to 18 for cell 9, so no two free
        // cells are equal.
        pc::matrix[(k - 1) / 3][(k - 1) % 3] = v == 0 ? static_cast<std::int8_t>(9 + k) : v;
        ++k;
    }
}

// The rules work on globals in pc, so each test starts from an empty board and cleared state.
class Rules : public ::testing::Test {
protected:
    void SetUp() override {
        set_board({0, 0, 0, 0, 0, 0, 0, 0, 0});
        pc::success = 0;
        pc::cur_player_symb = 0;
        pc::highlight = 0;
    }
};

TEST_F(Rules, InsertStoresIntoAFreeCellOnly) {
    EXPECT_EQ(pc::insert(5, P1), 1);
    EXPECT_EQ(pc::matrix[1][1], P1);
    EXPECT_EQ(pc::insert(5, P2), 0);
    EXPECT_EQ(pc::insert(5, P1), 0);
    EXPECT_EQ(pc::matrix[1][1], P1);
    for (std::int16_t pos : {0, 10, -1, 100}) EXPECT_EQ(pc::insert(pos, P2), 0) << pos;
    // Neither the refused calls nor the accepted one may have touched another cell.
    for (int k = 1; k <= 9; ++k) {
        if (k == 5) continue;
        EXPECT_EQ(pc::matrix[(k - 1) / 3][(k - 1) % 3], 9 + k);
    }
}

TEST_F(Rules, InsertTreatsEveryFillerCodeAsFree) {
    for (std::int8_t filler : {pc::kLeftBehindDown, pc::kLeftBehindUp, pc::kLeftBehindLeft, pc::kLeftBehindRight}) {
        pc::matrix[2][2] = filler;
        EXPECT_EQ(pc::insert(9, P2), 1);
        EXPECT_EQ(pc::matrix[2][2], P2);
    }
}

TEST_F(Rules, EveryLineOfEitherPlayerIsFound) {
    const int lines[8][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 4, 7}, {2, 5, 8}, {3, 6, 9}, {1, 5, 9}, {3, 5, 7}};
    for (std::int8_t symbol : {P1, P2}) {
        for (const auto& line : lines) {
            // The framework runs SetUp once per test, not per pass; without this call the previous
            // line and its success flag would remain and hide a miss.
            SetUp();
            for (int k : line) pc::matrix[(k - 1) / 3][(k - 1) % 3] = symbol;
            EXPECT_EQ(pc::isasuccess(), 1) << line[0] << line[1] << line[2];
            EXPECT_EQ(pc::success, 1);
        }
    }
}

TEST_F(Rules, MixedLinesAndFillersAreNoLine) {
    // The last two boards hold three equal codes in a row and in a column, so equality alone must
    // not count as a line.
    struct Case {
        const char* name;
        std::initializer_list<std::int8_t> board;
    } cases[] = {
        {"initial board", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"two and an opponent", {P1, P1, P2, 0, 0, 0, 0, 0, 0}},
        {"two and a free cell", {P1, 0, P1, 0, P2, P2, 0, 0, 0}},
        {"equal left-behind codes", {35, 35, 35, P1, P2, P1, P2, P1, P2}},
        {"equal codes in a column", {64, P1, P2, 64, P2, P1, 64, P1, P2}},
    };
    for (const Case& c : cases) {
        set_board(c.board);
        EXPECT_EQ(pc::isasuccess(), 0) << c.name;
        EXPECT_EQ(pc::success, 0) << c.name;
    }
}

TEST_F(Rules, GetIjCountsTheMoversSymbolsInCellOrder) {
    set_board({P1, P2, P1, 0, P2, 0, P1, 0, P2});
    pc::cur_player_symb = P2;
    struct Case {
        std::int16_t highlight;
        std::int16_t found, row, column;
    } cases[] = {{1, 1, 0, 1}, {2, 1, 1, 1}, {3, 1, 2, 2}, {0, 0, -7, -7}, {4, 0, -7, -7}};
    for (const Case& c : cases) {
        pc::highlight = c.highlight;
        std::int16_t row = -7, column = -7;
        EXPECT_EQ(pc::get_ij(&row, &column), c.found) << c.highlight;
        EXPECT_EQ(row, c.row) << c.highlight;
        EXPECT_EQ(column, c.column) << c.highlight;
    }
}

TEST_F(Rules, ScancodeTableOfTheNumberKeys) {
    const std::int16_t table[][2] = {{2, 1},  {3, 2},  {4, 3},  {5, 4},  {6, 5},  {7, 6},  {8, 7},
                                     {9, 8},  {10, 9}, {11, 0}, {71, 7}, {72, 8}, {73, 9}, {75, 4},
                                     {76, 5}, {77, 6}, {79, 1}, {80, 2}, {81, 3}, {82, 0}};
    for (const auto& row : table) EXPECT_EQ(pc::scancode2_num(row[0]), row[1]) << row[0];
    // Other codes come back unchanged, so code 1 gives 1, just as the digit key with code 2 does.
    for (std::int16_t other : {1, 12, 15, 30, 59, 74, 78, 83, 200}) EXPECT_EQ(pc::scancode2_num(other), other);
}

}  // namespace
