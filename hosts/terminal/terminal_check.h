// Whether the game can run in this terminal at all, asked before anything is taken over, so
// the program can pick another front end when it cannot.
#pragma once

#include <optional>
#include <string>

namespace terminal {

// Why the terminal cannot show the game, or nothing when it can: standard input and output
// must both be terminals, and TERM must name a terminal that can place the cursor.
std::optional<std::string> why_terminal_cannot_show_game();

}  // namespace terminal
