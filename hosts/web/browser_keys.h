// The browser's key events as PC key presses: KeyboardEvent.code names the physical key,
// which the PC keyboard shared with the window host turns into what the BIOS reports.
#pragma once

#include <optional>
#include <string_view>

#include "browser.h"
#include "pc_keyboard.h"

namespace web {

// The PC key at the place of the browser's KeyboardEvent.code; nothing for keys the PC
// keyboard does not have (media keys, the system keys, ...).
std::optional<keyboard::PhysicalKey> physical_key_of(std::string_view code);

// What pressing the key of `event` does on the PC. KeyboardEvent.key, where it is one
// character, is the layout's: typed under the key's scan code when the code page has it,
// not at all when it lacks it.
keyboard::Effect pc_effect_of(const KeyEvent& event);

}  // namespace web
