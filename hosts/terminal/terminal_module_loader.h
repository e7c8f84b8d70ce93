// Finding and opening the terminal module (see terminal_module.h) from the program's side.
#pragma once

#include <string>

#include "terminal_module.h"

namespace terminal {

// The module's table, found and opened as every module is (module_loader.h) on the first
// call and kept open for the life of the process; later calls give the same answer.
// nullptr, with the reason in `why_not` (not installed, ncursesw missing, another
// interface), where it cannot be used.
const TerminalModule* load_module(std::string& why_not);

}  // namespace terminal
