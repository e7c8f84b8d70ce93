// Reading the game off the text page, as a person at the keyboard would: whose turn the
// indicator names, which cells hold which symbol, which symbol blinks on red, and whether
// a message box is in the way.
#pragma once

#include <array>
#include <optional>
#include <string_view>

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

// The board as drawn, whatever else the screen shows: each cell's holder (Player::none for
// a free cell), or nothing where the cell shows neither a symbol nor the free grid (a box
// covers it, or no board is drawn). The winner's box hides a corner of the finished board;
// the cells left in view still tell which move made the line.
using BoardShown = std::array<std::optional<Player>, kCells>;
BoardShown read_board(const pc::VideoBuffer& page);

// Three cells in view in a line held by one player: the game is over.
bool board_has_line(const BoardShown& board);

// A message box of the program waits for its key (a refusal, a win, the exit question).
bool box_shown(const pc::VideoBuffer& page);

// The text appears anywhere on the page, read as the bytes the program wrote.
bool page_shows(const pc::VideoBuffer& page, std::string_view text);

}  // namespace players
