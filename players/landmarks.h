// Where the game draws what a person reads off its screen, and in which colours: the turn
// label, the prompts, the board's cells, the message boxes and their texts, the title, the
// help page and the credits. Everything that reads the screen (the computer, the words, a
// room's keyboard rule, the analysis) finds the game by these landmarks alone, so a change
// of the game's screen is a change here.
#pragma once

#include <cstdint>
#include <string_view>

namespace players::landmarks {

// Text at a place on the screen.
struct Placed {
    int row, column;
    std::string_view text;
};

// The turn label at the top: whose move it is (during a win's box, who has just moved).
inline constexpr int kTurnRow = 0, kTurnColumn = 35;
inline constexpr std::string_view kTurnLabels[2] = {"PLAYER 1", "PLAYER 2"};

// The prompts under the board.
inline constexpr Placed kPlacementPrompt{24, 23, "! PRESS A NUMBER TO PLACE A SYMBOL !"};
inline constexpr Placed kMovementPrompts[2] = {{23, 19, "! PRESS TAB KEY TO SELECT NEXT SYMBOL !"},
                                               {24, 17, "! PRESS ARROW KEYS TO MOVE SELECTED SYMBOL !"}};

// The board: cell n (0 to 8, as the keys 1 to 9 number them row by row) shows its symbol at
// one character.
constexpr int cell_row(int cell) { return 6 + 6 * (cell / 3); }
constexpr int cell_column(int cell) { return 20 + 19 * (cell % 3); }
inline constexpr std::uint8_t kSymbols[2] = {2, 5};  // player 1's face, player 2's club
// A free cell is the grid's green bar showing through.
inline constexpr std::uint8_t kFreeCellCharacter = ' ', kFreeCellAttribute = 0x22;
// Yellow on red, blinking: the mover's selected symbol.
inline constexpr std::uint8_t kSelectedAttribute = 0x80 | 0x40 | 0x0E;
// After a win the line's symbols blink, yellow on black.
inline constexpr std::uint8_t kWinningAttribute = 0x80 | 0x0E;

// Every message box of the program ends in this line, on the row under its message; the
// heading stands in the top edge of the frame.
inline constexpr std::string_view kBoxPrompt = "Press Any Key... ";
// The messages of the game's own boxes, as the box shows them.
inline constexpr std::string_view kExitQuestion = "ARE YOU SURE TO EXIT[Y/N] ???";
inline constexpr std::string_view kInvalidPosition = "INVALID POSITION";  // a taken cell, or no cell
inline constexpr std::string_view kInvalidMove = "INVALID MOVE";          // no free cell that way
inline constexpr std::string_view kRefusals[2] = {kInvalidPosition, kInvalidMove};
// The win box: the winner's number follows.
inline constexpr std::string_view kWinMessage = "WON BY PLAYWER ";

// The title and the board share the legend; only the title says how to get help.
inline constexpr Placed kLegend[2] = {{1, 3, "PLAYER 1: "}, {2, 3, "PLAYER 2: "}};
inline constexpr Placed kTitleHelpLine{2, 29, "PRESS F1 FOR HELP"};
inline constexpr Placed kHelpFirstLine{1, 0, "This is a simple game program"};

// The credits: a wall of blue and black bricks five cells wide, then a green curtain that
// fills the corners from its first step on; the lines are typed each character behind a
// turning bar on red.
inline constexpr std::uint8_t kBrickAttributes[2] = {0x11, 0x00};
inline constexpr std::uint8_t kCurtainAttribute = 0xAA;
inline constexpr std::uint8_t kTypingAttribute = 0x4E;
// The last credit line is typed on this row; once it is whole the program waits for a key
// to end.
inline constexpr int kLastCreditRow = 14;

}  // namespace players::landmarks
