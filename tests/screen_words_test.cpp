// The screen in words: whole games through the script runner, every screen they wait on
// described and every change between two of them told as one sentence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell_moves.h"
#include "fresh_game.h"
#include "hints.h"
#include "narrator.h"
#include "refusal_reasons.h"
#include "scan_codes.h"
#include "screen_words.h"
#include "support.h"
#include "tools.h"

using namespace players;

namespace {

using testing_support::page_of;
using testing_support::screens_of;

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
              "CONTACT ME AT. vorental@example.org. Press a key to finish."},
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
         "YOUR SUGGESSIONS AND COMMENTS FEEL FREE CONTACT ME AT\nvorental@example.org\nPress a key to finish.\n"},
    };
    ASSERT_EQ(screens.size(), 14u);
    for (const Case& c : cases) EXPECT_EQ(lines_of(describe_screen(screens[c.screen])), c.lines) << c.why;
    EXPECT_TRUE(board_cells(screens[0]).empty()) << "the title has no board to review";
}

// A room's watcher: its keys go nowhere, so the words offer none, and say whose key moves on.
TEST(ScreenWords, AWatcherIsOfferedNoKeys) {
    auto screens = screens_of("x 1 1 x 5 3 2 6 4 Tab Esc y x");
    Sides watcher;
    watcher.watching = true;
    struct Case {
        std::size_t screen;
        const char* why;
        const char* last_line;
    } cases[] = {
        {0, "the title", "Player 1 plays the face, player 2 the club, on a board of nine cells numbered 1 to 9 row by row "
                         "from the top left."},
        {5, "placement", "Board: 1 player 1, 2 empty, 3 empty, 4 empty, 5 player 2, 6 empty, 7 empty, 8 empty, 9 empty."},
        {10, "movement", "Board: 1 player 1, 2 player 2, 3 player 1 selected, 4 player 2, 5 player 2, 6 player 1, 7 empty, "
                         "8 empty, 9 empty."},
        {12, "the credits, typed in full", "A player's key ends the credits."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = describe_screen(screens[c.screen], watcher);
        ASSERT_FALSE(lines.empty()) << c.why;
        EXPECT_EQ(lines.back(), c.last_line) << c.why;
    }
    EXPECT_EQ(describe_screen(screens[0], watcher)[0], "Title screen. A player's key starts the game.");
    EXPECT_EQ(describe_change(screens[11], screens[0], watcher).text, "Title screen. A player's key starts the game.");
    EXPECT_TRUE(describe_change(screens[11], screens[12], watcher).text.ends_with("A player's key ends the credits."))
        << describe_change(screens[11], screens[12], watcher).text;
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

// The exit question stands beside the board's right column: its words end at its frame,
// whatever symbol the cell beside it holds. Two games fill every cell between them.
TEST(ScreenWords, TheExitQuestionIsReadWithinItsFrame) {
    struct Case {
        const char* keys;
        const char* board;
    } cases[] = {
        {"x 3 1 4 2 8 6 Esc",
         "Board: 1 covered, 2 covered, 3 player 1 selected, 4 player 1, 5 empty, 6 player 2, 7 empty, 8 player 1, 9 empty.\n"},
        {"x 5 1 7 2 9 6 Esc",
         "Board: 1 covered, 2 covered, 3 empty, 4 empty, 5 player 1 selected, 6 player 2, 7 player 1, 8 empty, 9 player 1.\n"},
        {"x 3 Esc",
         "Board: 1 covered, 2 covered, 3 player 1, 4 empty, 5 empty, 6 empty, 7 empty, 8 empty, 9 empty.\n"},
    };
    const std::string question = "Are you sure to exit? Y quits, any other key goes back.";
    for (const Case& c : cases) {
        auto screens = screens_of(c.keys);
        ASSERT_GE(screens.size(), 2u) << c.keys;
        EXPECT_EQ(lines_of(describe_screen(screens.back())), question + "\n" + c.board) << c.keys;
        EXPECT_EQ(describe_change(screens[screens.size() - 2], screens.back()).text, question) << c.keys;
    }
}

pc::Key key_named(const std::string& name) {
    if (name == "Tab") return {pc::scan::tab, '\t'};
    if (name == "Left") return {pc::scan::left, 0};
    if (name == "Right") return {pc::scan::right, 0};
    if (name == "Up") return {pc::scan::up, 0};
    if (name == "Down") return {pc::scan::down, 0};
    if (name == "F2") return {pc::scan::f1 + 1, 0};
    char c = name[0];
    if (c >= '1' && c <= '9') return {*pc::scan::of_digit(c), static_cast<std::uint8_t>(c)};
    if (c == '0') return {pc::scan::digit0, '0'};
    return {*pc::scan::of_letter(c), static_cast<std::uint8_t>(c)};
}

// A refusal of one's own key says what was wrong, read from the board it was typed at; a
// key the program takes there gives no reason, so a refusal of another key is told as the
// box says.
TEST(ScreenWords, RefusalsSayWhy) {
    struct Case {
        const char* keys;  // up to the move request
        const char* key;   // typed there
        const char* reason;
    } cases[] = {
        {"x 1", "1", "cell 1 is taken"},
        {"x 1 5", "5", "cell 5 is taken"},
        {"x 1", "a", "that key is no cell: 1 to 9 place a symbol"},
        {"x 1", "0", "that key is no cell: 1 to 9 place a symbol"},
        {"x 1 2", "Down", "cell 2 is taken"},  // the keypad's 2, which also carries Down
        {"x 1", "3", ""},
        {"x 1 2 6 4 8 9 Tab", "Right", "6 cannot slide right: the board ends there"},
        {"x 1 2 6 4 8 9", "Right", "cell 2 is taken"},
        {"x 1 2 6 4 8 9", "Up", "1 cannot slide up: the board ends there"},
        {"x 1 2 6 4 8 9", "Down", "cell 4 is taken"},
        {"x 1 2 6 4 8 9 Tab", "Left", ""},
        {"x 1 2 6 4 8 9", "Tab", ""},
    };
    for (const Case& c : cases) {
        auto screens = screens_of(c.keys);
        EXPECT_EQ(refusal_reason(read_screen(screens.back()), key_named(c.key)), c.reason) << c.keys << " then " << c.key;
    }
    // The narrator puts the reason into the box's sentence, for the person's own key only.
    auto screens = screens_of("x 1 1 x");
    for (bool own : {true, false}) {
        Narrator narrator;
        narrator.at_wait(screens[2]);
        if (own) narrator.note_own_key(key_named("1"));
        EXPECT_EQ(narrator.at_wait(screens[3]).text,
                  own ? "Invalid position: cell 1 is taken. Press a key." : "Invalid position. Press a key.");
    }
}

// Who plays which side comes from the front end: the computer's and a friend's moves are
// theirs, and the computer's Tabs are not told one by one.
TEST(ScreenWords, TheComputerAndAFriendAreNamed) {
    auto screens = screens_of("x 1 2 6 4 8 9 Tab Left Tab Tab Up");
    const Sides computer{Player::second, std::nullopt}, room{std::nullopt, Player::first};
    EXPECT_EQ(describe_change(screens[2], screens[3], computer).text, "The computer placed on 2. Player 1, place a symbol.");
    EXPECT_EQ(describe_change(screens[2], screens[3], room).text, "Your friend placed on 2. Player 1, place a symbol.");
    EXPECT_EQ(describe_change(screens[1], screens[2], room).text, "Player 1 placed on 1. Player 2, place a symbol.");
    EXPECT_EQ(describe_change(screens[9], screens[10], room).text, "Selected: 4.") << "a friend's Tab is told";
    EXPECT_EQ(describe_change(screens[9], screens[10], computer).text, "") << "the computer's Tab is not";
    EXPECT_EQ(describe_change(screens[9], screens[12], computer).text,
              "The computer moved from 9 to 6. Player 1, move a symbol. Selected: 1.");
    // The winner too.
    auto won = screens_of("x 1 4 2 5 3 x");
    EXPECT_EQ(describe_change(won[5], won[6], Sides{Player::first, std::nullopt}).text,
              "The computer placed on 3. The computer wins: 1, 2, 3. Press a key.");
    EXPECT_EQ(describe_change(won[5], won[6], room).text, "Player 1 placed on 3. Player 1 wins: 1, 2, 3. Press a key.");
    EXPECT_EQ(describe_change(won[5], won[6], Sides{std::nullopt, Player::second}).text,
              "Your friend placed on 3. Your friend wins: 1, 2, 3. Press a key.");
}

// Each question at a moment of a game, answered from the screen, the moves so far and the
// last sentence told.
TEST(ScreenWords, QuestionsAreAnsweredFromTheScreenAndTheMoves) {
    auto screens = screens_of("x 1 2 6 4 8 9 Tab Left Tab Tab");
    struct Case {
        std::size_t screen;  // told up to this one
        Question question;
        Sides sides;
        const char* answer;
    } cases[] = {
        {0, Question::board, {}, "There is no board on the screen now.\n"},
        {0, Question::last_move, {}, "No move yet.\n"},
        {0, Question::again, {}, "Title screen. F1 opens the help page; any other key starts the game.\n"},
        {3, Question::board, {},
         "Player 1, place a symbol.\nBoard: 1 player 1, 2 player 2, 3 empty, 4 empty, 5 empty, 6 empty, 7 empty, "
         "8 empty, 9 empty.\n"},
        {3, Question::symbols, {}, "Player 1: 1. Player 2: 2.\n"},
        {3, Question::symbols, {std::nullopt, Player::second}, "You, player 2: 2. Your friend, player 1: 1.\n"},
        {3, Question::symbols, {Player::first, std::nullopt}, "You, player 2: 2. The computer, player 1: 1.\n"},
        {3, Question::slides, {}, "Symbols slide once all six are placed. Free cells: 3, 4, 5, 6, 7, 8 and 9.\n"},
        {3, Question::last_move, {Player::second, std::nullopt}, "The last move: the computer placed on 2.\n"},
        {3, Question::again, {}, "Player 2 placed on 2. Player 1, place a symbol.\n"},
        {7, Question::slides, {}, "1 is selected; no free cell is next to it. Tab selects the next symbol.\n"},
        {8, Question::slides, {}, "6 is selected; Left slides it to 5 and Up slides it to 3.\n"},
        {9, Question::moves, {std::nullopt, Player::second},
         "Moves so far: 1. Your friend: 1. 2. Player 2: 2. 3. Your friend: 6. 4. Player 2: 4. 5. Your friend: 8. "
         "6. Player 2: 9. 7. Your friend: 6\u21925.\n"},
        {9, Question::last_move, {}, "The last move: player 1 moved from 6 to 5.\n"},
        {11, Question::slides, {}, "9 is selected; Up slides it to 6.\n"},
    };
    for (const Case& c : cases) {
        Narrator narrator;
        narrator.set_sides(c.sides);
        for (std::size_t i = 0; i <= c.screen; ++i) narrator.at_wait(screens[i]);
        EXPECT_EQ(lines_of(narrator.answer(c.question, screens[c.screen])), c.answer)
            << "screen " << c.screen << ", question " << static_cast<int>(c.question);
    }
}

// A narrator that first reads the game in its middle (a watcher who joins, a player who comes
// back): the moves before are said to be unknown, and those since are numbered from the
// placements on the board, or from 1 once symbols slide.
TEST(ScreenWords, AGameReadFromItsMiddleSaysTheMovesBeforeAreUnknown) {
    auto screens = screens_of("x 1 2 6 4 8 9 Tab Left Tab Tab");
    struct Case {
        std::size_t from, to;  // the screens told
        Question question;
        Sides sides;
        const char* answer;
        const char* log;  // the page's log: the words before it, its first number, its lines joined by " / "
    } cases[] = {
        {3, 3, Question::last_move, {}, "No move since you came in.\n", "Before you came in: player 1 placed on 1, player 2 on 2, in an order not known. 3:"},
        {3, 3, Question::moves, {}, "Before you came in: player 1 placed on 1, player 2 on 2, in an order not known. Since then: no move.\n", ""},
        {3, 5, Question::moves, {std::nullopt, Player::second},
         "Before you came in: your friend placed on 1, you on 2, in an order not known. Since then: 3. Your friend: 6. "
         "4. Player 2: 4.\n",
         "Before you came in: your friend placed on 1, you on 2, in an order not known. 3: Your friend: 6 / Player 2: 4"},
        {3, 5, Question::last_move, {}, "The last move: player 2 placed on 4.\n", ""},
        {7, 7, Question::moves, {}, "Moves before you came in are not known. Since then: no move.\n", "Moves before you came in are not known. 1:"},
        {7, 9, Question::moves, {}, "Moves before you came in are not known. Since then: 1. Player 1: 6\u21925.\n",
         "Moves before you came in are not known. 1: Player 1: 6\u21925"},
        {7, 9, Question::last_move, {}, "The last move: player 1 moved from 6 to 5.\n", ""},
        {1, 3, Question::moves, {}, "Moves so far: 1. Player 1: 1. 2. Player 2: 2.\n", "1: Player 1: 1 / Player 2: 2"},  // from the start
    };
    for (const Case& c : cases) {
        Narrator narrator;
        narrator.set_sides(c.sides);
        for (std::size_t i = c.from; i <= c.to; ++i) narrator.at_wait(screens[i]);
        EXPECT_EQ(lines_of(narrator.answer(c.question, screens[c.to])), c.answer) << "screens " << c.from << " to " << c.to;
        if (*c.log == 0) continue;
        std::string before = moves_before(narrator.moves(), c.sides), entries;
        for (const std::string& line : move_entries(narrator.moves(), c.sides))
            entries += (entries.empty() ? " " : " / ") + line;
        std::string log = before + (before.empty() ? "" : " ") + std::to_string(first_move_number(narrator.moves())) + ":" + entries;
        EXPECT_EQ(log, c.log) << "screens " << c.from << " to " << c.to;
    }
}

// With moves by cell numbers the question where the selected symbol can slide speaks of the
// cell typed: the game's selection and its Tab mean nothing to the person then.
TEST(ScreenWords, ByCellNumbersTheSlidesQuestionSpeaksOfTheCellTyped) {
    // Player 1 holds 1, 6, 8 with 1 selected; player 2 holds 2, 4, 9; 3, 5, 7 are free.
    auto screens = screens_of("x 1 2 6 4 8 9");
    auto request = read_move_request(screens.back());
    ASSERT_TRUE(request);
    struct Case {
        std::vector<int> digits;  // typed before the question, 1 to 9
        Sides sides;
        const char* answer;
    } cases[] = {
        {{}, {}, "No symbol chosen: type 6 or 8 to choose one that can slide.\n"},
        {{6}, {}, "6 chosen: type 3 or 5 to slide it there.\n"},
        {{6, 7}, {}, "6 chosen: type 3 or 5 to slide it there.\n"},  // a refused second cell keeps the first
        {{1}, {}, "No symbol chosen: type 6 or 8 to choose one that can slide.\n"},  // 1 cannot slide
        {{}, {std::nullopt, Player::second}, "It is your friend's turn.\n"},
    };
    for (const Case& c : cases) {
        CellMoves moves;
        for (int digit : c.digits) moves.digit(*request, digit - 1, c.sides);
        Narrator narrator;
        narrator.set_sides(c.sides);
        narrator.use_cell_moves(moves);
        narrator.at_wait(screens.back());
        std::string typed;
        for (int digit : c.digits) typed += std::to_string(digit);
        EXPECT_EQ(lines_of(narrator.answer(Question::slides, screens.back())), c.answer) << typed;
    }
}

// Cell numbers in the sliding phase: the digits typed at one move request, what each says
// and the keys the move comes to.
TEST(ScreenWords, CellNumbersMakeTheMoveOrSayWhyNot) {
    // Player 1 holds 1, 6, 8 with 1 selected; player 2 holds 2, 4, 9; 3, 5, 7 are free.
    auto screens = screens_of("x 1 2 6 4 8 9");
    auto request = read_move_request(screens.back());
    ASSERT_TRUE(request);
    struct Case {
        std::vector<int> digits;  // as typed, 1 to 9
        Sides sides;
        const char* said;         // by the last digit
        bool refused;
        const char* keys;         // the move's, once made
    } cases[] = {
        {{6}, {}, "6 chosen: type 3 or 5 to slide it there.", false, ""},
        {{6, 5}, {}, "", false, "Tab Left"},
        {{8, 7}, {}, "", false, "Tab Tab Left"},
        {{6, 3}, {}, "", false, "Tab Up"},
        {{1}, {}, "1 cannot slide: no free cell is next to it.", true, ""},
        {{6, 7}, {}, "7 is not next to 6.", true, ""},
        {{6, 9}, {}, "Cell 9 is taken.", true, ""},
        {{5}, {}, "Cell 5 is empty: type one of your symbols first.", true, ""},
        {{2}, {}, "That is player 2's symbol.", true, ""},
        {{2}, {std::nullopt, Player::first}, "That is your friend's symbol.", true, ""},
        {{2}, {Player::second, std::nullopt}, "That is the computer's symbol.", true, ""},
        {{6, 8}, {}, "8 chosen: type 5 or 7 to slide it there.", false, ""},  // another symbol instead
        {{6, 8, 7}, {}, "", false, "Tab Tab Left"},
    };
    for (const Case& c : cases) {
        CellMoves moves;
        CellStep step;
        for (int digit : c.digits) step = moves.digit(*request, digit - 1, c.sides);
        std::string keys;
        for (const Keystroke& key : step.keys) keys += std::string(keys.empty() ? "" : " ") + std::string(key.token);
        std::string typed;
        for (int digit : c.digits) typed += std::to_string(digit);
        EXPECT_EQ(step.said, c.said) << typed;
        EXPECT_EQ(step.refused, c.refused) << typed;
        EXPECT_EQ(keys, c.keys) << typed;
    }
}

// A hint made elsewhere (a room's) gets the keys of its move, read off this screen; one that
// fits no move here is left as it came.
TEST(ScreenWords, AHintFromElsewhereGetsItsKeys) {
    auto placing = screens_of("x 1").back(), sliding = screens_of("x 1 2 6 4 8 9").back();
    struct Case {
        const pc::VideoBuffer& page;
        const char* hint;
        bool by_cells;
        const char* said;
    } cases[] = {
        {placing, "player 2 to move: holds, best 5", false, "player 2 to move: holds, best 5, press 5"},
        {placing, "player 2 to move: holds, best 1", false, "player 2 to move: holds, best 1"},  // taken
        {sliding, "player 1 to move: holds, best 6\u21925", false,
         "player 1 to move: holds, best 6\u21925, Tab to 6, then press Left"},
        {sliding, "player 1 to move: holds, best 6\u21925", true, "player 1 to move: holds, best 6\u21925, type 6, then 5"},
        {sliding, "player 1 to move: holds, best 6\u21927", false, "player 1 to move: holds, best 6\u21927"},  // no such slide
        {sliding, "player 1 to move: won", false, "player 1 to move: won"},
    };
    for (const Case& c : cases) EXPECT_EQ(hint_with_keys(c.hint, c.page, c.by_cells), c.said) << c.hint;
}

}  // namespace
