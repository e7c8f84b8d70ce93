// The keys a person presses to make a move: the cell's digit in placement; in movement as
// many Tabs as it takes to select the symbol, then the arrow that slides it.
#pragma once

#include <optional>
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

// The four ways a symbol slides, each with the arrow that makes it.
struct Slide {
    Keystroke arrow;
    int row_step, column_step;
};
extern const Slide kSlides[4];

// Where `slide` takes the symbol on `cell`; nothing where the board ends.
std::optional<int> slide_target(int cell, const Slide& slide);

// The two cells are side by side or one above the other: a slide goes from one to the other.
bool next_to(int a, int b);

}  // namespace players
