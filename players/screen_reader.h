// Reading the game off the text page, as a person at the keyboard would: whose turn the
// indicator names, which cells hold which symbol, which symbol blinks on red, and whether
// a message box is in the way; and, for words, the whole of what the screen shows.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "landmarks.h"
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
// The text stands at `row`, `column`, read as the bytes the program wrote.
bool shows_at(const pc::VideoBuffer& page, int row, int column, std::string_view text);

// The player the turn label names, when it names one.
std::optional<Player> turn_shown(const pc::VideoBuffer& page);

// Everything of the game a person sees on one page, read off its characters and colours:
// which screen it is, the turn indicator and prompt, the board, an open message box, and
// the text of the help page and the credits. A board cell a box covers is not known.
struct ScreenView {
    enum class Kind { other, title, help, board, credits };
    enum class Prompt { none, place, move };
    struct Box {
        std::string heading, message;
        friend bool operator==(const Box&, const Box&) = default;
    };

    Kind kind = Kind::other;
    std::optional<Player> turn;  // the indicator at the top, when it shows one
    Prompt prompt = Prompt::none;
    // Cells 0 to 8: Player::none when free, nothing when covered or not a board at all.
    std::array<std::optional<Player>, kCells> cells{};
    std::optional<int> selected_cell;  // the symbol blinking on red
    // A win: the cells of the line that blinks, covered ones included where the line is
    // certain from the cells that show.
    std::vector<int> winning_line;
    std::optional<Box> box;
    // The help page's lines as printed (rows the screen wrapped joined again), the credit
    // lines typed in full so far, or the visible rows of a screen this reader does not know.
    std::vector<std::string> text;
    // The credits are typed to their last line: the program waits for the key that ends it.
    bool credits_done = false;
};

// Who calls: the words front ends speak (players/screen_words), and anything else that
// needs more than a move request. Reads only `page`.
ScreenView read_screen(const pc::VideoBuffer& page);

}  // namespace players
