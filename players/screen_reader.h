// Reading the game off the text page, as a person at the keyboard would: whose turn the
// indicator names, which cells hold which symbol, which symbol blinks on red, and whether
// a message box is in the way.
#pragma once

#include <optional>

#include "position.h"
#include "video.h"

namespace players {

// The program asks the player to move: its turn indicator, its prompt and a board that
// fits them are on the screen, and no message box covers it.
struct MoveRequest {
    Position position;
    // In the movement phase, the cell of the mover's selected symbol.
    std::optional<int> selected_cell;
};

std::optional<MoveRequest> read_move_request(const pc::VideoBuffer& page);

}  // namespace players
