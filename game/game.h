// The game's whole state and its operations. The state lives in plain globals, set to their
// initial values when the program starts; there is no restart, so nothing resets them.
#pragma once

#include <cstdint>

#include "tools.h"

namespace pc {

// --- the board (display.cpp holds the definitions) --------------------------------------
// 3 x 3 cells, row by row; cell number k (1..9) is row (k - 1) / 3, column (k - 1) % 3.
// A cell holding a player symbol is occupied; any other value is a filler code: free.
extern PC_STATE std::int8_t matrix[3][3];

extern const std::int8_t player1_symb;  // 2, a face
extern const std::int8_t player2_symb;  // 5, a club

// A cell is occupied exactly when it holds one of the two player symbols.
inline bool occupied(std::int8_t cell) { return cell == player1_symb || cell == player2_symb; }

// Colour settings.
extern const std::int16_t bgclr;          // screen, legend and prompt background
extern const std::int16_t boxbgclr;       // grid bars
extern const std::int16_t symb_bgclr;     // a symbol on the board
extern const std::int16_t symb_fgclr;
extern const std::int16_t msgboxbrdrclr;  // every message box the game opens
extern const std::int16_t msgboxbgclr;
extern const std::int16_t msgboxfgclr;

// Markers the phases set.
extern PC_STATE std::int16_t success;         // 1 once a line of three is found
extern PC_STATE std::int8_t success_symbol;   // the winner's symbol
extern PC_STATE std::int16_t cur_player_symb; // the mover's symbol in the movement phase, else 0
extern PC_STATE std::int16_t highlight;       // which of the mover's symbols is selected, 1..3

// Filler codes a move leaves in the cell it vacates.
inline constexpr std::int8_t kLeftBehindLeft = 126;
inline constexpr std::int8_t kLeftBehindRight = 33;
inline constexpr std::int8_t kLeftBehindUp = 64;
inline constexpr std::int8_t kLeftBehindDown = 35;

// Paints the whole game screen from the state: background, grid, legend, symbols.
// Erases everything else, so callers print their prompts again afterwards.
// Leaves the console attribute yellow on bgclr, which the help page relies on.
std::int16_t displaymatrix();

// --- driver (driver.cpp) ----------------------------------------------------------------
// The program: title, optional help page, placement, movement. Ends only through the
// closing sequence or the break key.
void main();
// The help page; waits for one key.
std::int16_t WHAT_IS_THIS();

// --- rules (rules.cpp) ------------------------------------------------------------------
// Stores `symb` in cell `pos` when that cell is free. 1 stored, 0 refused.
std::int16_t insert(std::int16_t pos, std::int8_t symb);
// 1 (and success = 1) when a row, column or diagonal holds three of one player's symbols.
std::int16_t isasuccess();
// Row and column of the mover's highlight-th symbol; 1 found, 0 (outputs untouched) not.
std::int16_t get_ij(std::int16_t* row, std::int16_t* column);

// --- placement phase (placement.cpp) ------------------------------------------------------
// Three placements each, player 1 first; returns when all six are down with no line.
std::int16_t get_symb_pos();
// Reads a cell number: the digit of a number key, any other key's scan code; Esc asks
// the exit confirmation and is never returned.
std::int16_t getpos();
std::int16_t scancode2_num(std::int16_t sc);
// Esc: "ARE YOU SURE TO EXIT[Y/N] ???"; Y or y runs the closing sequence.
void confirm_exit();
// The credits, then the end of the process.
[[noreturn]] void closing_sequence();

// --- movement phase (movement.cpp) -------------------------------------------------------
// Alternating turns of Tab selection and arrow moves; never returns.
std::int16_t perform_movements();
// Waits for a key; its scan code as a signed byte, widened.
std::int16_t getresponce();

}  // namespace pc
