// Compiled as the game is compiled, this must fail: the program sees the PC only through the
// platform's program headers, never the machine's host interface or keyboard buffer.
#include "game.h"
#include "host.h"
