// A small program for the terminal host that resets the mouse driver and shows what
// getmousepos reports, so a test can send the terminal's mouse reports to it.
#include <cstdio>

#include "terminal_host.h"
#include "tools.h"

namespace {

void probe() {
    char line[64];
    std::snprintf(line, sizeof line, "mouse=%d", pc::initmouse());
    pc::print2vdu(0, -1, line, 0, 7, 0);
    pc::showmouseptr();
    while (!pc::kbhit()) {
        std::int16_t b = 0, x = 0, y = 0;
        pc::getmousepos(&b, &x, &y);
        std::snprintf(line, sizeof line, "x=%d y=%d b=%d     ", x, y, b);
        pc::print2vdu(1, -1, line, 0, 7, 0);
        pc::delay(10);
    }
    pc::exit(0);
}

}  // namespace

int main() { return terminal::run_in_terminal(probe, true); }
