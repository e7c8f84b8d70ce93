// tapatan --text end to end: in a pseudo-terminal that terminfo does not know, smaller than
// the PC's screen, a whole game's output is exactly the lines a player hears.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <termios.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pty_terminal.h"
#include "spoken_line.h"

using testing_support::PtyTerminal;

namespace {

constexpr const char* kIntro =
    "tapatan in words. Ctrl+L reads the whole screen; F2 the board, F3 whose symbols stand where, F4 where the "
    "selected symbol can slide, F7 the last move, F8 the moves so far, F9 the last sentence again.";

// What the terminal shows of the lines said: each next one begins on a new line (its driver
// turns "\n" into "\r\n"), so the cursor stays at the end of the last, where a braille
// display shows it; the end of the run ends that line too.
std::string as_shown(const std::vector<std::string>& lines, bool ended = false) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
    return ended && !text.empty() ? text + "\r\n" : text;
}

// Each step: the bytes typed, once the lines before are out, and the lines they bring.
struct Step {
    const char* bytes;
    std::vector<std::string> lines;
};

// Plays `steps` in `t`, comparing the whole output after each; returns what was heard.
std::vector<std::string> play(PtyTerminal& t, const std::vector<Step>& steps) {
    std::vector<std::string> heard;
    for (const Step& step : steps) {
        t.send(step.bytes);
        heard.insert(heard.end(), step.lines.begin(), step.lines.end());
        std::string expected = as_shown(heard);
        EXPECT_TRUE(t.wait_for([&] { return t.output().size() >= expected.size(); }, 10000))
            << "after " << testing::PrintToString(std::string(step.bytes)) << " heard:\n" << t.output();
        EXPECT_EQ(t.output(), expected) << "after " << testing::PrintToString(std::string(step.bytes));
        if (t.output() != expected) break;
    }
    return heard;
}

TEST(TextFrontEnd, AWholeGameIsExactlyTheseLines) {
    PtyTerminal t(20, 60, {TAPATAN_BINARY, "--text", "--mute"}, {"TERM=dumb"});
    std::vector<Step> steps = {
        {"", {kIntro, "Title screen. F1 opens the help page; any other key starts the game."}},
        {"x", {"The game begins. Player 1, place a symbol."}},
        {"1", {"Player 1 placed on 1. Player 2, place a symbol."}},
        {"1", {"Invalid position: cell 1 is taken. Press a key."}},
        {" ", {"Player 2, place a symbol."}},
        {"\x0c",  // Ctrl+L: the whole screen, and the game never sees the key
         {"Player 2, place a symbol.",
          "Board: 1 player 1, 2 empty, 3 empty, 4 empty, 5 empty, 6 empty, 7 empty, 8 empty, 9 empty.",
          "Keys 1 to 9 place on that cell, numbered row by row from the top left. Esc asks to quit."}},
        {"4", {"Player 2 placed on 4. Player 1, place a symbol."}},
        {"\x1b", {"Are you sure to exit? Y quits, any other key goes back."}},
        {"n", {"Player 1, place a symbol."}},
        {"2", {"Player 1 placed on 2. Player 2, place a symbol."}},
        {"5", {"Player 2 placed on 5. Player 1, place a symbol."}},
        {"3", {"Player 1 placed on 3. Player 1 wins: 1, 2, 3. Press a key."}},
        // The curtain, then the credits typed a line at a time: each line is told once it
        // is whole.
        {"\r", {"The closing credits.", "THANG YOU FOR INTERESTING THIS PROGRAM.", "THIS PROGRAM IS DEVELOPED BY VORENTAL."}},
        {"", {"YOUR SUGGESSIONS AND COMMENTS FEEL FREE CONTACT ME AT.", "vorental@example.org. Press a key to finish."}},
    };
    std::vector<std::string> heard = play(t, steps);
    if (HasFailure()) return;
    t.send("x");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.output(), as_shown(heard, true)) << "nothing after the end but the last line's end";
}

// The question keys answer and never reach the game; with --cell-moves two digits slide a
// symbol, and a pair that makes no move is refused in words before the game sees it.
TEST(TextFrontEnd, QuestionsAndMovesByCellNumbers) {
    PtyTerminal t(20, 60, {TAPATAN_BINARY, "--text", "--mute", "--cell-moves"}, {"TERM=dumb"});
    const char *f2 = "\x1bOQ", *f3 = "\x1bOR", *f4 = "\x1bOS", *f7 = "\x1b[18~", *f8 = "\x1b[19~", *f9 = "\x1b[20~";
    std::vector<Step> steps = {
        {"", {std::string(kIntro) + " While symbols slide, type a symbol's cell, then the cell it slides to.",
              "Title screen. F1 opens the help page; any other key starts the game."}},
        {f2, {"There is no board on the screen now."}},  // and the game has not started
        {"x", {"The game begins. Player 1, place a symbol."}},
        {f7, {"No move yet."}},
        {"1", {"Player 1 placed on 1. Player 2, place a symbol."}},
        {"2", {"Player 2 placed on 2. Player 1, place a symbol."}},
        {"6", {"Player 1 placed on 6. Player 2, place a symbol."}},
        {f4, {"Symbols slide once all six are placed. Free cells: 3, 4, 5, 7, 8 and 9."}},
        {"4", {"Player 2 placed on 4. Player 1, place a symbol."}},
        {"8", {"Player 1 placed on 8. Player 2, place a symbol."}},
        {"9", {"Player 2 placed on 9. Player 1, move a symbol. Selected: 1."}},
        // By cell numbers F4 speaks of the cell typed, never of the game's selection and Tab.
        {f4, {"No symbol chosen: type 6 or 8 to choose one that can slide."}},
        {"2", {"That is player 2's symbol."}},
        {"6", {"6 chosen: type 3 or 5 to slide it there."}},
        {"7", {"7 is not next to 6."}},
        {f4, {"6 chosen: type 3 or 5 to slide it there."}},
        {"5", {"Player 1 moved from 6 to 5. Player 2, move a symbol. Selected: 2."}},
        {f7, {"The last move: player 1 moved from 6 to 5."}},
        {"2", {"2 chosen: type 3 to slide it there."}},
        {"1", {"Cell 1 is taken."}},
        {f9, {"Cell 1 is taken."}},
        {f3, {"Player 1: 1, 5 and 8. Player 2: 2, 4 and 9."}},
        {f8, {"Moves so far: 1. Player 1: 1. 2. Player 2: 2. 3. Player 1: 6. 4. Player 2: 4. 5. Player 1: 8. "
              "6. Player 2: 9. 7. Player 1: 6\u21925."}},
        {f2, {"Player 2, move a symbol. Selected: 2.",
              "Board: 1 player 1, 2 player 2 selected, 3 empty, 4 player 2, 5 player 1, 6 empty, 7 empty, 8 player 1, "
              "9 player 2."}},
        {"9", {"9 chosen: type 6 to slide it there."}},
        {"6", {"Player 2 moved from 9 to 6. Player 1, move a symbol. Selected: 1."}},
        {"\t", {"Selected: 5."}},  // the game's own keys still work
        {"\x1b", {"Are you sure to exit? Y quits, any other key goes back."}},
    };
    play(t, steps);
    if (HasFailure()) return;
    t.send("y");
    ASSERT_TRUE(t.wait_for([&] { return t.output().find("Press a key to finish.") != std::string::npos; }, 15000));
    t.send(" ");
    EXPECT_EQ(t.wait_exit(), 0);
}

// Ctrl+C ends the game at once, and the terminal gets its line editing and echo back.
TEST(TextFrontEnd, CtrlCEndsAtOnceAndGivesTheTerminalBack) {
    PtyTerminal t(24, 80, {TAPATAN_BINARY, "--text", "--mute"}, {"TERM=dumb"});
    ASSERT_TRUE(t.wait_for([&] { return t.output().find("Title screen.") != std::string::npos; }));
    struct termios raw {};
    ASSERT_EQ(tcgetattr(t.master_fd(), &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u) << "keys are read one at a time, unechoed";
    t.send("\x03");
    EXPECT_EQ(t.wait_exit(), 130);
    struct termios after {};
    ASSERT_EQ(tcgetattr(t.master_fd(), &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

std::string file_text(const char* path) {
    std::string text;
    if (std::FILE* file = std::fopen(path, "r")) {
        for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
        std::fclose(file);
    }
    return text;
}

// A replay takes the program's waits for itself, closing a box the person never sees wait:
// its boxes and moves are told all the same.
TEST(TextFrontEnd, AReplaysMovesAndBoxesAreTold) {
    char keys[] = "/tmp/tapatan-text-keys-XXXXXX";
    int fd = mkstemp(keys);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "x 1 1 k 4\n", 10), 10);
    close(fd);
    std::string out = std::string(keys) + ".out";
    std::string command = std::string("TERM=dumb ") + TAPATAN_BINARY + " --text --mute --replay " + keys +
                          " </dev/null >" + out;
    int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 129) << "its keys used up, the person's input has ended";
    EXPECT_EQ(file_text(out.c_str()), std::string(kIntro) +
                                          "\nTitle screen. F1 opens the help page; any other key starts the game.\n"
                                          "The game begins. Player 1, place a symbol.\n"
                                          "Player 1 placed on 1. Player 2, place a symbol.\n"
                                          "Invalid position. Press a key.\n"  // not the person's key
                                          "Player 2, place a symbol.\n"
                                          "Player 2 placed on 4. Player 1, place a symbol.\n"
                                          "Your input has ended: the game ends.\n");
    std::remove(keys);
    std::remove(out.c_str());
}

// Standard output a file and standard input a pipe: keys piped in ahead are still answered
// one by one, and input that runs dry ends the run as a hang-up does, and says so.
TEST(TextFrontEnd, PipedKeysAndAFileAreLinesToo) {
    char path[] = "/tmp/tapatan-text-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string command = std::string("printf 'x7' | TERM=dumb ") + TAPATAN_BINARY + " --text --mute > " + path;
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 129);
    std::string text = file_text(path);
    std::remove(path);
    EXPECT_EQ(text, std::string(kIntro) +
                        "\nTitle screen. F1 opens the help page; any other key starts the game.\n"
                        "The game begins. Player 1, place a symbol.\n"
                        "Player 1 placed on 7. Player 2, place a symbol.\n"
                        "Your input has ended: the game ends.\n");
}

// With --hints each hint is said after the move it follows and names the keys; without
// UTF-8 its arrow is plain. The computer's move is said once, not its Tabs one by one.
TEST(TextFrontEnd, HintsFollowTheMoveAndNameTheKeys) {
    struct Case {
        const char* args;
        const char* keys;
        std::vector<std::string> last_lines;
    } cases[] = {
        {"--hints", "x126489\t",
         {"Player 2 placed on 9. Player 1, move a symbol. Selected: 1.",
          "Player 1 to move: holds, best 6->5, Tab to 6, then press Left.", "Selected: 6."}},
        {"--hints --cell-moves", "x126489",
         {"Player 2 placed on 9. Player 1, move a symbol. Selected: 1.",
          "Player 1 to move: holds, best 6->5, type 6, then 5."}},
        {"--hints --computer 2 --level perfect --seed 1", "x534\x1b[D",
         {"The computer placed on 6. Player 1, move a symbol. Selected: 3.",
          "Player 1 to move: holds, best 3->2, press Left.",
          "Player 1 moved from 3 to 2. Player 2, move a symbol. Selected: 1.",
          "Player 2 to move: holds, best 7->8, Tab to 7, then press Right.",
          "The computer moved from 7 to 8. Player 1, move a symbol. Selected: 2.",
          "Player 1 to move: holds, best 2->3, press Right."}},
    };
    for (const Case& c : cases) {
        std::string command = std::string("printf '") + c.keys + "' | LC_ALL=C TERM=dumb " + TAPATAN_BINARY +
                              " --text --mute " + c.args;
        std::FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string said;
        for (int ch; (ch = std::fgetc(pipe)) != EOF;) said += static_cast<char>(ch);
        EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 129) << c.args;
        std::string expected;
        for (const std::string& line : c.last_lines) expected += line + "\n";
        expected += "Your input has ended: the game ends.\n";
        ASSERT_GE(said.size(), expected.size()) << said;
        EXPECT_EQ(said.substr(said.size() - expected.size()), expected) << c.args << ":\n" << said;
    }
    // The hint of the first move comes after the game begins, not before.
    std::string command = std::string("printf 'x' | TERM=dumb ") + TAPATAN_BINARY + " --text --mute --hints";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    for (int ch; (ch = std::fgetc(pipe)) != EOF;) said += static_cast<char>(ch);
    pclose(pipe);
    EXPECT_NE(said.find("The game begins. Player 1, place a symbol.\nPlayer 1 to move: wins in 9, best 5, press 5.\n"),
              std::string::npos)
        << said;
}

// What a line may carry into the terminal: no control of any kind, whoever wrote the text
// (a room's notice comes over the network); without UTF-8 the signs become plain.
TEST(TextFrontEnd, LinesCarryNoControlsAndPlainSignsWithoutUtf8) {
    struct Case {
        std::string line;
        bool utf8;
        std::string shown;
    } cases[] = {
        {"best 3\u21922", true, "best 3\u21922"},
        {"best 3\u21922", false, "best 3->2"},
        {"a \u00b7 b \u00e9", false, "a | b ?"},
        {"a \u00e9", true, "a \u00e9"},
        {"Room \x1b]0;owned\x07x", true, "Room ?]0;owned?x"},
        {"csi \xc2\x9b" "31m and raw \x9b" "31m", true, "csi ?31m and raw ?31m"},
        {"del \x7f tab\t", false, "del ? tab?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::spoken_line(c.line, c.utf8), c.shown) << testing::PrintToString(c.line);
}

// --text is a front end of its own: what belongs to another is refused before anything runs.
TEST(TextFrontEnd, OptionsOfOtherFrontEndsAreRefused) {
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"--text --script -", "--text is a front end of its own: not with --script or --window"},
        {"--window --text", "--text is a front end of its own: not with --script or --window"},
        {"--text --colours pc", "--colours is for the terminal only"},
        {"--text --scale 2", "--scale goes with --script or --window"},
    };
    for (const Case& c : cases) {
        std::string command = std::string(TAPATAN_BINARY) + " " + c.args + " </dev/null 2>&1";
        std::FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string said;
        for (int ch; (ch = std::fgetc(pipe)) != EOF;) said += static_cast<char>(ch);
        int status = pclose(pipe);
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.args;
        EXPECT_NE(said.find(c.message), std::string::npos) << c.args << ": " << said;
    }
}

}  // namespace
