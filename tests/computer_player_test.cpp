// The computer player's parts: the solved game, the levels of play, reading the screen and
// the keys it types for a move.
#include <gtest/gtest.h>

#include <string_view>

#include "fresh_game.h"
#include "keystrokes.h"
#include "screen_reader.h"
#include "script.h"
#include "solver.h"
#include "strategy.h"
#include "support.h"

using namespace players;
using Outcome = Value::Outcome;

namespace {

// "X" player 1, "O" player 2, "." free; cells 1 to 9 row by row.
Position board(std::string_view cells, Player to_move) {
    Position position;
    for (int cell = 0; cell < kCells; ++cell)
        position.cells[cell] = cells[cell] == 'X' ? Player::first : cells[cell] == 'O' ? Player::second : Player::none;
    position.to_move = to_move;
    return position;
}

std::string describe(const Position& position) {
    std::string text;
    for (Player cell : position.cells) text += cell == Player::first ? 'X' : cell == Player::second ? 'O' : '.';
    return text + (position.to_move == Player::first ? " 1 to move" : " 2 to move");
}

// Every position play can reach that is not over yet.
template <typename Check>
void for_each_position_in_play(Check check) {
    for (std::size_t i = 0; i < kPositionIndices; ++i) {
        Position position = position_at(i);
        if (position.possible() && !position.finished()) check(position);
    }
}

TEST(Solver, KnownPositions) {
    const Player one = Player::first, two = Player::second;
    struct Case {
        const char* why;
        const char* cells;
        Player to_move;
        Value value;
    } cases[] = {
        {"the start: player 1 wins, in nine plies", ".........", one, {Outcome::win, 9}},
        {"a centre opening loses for player 2", "....X....", two, {Outcome::loss, 8}},
        {"a corner opening holds for ever", "X........", two, {Outcome::draw, 0}},
        {"an edge opening even loses for player 1", ".X.......", two, {Outcome::win, 7}},
        {"the fifth placement completes 1-2-3", "XX.OO....", one, {Outcome::win, 1}},
        {"6 up to 3 completes 1-2-3", "XX.OOX.O.", one, {Outcome::win, 1}},
        // Player 2's only move is 4 down to 7; then 6 down to 9 completes 1-5-9.
        {"every move lets 1-5-9 in", "XOOOXX...", two, {Outcome::loss, 2}},
        {"a line is made: the game is over", "XXXOO....", two, {Outcome::loss, 0}},
    };
    const Solution& solution = solved_game();
    for (const Case& c : cases) {
        Position position = board(c.cells, c.to_move);
        ASSERT_TRUE(position.possible()) << c.why;
        EXPECT_EQ(solution.value(position), c.value) << c.why;
    }
}

// Each value is what its moves make it: a win has a move to a loss one ply shorter and none
// shorter; a loss has only moves to wins, the longest one ply shorter; a draw has no move to
// a loss and one to a draw. The mover always has a move.
TEST(Solver, EveryValueFollowsFromItsMoves) {
    const Solution& solution = solved_game();
    for_each_position_in_play([&](const Position& position) {
        MoveList moves = legal_moves(position);
        ASSERT_FALSE(moves.empty()) << describe(position);
        int shortest_loss = 1 << 30, longest_win = -1;
        bool draw_move = false;
        for (Move move : moves) {
            Value next = solution.value(after(position, move));
            if (next.outcome == Outcome::loss) shortest_loss = std::min<int>(shortest_loss, next.plies);
            if (next.outcome == Outcome::win) longest_win = std::max<int>(longest_win, next.plies);
            draw_move |= next.outcome == Outcome::draw;
        }
        Value value = solution.value(position);
        switch (value.outcome) {
            case Outcome::win: ASSERT_EQ(value.plies, shortest_loss + 1) << describe(position); break;
            case Outcome::loss:
                ASSERT_FALSE(draw_move || shortest_loss < (1 << 30)) << describe(position);
                ASSERT_EQ(value.plies, longest_win + 1) << describe(position);
                break;
            case Outcome::draw: ASSERT_TRUE(draw_move && shortest_loss == (1 << 30)) << describe(position); break;
        }
    });
}

TEST(Levels, PerfectMovesKeepTheValue) {
    const Solution& solution = solved_game();
    Random random(1);
    for_each_position_in_play([&](const Position& position) {
        Value value = solution.value(position);
        for (int n = 0; n < 3; ++n) {
            Value next = solution.value(after(position, perfect_move(solution, position, random)));
            switch (value.outcome) {
                case Outcome::win: ASSERT_EQ(next, (Value{Outcome::loss, std::uint16_t(value.plies - 1)})) << describe(position); break;
                case Outcome::loss: ASSERT_EQ(next, (Value{Outcome::win, std::uint16_t(value.plies - 1)})) << describe(position); break;
                case Outcome::draw: ASSERT_EQ(next.outcome, Outcome::draw) << describe(position); break;
            }
        }
    });
}

// The opponent, to move, has a move that makes a line.
bool line_at_once(const Position& position) {
    for (Move move : legal_moves(position))
        if (after(position, move).finished()) return true;
    return false;
}

TEST(Levels, EasyTakesAWinAndGoodNeverHandsOneOver) {
    const Solution& solution = solved_game();
    Random random(2);
    int easy_wins = 0, good_choices = 0;
    for_each_position_in_play([&](const Position& position) {
        bool can_win = false, can_stay_safe = false;
        for (Move move : legal_moves(position)) {
            Position next = after(position, move);
            can_win |= next.finished();
            can_stay_safe |= next.finished() || !line_at_once(next);
        }
        for (int n = 0; n < 4; ++n) {
            if (can_win) {
                ASSERT_TRUE(after(position, easy_move(position, random)).finished()) << describe(position);
                ++easy_wins;
            }
            Position next = after(position, good_move(solution, position, random));
            if (can_stay_safe) {
                ASSERT_TRUE(next.finished() || !line_at_once(next)) << describe(position);
            }
            ++good_choices;
        }
    });
    EXPECT_GT(easy_wins, 0);
    EXPECT_GT(good_choices, 0);
}

// The game's real screens, after a script, as the computer reads them.
std::optional<MoveRequest> request_after(std::string_view script) {
    auto outcome = testing_support::run_fresh_game(script);
    pc::VideoBuffer page;
    for (int i = 0; i < pc::kVideoBytes; ++i) page.write(i, outcome.video[static_cast<std::size_t>(i)]);
    return read_move_request(page);
}

TEST(ScreenReader, ReadsTheBoardOnlyWhenAMoveIsAskedFor) {
    const Player one = Player::first, two = Player::second;
    struct Case {
        const char* script;
        const char* cells;  // nullptr: no move asked for
        Player to_move;
        int selected_cell;  // 1..9, 0 for none
    } cases[] = {
        {"", nullptr, one, 0},                       // the title
        {"F1", nullptr, one, 0},                     // the help page
        {"x", ".........", one, 0},
        {"x 5", "....X....", two, 0},
        {"x 5 5", nullptr, two, 0},                  // the refused-cell box
        {"x 5 Esc", nullptr, two, 0},                // the exit question
        {"x 5 Esc n", "....X....", two, 0},
        {"x 1 2 3 7 8 9", "XOX...OXO", one, 1},      // movement: the first symbol selected
        {"x 1 2 3 7 8 9 Tab", "XOX...OXO", one, 3},
        {"x 1 2 3 7 8 9 Tab Tab", "XOX...OXO", one, 8},
        {"x 1 2 3 7 8 9 Down", ".OXX..OXO", two, 2},  // player 2's first symbol is on 2
        {"x 1 2 3 7 8 9 Up", nullptr, one, 0},       // the refused-move box
        {"x 1 4 2 5 3", nullptr, one, 0},            // won: the box, no indicator
    };
    for (const Case& c : cases) {
        auto request = request_after(c.script);
        if (!c.cells) {
            EXPECT_FALSE(request) << c.script;
            continue;
        }
        ASSERT_TRUE(request) << c.script;
        EXPECT_EQ(describe(request->position), describe(board(c.cells, c.to_move))) << c.script;
        EXPECT_EQ(request->selected_cell.value_or(-1) + 1, c.selected_cell) << c.script;
    }
}

// Text is found where it stands in whole on one row, in its characters, never in the
// attribute bytes between them nor across the end of a row.
TEST(ScreenReader, APageShowsTextOnlyInTheCharactersOfOneRow) {
    auto page_with = [](int row, int column, std::string_view text, std::uint8_t attribute) {
        pc::VideoBuffer page;
        for (std::size_t i = 0; i < text.size(); ++i) {
            int offset = pc::cell_offset(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column + static_cast<int>(i)));
            page.write(offset, static_cast<std::uint8_t>(text[i]));
            page.write(offset + 1, attribute);
        }
        return page;
    };
    struct Case {
        int row, column;
        std::string_view written;
        std::uint8_t attribute;
        std::string_view asked;
        bool shown;
    } cases[] = {
        {0, 0, "WON BY", 0x1F, "WON BY", true},
        {24, 74, "WON BY", 0x1F, "WON BY", true},      // the last cells of the page
        {12, 30, "WON BY", 0x1F, "ON B", true},
        {12, 30, "WON BY", 0x1F, "WON BX", false},
        {3, 77, "WON BY", 0x1F, "WON BY", false},      // runs on into the next row
        {3, 10, "ABAB", 'W', "WON", false},            // the first letter only as colours
        {3, 10, "AWON", 'W', "WON", true},             // ... and then as a character too
    };
    for (const Case& c : cases)
        EXPECT_EQ(page_shows(page_with(c.row, c.column, c.written, c.attribute), c.asked), c.shown)
            << c.written << " at " << c.row << "," << c.column << ", asked " << c.asked;
}

TEST(Keystrokes, DigitInPlacementTabsThenArrowInMovement) {
    Position movement = board("XOX...OXO", Player::first);  // player 1 on 1, 3 and 8
    struct Case {
        Position position;
        Move move;
        int selected_cell;  // 0..8
        const char* tokens;
    } cases[] = {
        {board(".........", Player::first), {Move::kPlacing, 4}, 0, "5"},
        {board("....X....", Player::second), {Move::kPlacing, 8}, 0, "9"},
        {movement, {0, 3}, 0, "Down"},
        {movement, {2, 5}, 0, "Tab Down"},
        {movement, {7, 4}, 0, "Tab Tab Up"},
        {movement, {0, 3}, 2, "Tab Tab Down"},  // round from the second back to the first
        {movement, {2, 5}, 7, "Tab Tab Down"},
        {movement, {7, 4}, 7, "Up"},
    };
    for (const Case& c : cases) {
        auto keys = keys_for(c.position, c.move, c.selected_cell);
        std::string tokens;
        for (const Keystroke& key : keys) {
            if (!tokens.empty()) tokens += ' ';
            tokens += key.token;
            // What the script language means by the token is what is typed.
            auto scripted = script::key_for_token(key.token);
            ASSERT_TRUE(scripted) << key.token;
            EXPECT_EQ(*scripted, key.key) << key.token;
        }
        EXPECT_EQ(tokens, c.tokens);
    }
}

}  // namespace
