/*
 * Polls the mouse between short delays and redraws one status line, leaving through pc::exit once
 * kbhit sees a key.
 */
#include "mouse_probe_program.h"

#include <cstdio>

#include "tools.h"

namespace probe {

void mouse_probe() {
    char line[64];
    std::snprintf(line, sizeof line, "mouse=%d", pc::initmouse());
    pc::print2vdu(0, -1, line, 0, 7, 0);
    pc::showmouseptr();
    while (!pc::kbhit()) {
        std::int16_t b = 0, x = 0, y = 0;
        pc::getmousepos(&b, &x, &y);
        // The trailing blanks overwrite digits left by a longer earlier line.
        std::snprintf(line, sizeof line, "x=%d y=%d b=%d     ", x, y, b);
        pc::print2vdu(1, -1, line, 0, 7, 0);
        pc::delay(10);
    }
    pc::exit(0);
}

}  // namespace probe
