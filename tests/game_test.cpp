// Whole games through the headless runner: scripts in, screens, tones and endings out.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "binary.h"
#include "support.h"

using testing_support::parse_transcript;
using testing_support::run_script_text;
using testing_support::Snapshot;
using testing_support::Transcript;

namespace {

// Character codes the two players' symbols have in a screen cell.
constexpr std::uint8_t P1 = 2, P2 = 5;
// The credits from the win box's key to their final key: curtain, then typed lines.
constexpr std::uint64_t kCreditsMs = 13 * 250 + 40 * (37 + 53 + 20);

// Cells run 1 to 9, left to right and top to bottom, 6 rows and 19 columns apart, starting at row
// 6, column 20. Cell 6, for instance, is at row 6 + 6 * 1 = 12, column 20 + 19 * 2 = 58.
int point_row(int k) { return 6 + 6 * ((k - 1) / 3); }
int point_column(int k) { return 20 + 19 * ((k - 1) % 3); }
std::uint8_t symbol_at(const Snapshot& s, int k) { return s.ch(point_row(k), point_column(k)); }
std::uint8_t attr_at(const Snapshot& s, int k) { return s.attr(point_row(k), point_column(k)); }

// What stands on the board points, as a string of nine: '1', '2' or '.'.
std::string board(const Snapshot& s) {
    // Read from the picture and not from the game's matrix, so a point hidden under a box comes
    // out as '.', just like an empty one.
    std::string out;
    for (int k = 1; k <= 9; ++k) {
        std::uint8_t v = symbol_at(s, k);
        out += v == P1 ? '1' : v == P2 ? '2' : '.';
    }
    return out;
}

// Both end columns count: 35 to 42 holds the eight characters of "PLAYER 1".
std::string turn(const Snapshot& s) { return s.text(0, 35, 42); }
// row and column give the box's top left corner; the message starts one row down and three columns
// in. At column 5, the 19 characters of "WON BY PLAYWER 1!!!" span columns 8 to 26.
bool box_says(const Snapshot& s, int row, int column, const std::string& message) {
    return s.text(row + 1, column + 3, column + 2 + static_cast<int>(message.size())) == message;
}
bool is_credits(const Snapshot& s) { return s.text(0, 21, 58) == "THANG YOU FOR INTERESTING THIS PROGRAM"; }

// The expected status is 0 when the program runs to its end, 3 when the keys run out while it
// still waits for one, and 130 for the break key. The last snapshot is the final screen, even
// where the script has no snap there.
struct Game {
    const char* name;
    const char* script;
    int status;
    std::function<void(const Transcript&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Game's namespace;
// without it a failure would print the struct as raw bytes.
void PrintTo(const Game& game, std::ostream* os) { *os << game.name; }

class Games : public ::testing::TestWithParam<Game> {};

TEST_P(Games, PlayAsScripted) {
    const Game& game = GetParam();
    auto run = run_script_text(game.script);
    // A failure shows at most the last 300 characters of the output; the size test keeps the
    // unsigned subtraction from wrapping when there are fewer.
    ASSERT_EQ(run.status, game.status) << run.err << run.out.substr(run.out.size() > 300 ? run.out.size() - 300 : 0);
    Transcript t = parse_transcript(run.out);
    // Fatal, because the checks go on to use snaps[0] and back(), which are undefined on an empty
    // vector.
    ASSERT_FALSE(t.snaps.empty());
    game.check(t);
}

// x leaves the title, k closes a box, and placements alternate from player 1. So "x 1 4 2 5 6 9",
// used by many games below, gives player 1 cells 1, 2 and 6 and player 2 cells 4, 5 and 9, with no
// line yet and player 1 to move.
const Game kGames[] = {
    {"Player1WinsWithTheFifthPlacement", "x 1 4 2 5 3 snap k x", 0,
     [](const Transcript& t) {
         const Snapshot& won = t.snaps[0];
         // Cell 1 lies under the box; player 2 never placed a third symbol.
         EXPECT_EQ(board(won), ".1122....");
         EXPECT_TRUE(box_says(won, 4, 5, "WON BY PLAYWER 1!!!"));
         EXPECT_EQ(won.text(4, 7, 13), "SUCCESS");
         // 0x8E is 0x0E, yellow on black, with the blink bit set: it marks the winning line, while
         // the loser's symbols stay plain.
         for (int k : {2, 3}) EXPECT_EQ(attr_at(won, k), 0x8E) << k;
         for (int k : {4, 5}) EXPECT_EQ(attr_at(won, k), 0x0E) << k;
         EXPECT_TRUE(is_credits(t.snaps.back()));
         EXPECT_EQ(t.last_line, "exit t=" + std::to_string(200 + kCreditsMs) + " status=0");
         // The win box's beep, then the curtain's falling tone.
         ASSERT_EQ(t.tones.size(), 2u + 13u + 1u);
         EXPECT_EQ(t.tones[0], "tone t=0 hz=400");
         EXPECT_EQ(t.tones[2], "tone t=200 hz=2400");
         EXPECT_EQ(t.tones.back(), "tone t=3450 off");
     }},
    {"Player2WinsWithTheSixthPlacement", "x 1 4 2 5 7 6 snap k x", 0,
     [](const Transcript& t) {
         const Snapshot& won = t.snaps[0];
         EXPECT_EQ(board(won), ".1.2221..");
         EXPECT_TRUE(box_says(won, 4, 5, "WON BY PLAYWER 2!!!"));
         for (int k : {4, 5, 6}) EXPECT_EQ(attr_at(won, k), 0x8E) << k;
     }},
    {"WinByAMove", "x 1 4 2 5 6 9 Tab Tab snap Up snap k x", 0,
     [](const Transcript& t) {
         const Snapshot& selected = t.snaps[0];
         // 0xCE marks the selected symbol. Selection starts on cell 1, so two Tabs pass 2 and
         // reach 6; Up then goes from 6 to 3 and completes 1-2-3.
         EXPECT_EQ(attr_at(selected, 6), 0xCE);  // player 1's third symbol
         EXPECT_EQ(turn(selected), "PLAYER 1");
         const Snapshot& won = t.snaps[1];
         EXPECT_EQ(board(won), ".1122...2");  // cell 6 left behind, cell 1 under the box
         EXPECT_TRUE(box_says(won, 4, 5, "WON BY PLAYWER 1!!!"));
         EXPECT_EQ(won.text(4, 7, 9), "WON");
         for (int k : {2, 3}) EXPECT_EQ(attr_at(won, k), 0x8E) << k;
         for (int k : {4, 5, 9}) EXPECT_EQ(attr_at(won, k), 0x0E) << k;
         EXPECT_TRUE(is_credits(t.snaps.back()));
     }},
    {"TitleKeyIsNotAPlacement", "1 snap Esc", 3,
     [](const Transcript& t) {
         // The 1 only dismissed the title; had it stayed waiting, cell 1 would be taken here.
         EXPECT_EQ(board(t.snaps[0]), ".........");
         EXPECT_EQ(t.snaps[0].text(24, 23, 58), "! PRESS A NUMBER TO PLACE A SYMBOL !");
         EXPECT_EQ(t.snaps[0].attr(24, 23), 0x17);
         EXPECT_EQ(turn(t.snaps[0]), "PLAYER 1");
         EXPECT_EQ(t.snaps[0].attr(0, 35), 0x9E);
         EXPECT_TRUE(box_says(t.snaps.back(), 5, 10, "ARE YOU SURE TO EXIT[Y/N] ???"));
     }},
    {"HelpPageThenTheBareBoard", "F1 snap x snap 5", 3,
     [](const Transcript& t) {
         const Snapshot& help = t.snaps[0];
         EXPECT_EQ(help.text(0, 0, 79), std::string(80, ' '));
         EXPECT_EQ(help.text(1, 0, 28), "This is a simple game program");
         EXPECT_EQ(help.text(15, 0, 51), "Who makes the symbols coliner first he wons the game");
         EXPECT_EQ(help.attr(15, 0), 0x1E);
         EXPECT_EQ(help.text(16, 0, 79), std::string(80, ' '));
         // One key leaves the help page and goes straight to the board.
         const Snapshot& bare = t.snaps[1];
         EXPECT_EQ(bare.text(1, 22, 57), std::string(36, ' '));  // the title is gone
         EXPECT_EQ(bare.text(1, 3, 12), "PLAYER 1: ");
         EXPECT_EQ(bare.text(24, 23, 58), "! PRESS A NUMBER TO PLACE A SYMBOL !");
     }},
    {"ShiftF1DoesNotOpenHelp", "S-F1 snap x", 3,
     [](const Transcript& t) { EXPECT_EQ(t.snaps[0].text(24, 23, 58), "! PRESS A NUMBER TO PLACE A SYMBOL !"); }},
    {"EscDeclinedInPlacement", "x 5 Esc snap n snap 1", 3,
     [](const Transcript& t) {
         EXPECT_TRUE(box_says(t.snaps[0], 5, 10, "ARE YOU SURE TO EXIT[Y/N] ???"));
         EXPECT_EQ(t.snaps[0].text(5, 12, 19), "EXIT ???");
         EXPECT_EQ(turn(t.snaps[1]), "PLAYER 2");  // same player, prompt kept
         EXPECT_EQ(t.snaps[1].text(24, 23, 58), "! PRESS A NUMBER TO PLACE A SYMBOL !");
         // Player 2's 1 is accepted after the declined exit, so neither Esc nor n cost the turn.
         EXPECT_EQ(board(t.snaps.back()), "2...1....");
     }},
    {"EscConfirmedInPlacement", "x Esc y x", 0,
     [](const Transcript& t) {
         EXPECT_TRUE(is_credits(t.snaps.back()));
         // The same sum as after a win: the exit box also beeps for 200 ms, and then the credits
         // run in full.
         EXPECT_EQ(t.last_line, "exit t=" + std::to_string(200 + kCreditsMs) + " status=0");
     }},
    {"EscConfirmedWithCapitalYInMovement", "x 1 4 2 5 6 9 Esc snap n Esc Y x", 0,
     [](const Transcript& t) {
         EXPECT_TRUE(box_says(t.snaps[0], 5, 10, "ARE YOU SURE TO EXIT[Y/N] ???"));
         EXPECT_TRUE(is_credits(t.snaps.back()));
     }},
    {"EscDeclinedInMovementKeepsTheSelection", "x 1 4 2 5 6 9 Tab Esc n snap Right snap Esc", 3,
     [](const Transcript& t) {
         EXPECT_EQ(attr_at(t.snaps[0], 2), 0xCE);
         EXPECT_EQ(turn(t.snaps[0]), "PLAYER 1");
         EXPECT_EQ(t.snaps[0].text(23, 19, 57), "! PRESS TAB KEY TO SELECT NEXT SYMBOL !");
         EXPECT_EQ(t.snaps[0].text(24, 17, 60), "! PRESS ARROW KEYS TO MOVE SELECTED SYMBOL !");
         EXPECT_EQ(board(t.snaps[1]), "1.1221..2");  // the second symbol went right
         EXPECT_EQ(turn(t.snaps[1]), "PLAYER 2");
         EXPECT_EQ(attr_at(t.snaps[1], 4), 0xCE);  // player 2's first symbol
     }},
    {"RefusedCells", "x 5 0 snap k Ins k a k 5 snap k 1 snap Esc", 3,
     [](const Transcript& t) {
         EXPECT_TRUE(box_says(t.snaps[0], 10, 20, "INVALID POSITION"));
         EXPECT_EQ(t.snaps[0].text(10, 22, 28), "INVALID");
         EXPECT_TRUE(box_says(t.snaps[1], 10, 20, "INVALID POSITION"));  // the opponent's symbol
         EXPECT_EQ(turn(t.snaps[1]), "PLAYER 2");
         EXPECT_EQ(board(t.snaps[2]), "2...1....");
         EXPECT_EQ(turn(t.snaps[2]), "PLAYER 1");
         // Four refusals and the Esc box beeped once each.
         EXPECT_EQ(t.tones.size(), 2u * 5u);
     }},
    {"OwnSymbolRefusedLikeTheOpponents", "x 5 1 5 snap k Esc", 3,
     [](const Transcript& t) {
         // Player 1 already stands in cell 5 and chooses it again; the refusal leaves the turn
         // where it was.
         EXPECT_TRUE(box_says(t.snaps[0], 10, 20, "INVALID POSITION"));
         EXPECT_EQ(turn(t.snaps[0]), "PLAYER 1");
     }},
    {"KeypadAndCursorKeysChooseCells", "x kp7 Up PgUp End PgDn Right snap Esc", 3,
     [](const Transcript& t) {
         // 7, 8, 9, 1, 3, 6: all six placed, the movement phase has begun.
         EXPECT_EQ(board(t.snaps[0]), "2.1..2121");
         EXPECT_EQ(t.snaps[0].text(23, 19, 57), "! PRESS TAB KEY TO SELECT NEXT SYMBOL !");
         // Player 1 placed 7, 9 and then 3, yet 3 is selected: the movement phase starts on the
         // mover's lowest cell, not on the symbol placed first.
         EXPECT_EQ(attr_at(t.snaps[0], 3), 0xCE);
     }},
    {"HomeAndKeypadDigits", "x Home kp5 kp1 kp3 snap Esc", 3,
     [](const Transcript& t) { EXPECT_EQ(board(t.snaps[0]), "1.2.2.1.."); }},
    {"TabCyclesThroughTheMoversSymbols", "x 1 4 2 5 6 9 snap Tab snap Tab snap Tab snap Esc", 3,
     [](const Transcript& t) {
         // With three symbols the third Tab wraps from cell 6 back to 1. The loop also checks that
         // no other symbol is marked at the same time.
         int expected_cells[] = {1, 2, 6, 1};
         for (int n = 0; n < 4; ++n) {
             for (int k : {1, 2, 6}) EXPECT_EQ(attr_at(t.snaps[static_cast<std::size_t>(n)], k), k == expected_cells[n] ? 0xCE : 0x0E) << n << ":" << k;
             for (int k : {4, 5, 9}) EXPECT_EQ(attr_at(t.snaps[static_cast<std::size_t>(n)], k), 0x0E);
         }
     }},
    {"RefusedMovesOffTheBoardAndOntoASymbol", "x 1 4 2 5 6 9 Left snap k Down snap k Tab snap Esc", 3,
     [](const Transcript& t) {
         EXPECT_TRUE(box_says(t.snaps[0], 10, 20, "INVALID MOVE"));
         // Row 12, column 39 is the point of cell 5, where player 2's symbol stands, so the box
         // hides it. That is why the board is compared only once both boxes are closed.
         EXPECT_EQ(t.snaps[0].ch(12, 39), ' ');  // the prompt's space on the frame
         EXPECT_TRUE(box_says(t.snaps[1], 10, 20, "INVALID MOVE"));  // down onto player 2 in cell 4
         EXPECT_EQ(attr_at(t.snaps[2], 2), 0xCE);  // Tab still works, from the same selection
         EXPECT_EQ(board(t.snaps[2]), "11.221..2");  // refused moves changed nothing
         EXPECT_EQ(turn(t.snaps[2]), "PLAYER 1");
     }},
    {"WinByAKeypadMove", "x 1 4 2 5 6 9 Tab Tab kp8 snap k x", 0,
     [](const Transcript& t) {
         EXPECT_TRUE(box_says(t.snaps[0], 4, 5, "WON BY PLAYWER 1!!!"));
         EXPECT_TRUE(is_credits(t.snaps.back()));
     }},
    {"KeypadDigitsMoveLikeArrows", "x 1 4 2 5 6 9 Tab kp6 kp2 snap kp4 snap k Esc", 3,
     [](const Transcript& t) {
         // kp6 takes player 1's symbol from 2 to 3; kp2 then takes player 2's first symbol from 4
         // to 7.
         EXPECT_EQ(board(t.snaps[0]), "1.1.212.2");
         EXPECT_EQ(turn(t.snaps[0]), "PLAYER 1");
         EXPECT_TRUE(box_says(t.snaps[1], 10, 20, "INVALID MOVE"));  // cell 1 cannot go left
     }},
    {"HighScanCodesAreIgnoredInMovement", "x 1 4 2 5 6 9 key:200:0 key:128:0 snap Esc", 3,
     [](const Transcript& t) {
         // 200 is the up arrow's 72 plus 128. Taken for Up, it would try to leave the board from
         // cell 1 and open the refusal box.
         EXPECT_EQ(board(t.snaps[0]), "11.221..2");
         EXPECT_EQ(attr_at(t.snaps[0], 1), 0xCE);
         EXPECT_EQ(t.snaps[0].text(10, 23, 34), std::string(12, ' '));  // no box
         EXPECT_EQ(t.tones.size(), 2u);  // only the Esc box beeped
     }},
    {"EqualLeftBehindCodesAreNoLine", "x 1 2 3 7 8 9 Down Down Down snap Esc", 3,
     [](const Transcript& t) {
         // The Downs take 1 to 4, 2 to 5 and 3 to 6; the third moves 3 because selection starts
         // again on the lowest cell each turn. The top row is now empty, and its three cells must
         // not pass for a line.
         EXPECT_EQ(board(t.snaps[0]), "...121212");
         EXPECT_EQ(turn(t.snaps[0]), "PLAYER 2");
         EXPECT_EQ(attr_at(t.snaps[0], 5), 0xCE);
     }},
    {"KeysTypedAheadAcrossABoxAndATurn", "x [ 0 k 1 4 ] snap Esc", 3,
     [](const Transcript& t) {
         // The bracketed keys all wait at once: 0 opens the refusal box, k closes it, then 1 and 4
         // are placed by players 1 and 2. None is lost when the box closes or the turn passes.
         EXPECT_EQ(board(t.snaps[0]), "1..2.....");
         EXPECT_EQ(turn(t.snaps[0]), "PLAYER 1");
         EXPECT_EQ(t.snaps[0].t, 200u);  // the box beeped once, nothing waited
     }},
    {"ArrowClosingABoxLeavesItsScanCodeWaiting", "x 0 Up 5 snap Esc", 3,
     [](const Transcript& t) {
         // The box took the arrow's 0; the pending 72 makes kbhit true, the BIOS read takes 5.
         EXPECT_EQ(board(t.snaps[0]), "....1....");
         EXPECT_EQ(turn(t.snaps[0]), "PLAYER 2");
     }},
    {"ArrowClosingTheWinBoxSkipsTheCurtain", "x 1 4 2 5 3 Up", 0,
     [](const Transcript& t) {
         EXPECT_TRUE(is_credits(t.snaps.back()));
         EXPECT_EQ(t.tones.size(), 2u);
         // The box takes the arrow's 0, and the 72 left over counts as a key for the credits. They
         // skip the curtain and the typing delays and end without another key, so only the beep's
         // 200 ms pass.
         EXPECT_EQ(t.last_line, "exit t=200 status=0");
         EXPECT_EQ(t.snaps.back().attr(5, 0), 0x00);  // the wall shows: no curtain pass ran
         EXPECT_EQ(t.snaps.back().attr(5, 5), 0x11);
     }},
    {"BreakKeyEndsAtOnceInAnyPhase", "x 1 4 C-c", 130,
     [](const Transcript& t) {
         EXPECT_EQ(board(t.snaps.back()), "1..2.....");
         // 130 is 128 + 2, the usual status after an interrupt. No box has beeped, so the clock
         // still stands at 0.
         EXPECT_EQ(t.last_line, "exit t=0 status=130");
     }},
};

// The name becomes the last part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, Games, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<Game>& info) { return std::string(info.param.name); });

}  // namespace
