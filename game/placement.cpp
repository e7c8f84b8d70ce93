// The placement phase: cell numbers from the keyboard, the exit confirmation, the closing
// sequence.
#include "game.h"
#include "scan_codes.h"

namespace pc {

namespace {

constexpr std::int16_t kEsc = scan::esc;

void show_placement_prompt() { print2vdu(24, 22, "! PRESS A NUMBER TO PLACE A SYMBOL !", bgclr, 7, 0); }

// One player's placement: asks until a free cell is chosen; a line ends the game.
void place(std::int8_t symb, const char* turn_indicator, const char* win_message) {
    for (;;) {
        print2vdu(0, 34, turn_indicator, 1, 14, 1);
        std::int16_t symb_pos = getpos();
        std::int16_t result = 0;
        // A digit key arrives here as 0 to 9 and an unmapped key as its raw scan code, such as 15
        // for Tab. Outside 1 to 9 the result stays 0, so such a key is refused with the same
        // message as an occupied cell.
        if (symb_pos >= 1 && symb_pos <= 9) result = insert(symb_pos, symb);
        if (result == 1) break;
        messagebox(10, 20, "INVALID POSITION", "INVALID", ' ', msgboxbrdrclr, msgboxbgclr, msgboxfgclr, 0);
    }
    displaymatrix();
    if (isasuccess() == 1) {
        // Set before the second redraw, because displaymatrix paints from the state and isasuccess
        // has just set success as well.
        success_symbol = symb;
        displaymatrix();
        messagebox(4, 5, win_message, "SUCCESS", ' ', msgboxbrdrclr, msgboxbgclr, msgboxfgclr, 0);
        closing_sequence();
    }
}

}  // namespace

void closing_sequence() {
    The_end();
    exit(0);
}

void confirm_exit() {
    std::int16_t answer = messagebox(5, 10, "ARE YOU SURE TO EXIT[Y/N] ???", "EXIT ???", ' ',
                                     msgboxbrdrclr, msgboxbgclr, msgboxfgclr, 0);
    // Any other answer simply returns, and the caller goes back to waiting for a key in the same
    // turn.
    if (toupper(answer) == 'Y') closing_sequence();
}

std::int16_t scancode2_num(std::int16_t sc) {
    struct Entry {
        std::int16_t scan, digit;
    };
    // Top row 1..9 and 0, then the keypad digits (which the cursor keys share).
    static const Entry table[] = {
        {scan::digit1, 1},     {scan::digit1 + 1, 2}, {scan::digit1 + 2, 3}, {scan::digit1 + 3, 4},
        {scan::digit1 + 4, 5}, {scan::digit1 + 5, 6}, {scan::digit1 + 6, 7}, {scan::digit1 + 7, 8},
        {scan::digit1 + 8, 9}, {scan::digit0, 0},
        {scan::keypad7, 7},    {scan::keypad8, 8},    {scan::keypad9, 9},    {scan::keypad4, 4},
        {scan::keypad5, 5},    {scan::keypad6, 6},    {scan::keypad1, 1},    {scan::keypad2, 2},
        {scan::keypad3, 3},    {scan::keypad0, 0},
    };
    // The top-row digits have scan codes 2 to 11 and all are in the table, so code 6 gives 5 and
    // no untranslated code from that range can pass for a cell number.
    for (const Entry& entry : table)
        if (entry.scan == sc) return entry.digit;
    return sc;
}

std::int16_t getpos() {
    for (;;) {
        while (!kbhit()) {
        }
        std::int16_t pos = getkey();
        // Esc must be caught before translation: its scan code is 1, which the table lacks, so it
        // would come back unchanged and mean cell 1.
        if (pos != kEsc) return scancode2_num(pos);
        confirm_exit();
    }
}

std::int16_t get_symb_pos() {
    for (std::int16_t i = 0; i < 3; ++i) {
        // Printed before each placement because the redraw at the end of place erases the prompt.
        show_placement_prompt();
        place(player1_symb, "PLAYER 1", "WON BY PLAYWER 1!!!");
        show_placement_prompt();
        place(player2_symb, "PLAYER 2", "WON BY PLAYWER 2!!!");
    }
    return 0;
}

}  // namespace pc
