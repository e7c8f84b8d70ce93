// The screen in words: whole games through the script runner, every screen they wait on
// described and every change between two of them told as one sentence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fresh_game.h"
#include "screen_words.h"
#include "support.h"
#include "tools.h"

using namespace players;

namespace {

pc::VideoBuffer page_of(const testing_support::Snapshot& snap) {
    pc::VideoBuffer page;
    for (int i = 0; i < pc::kVideoBytes; ++i) page.write(i, snap.video[static_cast<std::size_t>(i)]);
    return page;
}

// The screens a script waits on: one before each key, and the last.
std::vector<pc::VideoBuffer> screens_of(const std::string& keys) {
    std::string script;
    std::size_t start = 0;
    while (start < keys.size()) {
        std::size_t end = keys.find(' ', start);
        if (end == std::string::npos) end = keys.size();
        script += "snap " + keys.substr(start, end - start) + "\n";
        start = end + 1;
    }
    auto outcome = testing_support::run_fresh_game(script);
    std::vector<pc::VideoBuffer> screens;
    for (const auto& snap : testing_support::parse_transcript(outcome.transcript).snaps) screens.push_back(page_of(snap));
    return screens;
}

std::string lines_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Each key of a whole game, and what a player hears once the program waits again: the
// help page, a refused cell, the exit question answered no, the last placement into the
// movement phase, a refused move, Tabs, slides, a win whose first cell the box covers,
// the credits.
TEST(ScreenWords, EveryChangeOfAWholeGameIsOneSentence) {
    struct Step {
        const char* key;
        const char* sentence;  // after the key, once the program waits again
        bool urgent = false;
    } steps[] = {
        {"F1", "Help page. This is a simple game program. How can we play this game ??? Two players are needed to "
               "play this game. The game is who is first make his symbols collinear(ie three symbols in same line) "
               "who wons the game. You can see two symbols on the top of the game,wich represents player 1 and "
               "player 2. Firstly the game asks to the player 1 to press a number on wich he like to place his "
               "symbol. Same for player 2 and continues this process till the two players has been plased their "
               "three symbols. After three symbols of each players are placed,the movements starts. For select a "
               "symbol press TAB key and after selection Press UP,DOWN,LEFT or RIGHT ARROW key to move the selected "
               "symbol. Who makes the symbols coliner first he wons the game. Any key returns to the board."},
        {"x", "The game begins. Player 1, place a symbol."},
        {"1", "Player 1 placed on 1. Player 2, place a symbol."},
        {"Esc", "Are you sure to exit? Y quits, any other key goes back."},
        {"n", "Player 2, place a symbol."},
        {"1", "Invalid position. Press a key.", true},
        {"x", "Player 2, place a symbol."},
        {"2", "Player 2 placed on 2. Player 1, place a symbol."},
        {"6", "Player 1 placed on 6. Player 2, place a symbol."},
        {"4", "Player 2 placed on 4. Player 1, place a symbol."},
        {"8", "Player 1 placed on 8. Player 2, place a symbol."},
        {"9", "Player 2 placed on 9. Player 1, move a symbol. Selected: 1."},
        {"Tab", "Selected: 6."},
        {"Right", "Invalid move. Press a key.", true},
        {"x", "Player 1, move a symbol. Selected: 6."},
        {"7", ""},  // a digit means nothing while symbols slide
        {"Left", "Player 1 moved from 6 to 5. Player 2, move a symbol. Selected: 2."},
        {"Tab", "Selected: 4."},
        {"Tab", "Selected: 9."},
        {"Up", "Player 2 moved from 9 to 6. Player 1, move a symbol. Selected: 1."},
        {"Tab", "Selected: 5."},
        {"Tab", "Selected: 8."},
        {"Right", "Player 1 moved from 8 to 9. Player 1 wins: 1, 5, 9. Press a key.", true},
        {"x", "The closing credits. THANG YOU FOR INTERESTING THIS PROGRAM. THIS PROGRAM IS DEVELOPED BY VORENTAL. YOUR SUGGESSIONS AND COMMENTS FEEL FREE "
              "CONTACT ME AT. vorental@example.org."},
        {"x", ""},  // the program ends on the same screen
    };
    std::string keys;
    for (const Step& step : steps) keys += std::string(keys.empty() ? "" : " ") + step.key;
    auto screens = screens_of(keys);
    ASSERT_EQ(screens.size(), std::size(steps) + 1);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        Sentence said = describe_change(screens[i], screens[i + 1]);
        EXPECT_EQ(said.text, steps[i].sentence) << "after key " << i + 1 << " (" << steps[i].key << ")";
        EXPECT_EQ(said.urgent, steps[i].urgent) << "after key " << i + 1 << " (" << steps[i].key << ")";
    }
}

// Where the front end does not see the program wait between two moves (the computer typed
// one), both are told, in the order they were made.
TEST(ScreenWords, TwoMovesBetweenTwoScreensAreToldInTurn) {
    auto screens = screens_of("x 1 2 6 4 8 9 Tab Left Tab Tab Up");
    EXPECT_EQ(describe_change(screens[3], screens[5]).text,
              "Player 1 placed on 6. Player 2 placed on 4. Player 1, place a symbol.");
    // Player 2 slides onto the cell player 1 left.
    EXPECT_EQ(describe_change(screens[8], screens[12]).text,
              "Player 1 moved from 6 to 5. Player 2 moved from 9 to 6. Player 1, move a symbol. Selected: 1.");
}

TEST(ScreenWords, AWinInPlacementNamesTheLineUnderTheBox) {
    auto screens = screens_of("x 1 4 2 5 3 x");
    Sentence said = describe_change(screens[5], screens[6]);
    EXPECT_EQ(said.text, "Player 1 placed on 3. Player 1 wins: 1, 2, 3. Press a key.");
    EXPECT_TRUE(said.urgent);
    // Cell 1 lies under the box: the blinking line through 2 and 3 says whose it is.
    EXPECT_EQ(board_cells(screens[6])[0], "1 player 1");
}

// The whole description of the screens a game waits on.
TEST(ScreenWords, WholeScreens) {
    auto screens = screens_of("x 1 1 x 5 3 2 6 4 Tab Esc y x");
    struct Case {
        std::size_t screen;
        const char* why;
        const char* lines;
    } cases[] = {
        {0, "the title",
         "Title screen. F1 opens the help page; any other key starts the game.\n"
         "Player 1 plays the face, player 2 the club, on a board of nine cells numbered 1 to 9 row by row from the "
         "top left.\n"},
        {3, "a refused cell: the box covers two cells",
         "Invalid position. Press a key.\n"
         "Board: 1 player 1, 2 empty, 3 empty, 4 covered, 5 covered, 6 empty, 7 empty, 8 empty, 9 empty.\n"},
        {5, "placement",
         "Player 1, place a symbol.\n"
         "Board: 1 player 1, 2 empty, 3 empty, 4 empty, 5 player 2, 6 empty, 7 empty, 8 empty, 9 empty.\n"
         "Keys 1 to 9 place on that cell, numbered row by row from the top left. Esc asks to quit.\n"},
        {10, "movement, the second symbol selected",
         "Player 1, move a symbol. Selected: 3.\n"
         "Board: 1 player 1, 2 player 2, 3 player 1 selected, 4 player 2, 5 player 2, 6 player 1, 7 empty, "
         "8 empty, 9 empty.\n"
         "Tab selects your next symbol, an arrow slides it one cell onto a free one. Esc asks to quit.\n"},
        {12, "the credits, typed in full",
         "The closing credits.\nTHANG YOU FOR INTERESTING THIS PROGRAM\nTHIS PROGRAM IS DEVELOPED BY VORENTAL\n"
         "YOUR SUGGESSIONS AND COMMENTS FEEL FREE CONTACT ME AT\nvorental@example.org\n"},
    };
    ASSERT_EQ(screens.size(), 14u);
    for (const Case& c : cases) EXPECT_EQ(lines_of(describe_screen(screens[c.screen])), c.lines) << c.why;
    EXPECT_TRUE(board_cells(screens[0]).empty()) << "the title has no board to review";
}

// A screen the reader does not know is read as its visible rows, so another program
// (or a screen of this one it has not met) still says something true.
TEST(ScreenWords, AnUnknownScreenIsReadRowByRow) {
    auto outcome = testing_support::run_program("snap x", [] {
        pc::print2vdu(3, 10, "HELLO THERE", 1, 14, 0);
        pc::print2vdu(5, 10, "UNSEEN", 2, 2, 0);  // green on green
        pc::print2vdu(7, 0, "BYE", 0, 7, 0);
        pc::getch();
    });
    auto snaps = testing_support::parse_transcript(outcome.transcript).snaps;
    ASSERT_FALSE(snaps.empty());
    EXPECT_EQ(lines_of(describe_screen(page_of(snaps[0]))), "HELLO THERE\nBYE\n");
    pc::VideoBuffer blank;
    EXPECT_EQ(describe_change(blank, page_of(snaps[0])).text, "HELLO THERE. BYE.");
}

}  // namespace
