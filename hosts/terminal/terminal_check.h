// Whether this process's terminal can show the game. Asked before the terminal is taken
// over, so a terminal that cannot show the page is refused with a reason instead of being
// drawn on with garbage.
#pragma once

#include <string>

namespace terminal {

// True when standard input and output are a terminal that terminfo knows and that can
// address the cursor; otherwise false, with `why` naming what is missing.
bool can_show_game(std::string& why);

}  // namespace terminal
