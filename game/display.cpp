// The board state and the one operation that shows it.
#include "game.h"

namespace pc {

// A cell holds a player's symbol, 2 or 5, or while free a number from 10 to 18 set by main.
PC_STATE std::int8_t matrix[3][3];

const std::int8_t player1_symb = 2;
const std::int8_t player2_symb = 5;

const std::int16_t bgclr = 1;
const std::int16_t boxbgclr = 2;
const std::int16_t symb_bgclr = 0;
const std::int16_t symb_fgclr = 14;
const std::int16_t msgboxbrdrclr = 4;
const std::int16_t msgboxbgclr = 0;
const std::int16_t msgboxfgclr = 14;

// Nonzero switches displaymatrix from marking the highlighted symbol to marking those equal to
// success_symbol.
PC_STATE std::int16_t success = 0;
PC_STATE std::int8_t success_symbol = 0;
PC_STATE std::int16_t cur_player_symb = 0;
// Counts the current player's symbols from 1 in reading order; 0 marks none.
PC_STATE std::int16_t highlight = 0;

namespace {

// The grid: top row r, left column c, width l, height b.
constexpr std::int16_t r = 6, c = 20, l = 39, b = 12;

}  // namespace

// Redraws everything from the shared state, so a moved symbol leaves no trace and text written
// over the board is lost.
std::int16_t displaymatrix() {
    fillcolor(0, 0, 24, 79, ' ', bgclr, bgclr, 0);

    for (std::int16_t row : {r, static_cast<std::int16_t>(r + b), static_cast<std::int16_t>(r + 6)})
        hskin(row, c, ' ', l, boxbgclr, boxbgclr, 0);
    // Three bars of three columns each: 20 to 22, 56 to 58 and 38 to 40.
    const std::int16_t bar_columns[] = {c, c + 1, c + 2, c + l - 1, c + l - 2, c + l - 3, c + 18, c + 19, c + 20};
    for (std::int16_t column : bar_columns) vskin(r, column, ' ', b, boxbgclr, boxbgclr, 0);

    textcolor(14);
    textbackground(bgclr);
    gotorc(1, 3);
    cprintf("PLAYER 1: %c", player1_symb);
    gotorc(2, 3);
    cprintf("PLAYER 2: %c", player2_symb);

    std::int16_t count = 0;
    for (std::int16_t i = 0; i < 3; ++i) {
        for (std::int16_t j = 0; j < 3; ++j) {
            std::int8_t v = matrix[i][j];
            if (!occupied(v)) continue;
            auto row = static_cast<std::int16_t>(r + 6 * i);
            // Points lie 6 rows and 19 columns apart: i = 2, j = 1 gives row 18, column 39.
            auto column = static_cast<std::int16_t>(c + 19 * j);
            if (success == 0) {
                // count rises only for the current player's symbols, since the left test comes
                // first.
                if (v == cur_player_symb && ++count == highlight)
                    write2vdu(row, column, v, 4, 14, 1);
                else
                    write2vdu(row, column, v, symb_bgclr, symb_fgclr, 0);
            } else {
                write2vdu(row, column, v, symb_bgclr, symb_fgclr, v == success_symbol ? 1 : 0);
            }
        }
    }
    return 0;
}

}  // namespace pc
