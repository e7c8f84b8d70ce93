/*
 * Rebuilds the game's state from fixed places on the text page, with nothing remembered between
 * calls. read_move_request is strict: indicator, board, prompt and selection must agree, or it
 * gives nothing. read_board judges each cell by itself, so it still serves while a box covers part
 * of the board. Both take a symbol from one character per cell, and colours matter just for free
 * cells and the selection.
 */
#include "screen_reader.h"

#include <string_view>

namespace players {

namespace {

// Where the game draws what the player reads.
constexpr int kIndicatorRow = 0, kIndicatorColumn = 35;
constexpr std::string_view kIndicator[2] = {"PLAYER 1", "PLAYER 2"};
constexpr std::string_view kBoxPrompt = "Press Any Key... ";
struct Prompt {
    int row, column;
    std::string_view text;
};
constexpr Prompt kPlacementPrompt{24, 23, "! PRESS A NUMBER TO PLACE A SYMBOL !"};
constexpr Prompt kMovementPrompts[2] = {{23, 19, "! PRESS TAB KEY TO SELECT NEXT SYMBOL !"},
                                        {24, 17, "! PRESS ARROW KEYS TO MOVE SELECTED SYMBOL !"}};
constexpr std::uint8_t kSymbol[2] = {2, 5};  // the face, the club
// Yellow on red, blinking: the mover's selected symbol.
constexpr std::uint8_t kSelectedAttribute = 0x80 | 0x40 | 0x0E;
// A free cell is the grid's green bar showing through.
constexpr std::uint8_t kFreeCellCharacter = ' ', kFreeCellAttribute = 0x22;

// The row at which a cell's symbol is read: 6, 12 or 18.
int board_row(int cell) { return 6 + 6 * (cell / 3); }
// The column is 20, 39 or 58, so cell 5 is read at row 12, column 58.
int board_column(int cell) { return 20 + 19 * (cell % 3); }

std::uint8_t character(const pc::VideoBuffer& page, int row, int column) {
    return page.read(pc::cell_offset(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)));
}
// The attribute byte follows its character on the page, hence the + 1.
std::uint8_t attribute(const pc::VideoBuffer& page, int row, int column) {
    return page.read(pc::cell_offset(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)) + 1);
}

bool shows(const pc::VideoBuffer& page, int row, int column, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (character(page, row, column + static_cast<int>(i)) != static_cast<std::uint8_t>(text[i])) return false;
    return true;
}
bool shows(const pc::VideoBuffer& page, const Prompt& prompt) { return shows(page, prompt.row, prompt.column, prompt.text); }


std::optional<Player> turn_shown(const pc::VideoBuffer& page) {
    for (int n = 0; n < 2; ++n)
        if (shows(page, kIndicatorRow, kIndicatorColumn, kIndicator[n])) return static_cast<Player>(n + 1);
    return std::nullopt;
}

}  // namespace

std::optional<MoveRequest> read_move_request(const pc::VideoBuffer& page) {
    auto turn = turn_shown(page);
    // A box rules out a request even where the indicator and the prompt can still be read around
    // it.
    if (!turn || box_shown(page)) return std::nullopt;
    MoveRequest request;
    request.position.to_move = *turn;
    for (int cell = 0; cell < kCells; ++cell) {
        // Any other character leaves the cell free, which is the default; a board misread this way
        // is caught below if its counts no longer fit the turn.
        std::uint8_t shown = character(page, board_row(cell), board_column(cell));
        if (shown == kSymbol[0]) request.position.cells[cell] = Player::first;
        if (shown == kSymbol[1]) request.position.cells[cell] = Player::second;
    }
    if (!request.position.possible() || request.position.finished()) return std::nullopt;

    bool placing = shows(page, kPlacementPrompt);
    bool moving = shows(page, kMovementPrompts[0]) && shows(page, kMovementPrompts[1]);
    // Exactly one phase's prompt must show, and it must suit the board: the movement prompts with
    // two symbols for the mover give nothing.
    if (placing == moving || placing != request.position.placing()) return std::nullopt;
    if (moving) {
        for (int cell = 0; cell < kCells; ++cell) {
            if (attribute(page, board_row(cell), board_column(cell)) != kSelectedAttribute) continue;
            // A second selected cell, or a selected cell that is not the mover's, spoils the whole
            // reading.
            if (request.selected_cell || request.position.cells[cell] != *turn) return std::nullopt;
            request.selected_cell = cell;
        }
        // A request in the movement phase therefore comes with a selected cell, which the caller
        // needs to count Tabs from; in placement the field stays empty.
        if (!request.selected_cell) return std::nullopt;
    }
    return request;
}

bool page_shows(const pc::VideoBuffer& page, std::string_view text) {
    for (int row = 0; row < pc::kScreenRows; ++row)
        for (int column = 0; column + static_cast<int>(text.size()) <= pc::kScreenColumns; ++column)
            if (shows(page, row, column, text)) return true;
    return false;
}

// Every box of the program carries the same prompt line; finding it anywhere means a box
// waits for its key.
bool box_shown(const pc::VideoBuffer& page) { return page_shows(page, kBoxPrompt); }

bool board_has_line(const BoardShown& board) {
    // The players are tested one at a time. A covered cell counts as not held, so a line is found
    // only if its three cells are in view.
    for (Player player : {Player::first, Player::second}) {
        Position held;
        for (int cell = 0; cell < kCells; ++cell) held.cells[cell] = board[cell] == player ? player : Player::none;
        if (held.has_line(player)) return true;
    }
    return false;
}

// A cell that fits no case stays without a value, which is not the same as Player::none: one means
// not seen, the other seen to be free. A space needs the grid's colour as well, since a space in
// another colour may belong to something drawn over the cell.
BoardShown read_board(const pc::VideoBuffer& page) {
    BoardShown board;
    for (int cell = 0; cell < kCells; ++cell) {
        std::uint8_t shown = character(page, board_row(cell), board_column(cell));
        if (shown == kSymbol[0]) board[cell] = Player::first;
        else if (shown == kSymbol[1]) board[cell] = Player::second;
        else if (shown == kFreeCellCharacter && attribute(page, board_row(cell), board_column(cell)) == kFreeCellAttribute)
            board[cell] = Player::none;
    }
    return board;
}

}  // namespace players
