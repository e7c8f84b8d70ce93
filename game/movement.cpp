// The movement phase: Tab selects, the arrows slide the selected symbol one cell.
#include "game.h"
#include "scan_codes.h"

namespace pc {

namespace {

constexpr std::int16_t kEsc = scan::esc, kTab = scan::tab, kLeft = scan::left, kRight = scan::right;
constexpr std::int16_t kUp = scan::up, kDown = scan::down;

void show_movement_prompts() {
    print2vdu(23, 18, "! PRESS TAB KEY TO SELECT NEXT SYMBOL !", bgclr, 7, 0);
    print2vdu(24, 16, "! PRESS ARROW KEYS TO MOVE SELECTED SYMBOL !", bgclr, 7, 0);
}

// Slides the symbol at (i, j) one cell in the arrow's direction when the target is on the
// board and free. 1 moved, 0 refused.
std::int16_t move(std::int16_t arrow, std::int16_t i, std::int16_t j, std::int8_t s) {
    std::int16_t ti = i, tj = j;
    std::int8_t left_behind = 0;
    switch (arrow) {
    case kLeft: tj = j - 1; left_behind = kLeftBehindLeft; break;
    case kRight: tj = j + 1; left_behind = kLeftBehindRight; break;
    case kUp: ti = i - 1; left_behind = kLeftBehindUp; break;
    default: ti = i + 1; left_behind = kLeftBehindDown; break;
    }
    // The bound comes first, so no cell off the board is ever read.
    if (ti < 0 || ti > 2 || tj < 0 || tj > 2) return 0;
    if (occupied(matrix[ti][tj])) return 0;
    matrix[i][j] = left_behind;
    matrix[ti][tj] = s;
    return 1;
}

// One turn of the player with symbol s; returns once a move is made without a line.
void take_turn(std::int8_t s, const char* turn_indicator, const char* win_message) {
    std::int16_t i = 0, j = 0;
    cur_player_symb = s;
    highlight = 1;
    displaymatrix();
    show_movement_prompts();
    for (;;) {
        print2vdu(0, 34, turn_indicator, 1, 14, 1);
        std::int16_t resp = getresponce();
        switch (resp) {
        case kEsc:
            confirm_exit();
            break;
        case kTab:
            highlight = highlight < 3 ? highlight + 1 : 1;
            displaymatrix();
            show_movement_prompts();
            break;
        case kLeft:
        case kRight:
        case kUp:
        case kDown:
            get_ij(&i, &j);
            if (move(resp, i, j, s) == 0) {
                messagebox(10, 20, "INVALID MOVE", "INVALID", ' ', msgboxbrdrclr, msgboxbgclr, msgboxfgclr, 0);
                break;
            }
            if (isasuccess() == 1) {
                success_symbol = s;
                displaymatrix();
                messagebox(4, 5, win_message, "WON", ' ', msgboxbrdrclr, msgboxbgclr, msgboxfgclr, 0);
                closing_sequence();
            }
            return;
        default:
            break;
        }
    }
}

}  // namespace

std::int16_t getresponce() {
    while (!kbhit()) {
    }
    auto resp = static_cast<std::int8_t>(getkey());
    return resp;
}

std::int16_t perform_movements() {
    for (;;) {
        take_turn(player1_symb, "PLAYER 1", "WON BY PLAYWER 1!!!");
        take_turn(player2_symb, "PLAYER 2", "WON BY PLAYWER 2!!!");
    }
}

}  // namespace pc
