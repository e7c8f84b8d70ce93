// Compiled as the game is compiled, this compiles, yet its build must fail: it reaches the
// machine by a relative path and curses beside the C library's headers, which no include
// folder can keep out, and the check of what the program includes names both.
#include "game.h"
#include "../platform/machine/machine.h"
#include <ncursesw/curses.h>
