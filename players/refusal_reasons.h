// Why the program refused a key, in words read from the board, for the words front ends:
// the program's box says only "INVALID POSITION" or "INVALID MOVE"; the person who typed
// the key hears what was wrong with it.
#pragma once

#include <optional>
#include <string>

#include "keyboard.h"
#include "screen_reader.h"

namespace players {

// Who calls: the narrator, when a refusal box follows a key of this front end's person.
// Why the program refuses `key` typed at the move request `asked` shows: "cell 5 is taken",
// "3 cannot slide right: the board ends there", "that key is no cell: 1 to 9 place a
// symbol". Empty where `asked` asks for no move or the program takes the key there (then
// it was not this key that was refused).
std::string refusal_reason(const ScreenView& asked, pc::Key key);

// The cell (0 to 8) a key chooses in the placement, as the program reads it: the digits of
// the top row and of the keypad, whose keys also carry the arrows. Nothing for other keys
// (0 included).
std::optional<int> placement_cell(pc::Key key);

}  // namespace players
