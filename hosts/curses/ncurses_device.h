// The terminal device (curses_device.h) on ncursesw.
#pragma once

#include <memory>

#include "curses_device.h"
#include "terminal_module.h"

namespace terminal {

// See TerminalModule::look_up_terminal and open_terminal.
TerminfoAnswer look_up_with_ncurses();
std::unique_ptr<CursesDevice> open_ncurses();

}  // namespace terminal
