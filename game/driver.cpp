// The entry point, the title screen and the help page.
#include "game.h"
#include "scan_codes.h"

namespace pc {

namespace {
constexpr std::int16_t kF1 = scan::f1;
}

// Stays up until a key is pressed; main then redraws the board over it.
std::int16_t WHAT_IS_THIS() {
    // The last board drawing left the console attribute at yellow on blue.
    clrscr();
    printf("\nThis is a simple game program\nHow can we play this game ???\nTwo players are needed to play this game.");
    printf("\nThe game is who is first make his symbols collinear(ie three symbols in same line) who wons the game");
    printf("\nYou can see two symbols on the top of the game,wich represents player 1 and player 2.");
    printf("\nFirstly the game asks to the player 1 to press a number on wich he like to place his symbol");
    printf("\nSame for player 2 and continues this process till the two players has been plased their three symbols");
    printf("\nAfter three symbols of each players are placed,the movements starts.");
    printf("\nFor select a symbol press TAB key and after selection Press UP,DOWN,LEFT or RIGHT ARROW key to move the selected symbol");
    printf("\nWho makes the symbols coliner first he wons the game");
    getch();
    return 0;
}

void main() {
    // Numbers the free cells 10 to 18, row by row, so no two are equal and none matches a player's
    // symbol.
    std::int8_t x = 10;
    for (auto& row : matrix)
        for (auto& cell : row) cell = x++;

    _setcursortype(0);
    displaymatrix();
    // Written after displaymatrix, which clears the whole screen and would wipe these lines.
    print2vdu(1, 21, "PRESS ALT+ENTER TO TOUGLE FULLSCREEN", 4, 14, 1);
    print2vdu(2, 28, "PRESS F1 FOR HELP....", 2, 14, 1);
    print2vdu(3, 21, "    Press Any Key To Start Game...  ", 2, 14, 1);

    // Any key starts the game; F1 shows the help first.
    if (getkey() == kF1) WHAT_IS_THIS();
    // Removes the prompts, or the help page, before play.
    displaymatrix();

    // Placement comes first, as the movements shift symbols already on the board.
    get_symb_pos();
    perform_movements();
}

}  // namespace pc
