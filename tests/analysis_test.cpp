// The analysis of a played game: moves read off the screens of a headless run, valued for
// the player who made them, the mistakes marked; the report's lines and the chart. The
// expectations are facts known without the solver (how each opening ends, what an
// immediate line or an unblocked threat is worth), checked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis.h"
#include "binary.h"
#include "chart.h"
#include "computer_player.h"
#include "fresh_game.h"
#include "hints.h"
#include "report.h"
#include "run_analysis.h"
#include "script.h"
#include "solver.h"
#include "strategy.h"

using namespace analysis;
using players::Player;

namespace {

Analysis analysed(std::string_view keys, const pc::Seating& seating = {}) {
    auto parsed = script::parse(std::string(keys));
    EXPECT_TRUE(std::holds_alternative<script::Script>(parsed)) << keys;
    return testing_support::on_fresh_thread(
        [&] { return analyse_script(std::get<script::Script>(std::move(parsed)), pc::main, seating); });
}

std::vector<std::string> made(const Analysis& analysis) {
    std::vector<std::string> moves;
    for (const AnalysedMove& move : analysis.moves) moves.push_back(players::move_words(move.move));
    return moves;
}

std::set<int> mistakes(const Analysis& analysis) {
    std::set<int> numbers;
    for (const AnalysedMove& move : analysis.moves)
        if (move.mistake) numbers.insert(move.number);
    return numbers;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// Player 1 wins by force only from the centre; a corner lets player 2 hold, an edge lets
// player 2 win. Read off the screen after one placement of each kind.
TEST(Analysis, EachOpeningIsWorthWhatTheGameIsKnownToBe) {
    struct Case {
        const char* keys;
        const char* after;
        bool mistake;
    } cases[] = {
        {"x 5", "wins in 8", false},  // the win in 9 plies goes on
        {"x 1", "holds", true},   {"x 3", "holds", true},   {"x 7", "holds", true},   {"x 9", "holds", true},
        {"x 2", "loses in 7", true}, {"x 4", "loses in 7", true}, {"x 6", "loses in 7", true}, {"x 8", "loses in 7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Analysis analysis = analysed(c.keys);
        ASSERT_EQ(analysis.moves.size(), 1u);
        const AnalysedMove& opening = analysis.moves[0];
        EXPECT_EQ(opening.mover, Player::first);
        EXPECT_EQ(players::value_words(opening.before), "wins in 9");
        EXPECT_EQ(players::value_words(opening.after), c.after);
        EXPECT_EQ(opening.mistake, c.mistake);
        if (c.mistake) {
            EXPECT_EQ(players::move_words(*opening.best), "5");
        }
        EXPECT_EQ(analysis.ending, Ending::out_of_keys);
    }
}

// Short games worked out by hand: where a line is there to be made, and where a move leaves
// the opponent one.
TEST(Analysis, ShortGamesCheckedByHand) {
    // 1: a corner (a hold). 5: player 1 has 1 and 2 with 3 free, a win at once, and plays 9
    // instead, leaving 4 and 5 with 6 free: a win thrown into a loss; 6 completes 4-5-6.
    Analysis thrown = analysed("x 1 4 2 5 9 6 k x");
    EXPECT_EQ(made(thrown), (std::vector<std::string>{"1", "4", "2", "5", "9", "6"}));
    ASSERT_EQ(thrown.moves.size(), 6u);
    EXPECT_TRUE(thrown.moves[0].mistake);
    const AnalysedMove& fifth = thrown.moves[4];
    EXPECT_EQ(players::value_words(fifth.before), "wins in 1");
    EXPECT_EQ(players::value_words(fifth.after), "loses in 1");
    EXPECT_TRUE(fifth.mistake);
    EXPECT_EQ(players::move_words(*fifth.best), "3");
    EXPECT_EQ(players::value_words(thrown.moves[5].before), "wins in 1");
    EXPECT_EQ(players::value_words(thrown.moves[5].after), "won");
    EXPECT_FALSE(thrown.moves[5].mistake);
    EXPECT_EQ(thrown.ending, Ending::won);
    EXPECT_EQ(thrown.winner, Player::second);

    // The centre: player 2 is lost whatever it answers, so its 1 is no mistake. Its 3 leaves
    // 2-5-8 open, a loss in 1, and player 1 takes the line.
    Analysis lost = analysed("x 5 1 2 3 8 k x");
    EXPECT_EQ(made(lost), (std::vector<std::string>{"5", "1", "2", "3", "8"}));
    ASSERT_EQ(lost.moves.size(), 5u);
    EXPECT_EQ(players::value_words(lost.moves[1].before), "loses in 8");
    EXPECT_FALSE(lost.moves[1].mistake);
    EXPECT_EQ(players::value_words(lost.moves[3].after), "loses in 1");
    EXPECT_EQ(players::value_words(lost.moves[4].before), "wins in 1");
    EXPECT_FALSE(lost.moves[4].mistake);
    EXPECT_EQ(lost.winner, Player::first);
}

// 1-5-9 completed on the top left corner, which the winner's box covers: the move is still
// read, from the cells in view.
TEST(Analysis, TheWinningMoveUnderTheWinnersBoxIsRead) {
    Analysis analysis = analysed("x 5 2 9 3 1 k x");
    EXPECT_EQ(made(analysis), (std::vector<std::string>{"5", "2", "9", "3", "1"}));
    EXPECT_EQ(analysis.winner, Player::first);
    EXPECT_EQ(players::value_words(analysis.moves.back().after), "won");
}

// Refused cells and slides, Tabs, the help page and an exit question answered N are not
// moves; a game left by Esc + Y says so.
TEST(Analysis, OnlyPlacementsAndSlidesAreMoves) {
    // Placements 5 1 3 7 4 6 leave 2, 8 and 9 free, player 1 on 3 (selected), 4 and 5.
    // Up from 3 is refused; two Tabs select 5, Down slides it to 8; player 2 slides 1 right.
    Analysis analysis = analysed("F1 x 5 5 k 1 Esc n 3 7 4 6 Up k Tab Tab Down Right Esc y x");
    EXPECT_EQ(made(analysis), (std::vector<std::string>{"5", "1", "3", "7", "4", "6", "5\u21928", "1\u21922"}));
    EXPECT_EQ(analysis.ending, Ending::quit);

    EXPECT_EQ(analysed("x 5 Esc y x").ending, Ending::quit);
    EXPECT_EQ(analysed("x 5 C-c").ending, Ending::broken_off);
    Analysis before_any = analysed("x Esc y x");
    EXPECT_TRUE(before_any.moves.empty());
    EXPECT_EQ(before_any.ending, Ending::quit);
}

// Keys typed ahead make moves no screen shows: read where one way of play alone leads to the
// next screen, or else where the digits typed, in their order, lead there (5 3 or 3 5 for
// player 1 around player 2's 1: the keys say which); said to be unseen where neither does
// (placements and then slides in one go: Tab and the arrows are no placement).
TEST(Analysis, MovesTypedAheadAreReadOrSaidToBeUnseen) {
    struct Case {
        const char* keys;
        std::vector<std::string> moves;
        std::vector<std::size_t> unseen;
    } cases[] = {
        {"x [ 5 1 ] 3 [ 7 4 ] 6", {"5", "1", "3", "7", "4", "6"}, {}},
        {"x 5 2 9 [ 3 1 ] k x", {"5", "2", "9", "3", "1"}, {}},  // the last under the winner's box
        {"x 5 1 3 7 4 6 [ Tab Tab Down Right ] Tab", {"5", "1", "3", "7", "4", "6", "5\u21928", "1\u21922"}, {}},
        {"x [ 5 1 3 ] 7", {"5", "1", "3", "7"}, {}},
        // A whole game typed at once, longer than the four plies tried for one way alone.
        {"x [ 5 1 9 3 7 ]", {"5", "1", "9", "3", "7"}, {}},
        {"x [ 1 4 2 5 3 ] k x", {"1", "4", "2", "5", "3"}, {}},  // won, under the winner's box
        // The keypad's and the cursor keys' cells; a refused cell, whose box takes the next key.
        {"x [ 5 Up 9 End ] 3", {"5", "8", "9", "1", "3"}, {}},
        {"x [ 5 5 x 1 9 3 Home ]", {"5", "1", "9", "3", "7"}, {}},
        {"x [ 5 1 3 7 4 6 Tab Tab Down ] Right", {"1\u21922"}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Analysis analysis = analysed(c.keys);
        EXPECT_EQ(made(analysis), c.moves);
        EXPECT_EQ(analysis.unseen, c.unseen);
    }
    std::vector<std::string> lines = lines_of(report(analysed("x [ 5 1 3 7 4 6 Tab Tab Down ] Right")));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("-     moves typed ahead showed on no screen", 0), 0u);
    EXPECT_EQ(lines[2].rfind("1     2       1\u21922 ", 0), 0u);
}

// The computer's moves are on the screen like anyone's: at the perfect level it wins from
// the centre in nine plies, never worse than the position allowed.
TEST(Analysis, TheComputersMovesAreReadToo) {
    std::optional<players::ComputerPlayer> computer;
    pc::Seating seating = [&](pc::Host& front_end) -> pc::Host& {
        return computer.emplace(front_end, Player::first,
                                players::chooser_for(players::Level::perfect, players::solved_game()), 0);
    };
    Analysis analysis = analysed("x 1 2 7 Down k x", seating);
    ASSERT_EQ(analysis.moves.size(), 9u);
    EXPECT_EQ(analysis.winner, Player::first);
    EXPECT_EQ(analysis.moves[0].move.to, 4);  // the centre
    for (const AnalysedMove& move : analysis.moves) {
        if (move.mover != Player::first) continue;
        EXPECT_FALSE(move.mistake) << move.number;
        EXPECT_EQ(players::value_words(move.before), "wins in " + std::to_string(10 - move.number)) << move.number;
    }
}

// The report's contract with scripts: one line per move starting with its number, the word
// "mistake" on exactly the mistakes' lines, then the end and one line per player.
TEST(Analysis, ReportLinesForPeopleAndScripts) {
    Analysis analysis = analysed("x 1 4 2 5 9 6 k x");
    std::vector<std::string> lines = lines_of(report(analysis));
    ASSERT_EQ(lines.size(), 1 + analysis.moves.size() + 3);
    for (const AnalysedMove& move : analysis.moves) {
        const std::string& line = lines[static_cast<std::size_t>(move.number)];
        SCOPED_TRACE(line);
        EXPECT_EQ(line.rfind(std::to_string(move.number) + " ", 0), 0u);
        EXPECT_EQ(line.find(" mistake") != std::string::npos, move.mistake);
    }
    EXPECT_EQ(lines[1], "1     1       1     wins in 9   holds       mistake, best 5");
    EXPECT_EQ(lines[6], "6     2       6     wins in 1   won");
    EXPECT_EQ(lines[7], "Player 2 wins with move 6.");
    EXPECT_EQ(lines[8].rfind("Player 1: 3 moves, mistakes: ", 0), 0u);
    EXPECT_NE(lines[8].find("the first at move 1"), std::string::npos);
    for (std::size_t i = 7; i < lines.size(); ++i) EXPECT_EQ(lines[i].find("mistake,"), std::string::npos);

    EXPECT_EQ(lines_of(report(analysed("x 5 Esc y x")))[2], "Ended by Esc + Y after move 1, player 2 to move.");
}

// One point for the start and one after each move; one ring per mistake.
TEST(Analysis, ChartHasAPointPerMoveAndARingPerMistake) {
    Analysis analysis = analysed("x 1 4 2 5 9 6 k x");
    std::string svg = chart_svg(analysis);
    auto count = [&](std::string_view what) {
        std::size_t n = 0;
        for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_EQ(count("r=\"3\""), analysis.moves.size() + 1);
    EXPECT_EQ(count("class=\"mistake\""), mistakes(analysis).size());
}

// The command line: the table on standard output, the chart in its file, and what does not
// go with --analyse refused before anything runs.
TEST(Analysis, CommandLine) {
    using testing_support::run_tapatan;
    std::string chart = ::testing::TempDir() + "analysis_chart.svg";
    auto run = run_tapatan("--analyse - --chart " + chart, "x 5 1 2 3 8 k x");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines_of(run.out).size(), 1u + 5 + 3);
    EXPECT_NE(run.out.find("Player 1 wins with move 5."), std::string::npos);
    std::ifstream svg(chart);
    std::string first;
    std::getline(svg, first);
    EXPECT_EQ(first.rfind("<svg ", 0), 0u);

    // The computer's side reads the same as with --script: the same seed, the same game.
    auto computer = run_tapatan("--analyse - --computer 1 --level perfect", "x 1 2 7 Down k x");
    EXPECT_EQ(computer.status, 0) << computer.err;
    EXPECT_NE(computer.out.find("Player 1 wins with move 9."), std::string::npos) << computer.out;

    for (const char* wrong : {"--analyse - --script -", "--chart x.svg", "--analyse - --png dir", "--analyse - --hints"}) {
        auto refused = run_tapatan(wrong, "x");
        EXPECT_EQ(refused.status, 2) << wrong;
        EXPECT_TRUE(refused.out.empty()) << wrong;
    }
    EXPECT_EQ(run_tapatan("--analyse /nonexistent/keys").status, 2);
    EXPECT_EQ(run_tapatan("--analyse - --chart /nonexistent/dir/c.svg", "x 5").status, 2);
}
