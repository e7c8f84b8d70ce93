// Whether this process's terminal can show the game. Asked before the terminal is taken
// over, so a terminal that cannot show the page is refused with a reason instead of being
// drawn on with garbage.
#pragma once

#include <string>
#include <string_view>

namespace terminal {

// True when standard input and output are a terminal that terminfo knows and that can
// address the cursor; otherwise false, with `why` naming what is missing. `without_one`: the
// option that runs the caller with no terminal at all (a room's client has no --script).
bool can_show_game(std::string& why, std::string_view without_one = "--script");

}  // namespace terminal
