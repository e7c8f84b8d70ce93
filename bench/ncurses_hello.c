/* The floor for a terminal program's start-up: linked with ncursesw alone, it sets up the
   terminal, prints one word and ends, as the least a curses program does. */
#include <curses.h>

int main(void) {
    initscr();
    printw("hello");
    refresh();
    endwin();
    return 0;
}
