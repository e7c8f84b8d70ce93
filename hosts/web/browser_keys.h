// The browser's key events as PC keys.
#pragma once

#include <optional>

#include "browser.h"
#include "keyboard.h"

namespace web {

// The key the BIOS would report for this key press; nothing for keys the PC keyboard does
// not have and for modifier keys pressed alone.
std::optional<pc::Key> pc_key_of(const KeyEvent& event);

}  // namespace web
