#include "terminal_check.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "quoted.h"
#include "terminal_module_loader.h"

namespace terminal {

namespace {

// The lines of words need none of what drawing does, so they are the way out for a person at
// such a terminal (a screen reader's own, an editor's shell, a serial line).
const std::string kWordsInstead = ": --text tells the game in words on any terminal";

}  // namespace

bool can_show_game(std::string& why, std::string_view without_one) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        why = "standard input and output must be a terminal (use " + std::string(without_one) + " to run without one)";
        return false;
    }
    const char* name = std::getenv("TERM");
    if (name == nullptr || *name == '\0') {
        why = "TERM is not set, so the kind of terminal is unknown" + kWordsInstead;
        return false;
    }
    // Shown escaped: the environment's value may hold bytes that drive the terminal.
    const std::string term = text::quoted(name);
    // The terminal's library is a module of its own: without it the terminal cannot be drawn on.
    const TerminalModule* module = load_module(why);
    if (!module) {
        why += kWordsInstead;
        return false;
    }
    switch (module->look_up_terminal()) {
    case TerminfoAnswer::addressable:
        break;
    case TerminfoAnswer::no_database:
        why = "no terminfo database to look up TERM " + term + " in";
        return false;
    case TerminfoAnswer::unknown_terminal:
        why = "TERM " + term + " is not in the terminfo database" + kWordsInstead;
        return false;
    case TerminfoAnswer::no_cursor_addressing:
        // The page is drawn cell by cell wherever it changed; without cursor addressing
        // every frame would land wherever the cursor happens to be.
        why = "TERM " + term + " has no cursor addressing (terminfo 'cup'), which drawing the screen needs" + kWordsInstead;
        return false;
    }
    return true;
}

}  // namespace terminal
