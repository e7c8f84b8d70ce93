#include "terminal_check.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <unistd.h>

namespace terminal {

std::optional<std::string> why_terminal_cannot_show_game() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return "standard input and output must be a terminal (use --script to run without one)";
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return "cannot use this terminal (TERM is unset or unknown)";
    char* move_cursor = tigetstr("cup");
    bool addressable = move_cursor != nullptr && move_cursor != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    if (!addressable) return "cannot use this terminal (TERM names one that cannot place the cursor)";
    return std::nullopt;
}

}  // namespace terminal
