// The terminal bench's floor for a key's answer: an ncurses program that shows each key it
// reads at once, as little as a program can do between a key and the first byte of its
// answer. It ends at Ctrl+D.
#include <ncursesw/curses.h>

int main() {
    initscr();
    raw();
    noecho();
    for (int key = getch(); key != 4 && key != ERR; key = getch()) {
        mvaddch(12, 40, static_cast<chtype>(key == ' ' ? '_' : key & 0x7f));
        refresh();
    }
    endwin();
    return 0;
}
