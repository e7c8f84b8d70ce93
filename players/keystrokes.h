// The keys a person presses to make a move: the cell's digit in placement; in movement as
// many Tabs as it takes to select the symbol, then the arrow that slides it.
#pragma once

#include <string_view>
#include <vector>

#include "keyboard.h"
#include "position.h"

namespace players {

struct Keystroke {
    pc::Key key;
    std::string_view token;  // as the key script writes it
};

// `selected_cell`: in movement, the cell of the mover's selected symbol.
std::vector<Keystroke> keys_for(const Position& position, Move move, int selected_cell);

}  // namespace players
