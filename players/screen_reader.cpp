#include "screen_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace players {

using namespace landmarks;

namespace {

std::uint8_t character(const pc::VideoBuffer& page, int row, int column) {
    return page.read(pc::cell_offset(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)));
}
// The attribute byte follows its character on the page, hence the + 1.
std::uint8_t attribute(const pc::VideoBuffer& page, int row, int column) {
    return page.read(pc::cell_offset(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)) + 1);
}

bool shows(const pc::VideoBuffer& page, const Placed& placed) { return shows_at(page, placed.row, placed.column, placed.text); }


}  // namespace

std::optional<Player> turn_shown(const pc::VideoBuffer& page) {
    for (int n = 0; n < 2; ++n)
        if (shows_at(page, kTurnRow, kTurnColumn, kTurnLabels[n])) return static_cast<Player>(n + 1);
    return std::nullopt;
}

bool shows_at(const pc::VideoBuffer& page, int row, int column, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (character(page, row, column + static_cast<int>(i)) != static_cast<std::uint8_t>(text[i])) return false;
    return true;
}

std::optional<MoveRequest> read_move_request(const pc::VideoBuffer& page) {
    auto turn = turn_shown(page);
    if (!turn || box_shown(page)) return std::nullopt;
    MoveRequest request;
    request.position.to_move = *turn;
    for (int cell = 0; cell < kCells; ++cell) {
        std::uint8_t shown = character(page, cell_row(cell), cell_column(cell));
        if (shown == kSymbols[0]) request.position.cells[cell] = Player::first;
        if (shown == kSymbols[1]) request.position.cells[cell] = Player::second;
    }
    if (!request.position.possible() || request.position.finished()) return std::nullopt;

    bool placing = shows(page, kPlacementPrompt);
    bool moving = shows(page, kMovementPrompts[0]) && shows(page, kMovementPrompts[1]);
    if (placing == moving || placing != request.position.placing()) return std::nullopt;
    if (moving) {
        for (int cell = 0; cell < kCells; ++cell) {
            if (attribute(page, cell_row(cell), cell_column(cell)) != kSelectedAttribute) continue;
            if (request.selected_cell || request.position.cells[cell] != *turn) return std::nullopt;
            request.selected_cell = cell;
        }
        if (!request.selected_cell) return std::nullopt;
    }
    return request;
}

bool page_shows(const pc::VideoBuffer& page, std::string_view text) {
    if (text.empty()) return true;
    if (text.size() > static_cast<std::size_t>(pc::kScreenColumns)) return false;
    // A room asks at every wait, several times: the first character alone rules out nearly
    // every place, and memchr finds the few it does not far faster than a walk of the cells.
    const auto first = static_cast<std::uint8_t>(text[0]);
    const std::uint8_t* bytes = page.bytes().data();
    const void* found = nullptr;
    for (std::size_t from = 0; (found = std::memchr(bytes + from, first, pc::kVideoBytes - from)); ) {
        auto offset = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes);
        from = offset + 1;
        if (offset % 2) continue;  // an attribute byte
        int row = static_cast<int>(offset / pc::kRowBytes);
        int column = static_cast<int>(offset % pc::kRowBytes / 2);
        if (column + static_cast<int>(text.size()) <= pc::kScreenColumns && shows_at(page, row, column, text)) return true;
    }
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

BoardShown read_board(const pc::VideoBuffer& page) {
    BoardShown board;
    for (int cell = 0; cell < kCells; ++cell) {
        std::uint8_t shown = character(page, cell_row(cell), cell_column(cell));
        if (shown == kSymbols[0]) board[cell] = Player::first;
        else if (shown == kSymbols[1]) board[cell] = Player::second;
        else if (shown == kFreeCellCharacter && attribute(page, cell_row(cell), cell_column(cell)) == kFreeCellAttribute)
            board[cell] = Player::none;
    }
    return board;
}

}  // namespace players

namespace players {

namespace {

constexpr int kLines[8][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6},
                              {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}};

// A cell whose colours are the same in front and behind shows nothing.
bool visible(std::uint8_t ch, std::uint8_t attr) {
    if (ch == 0 || ch == ' ' || ch == 255) return false;
    return (attr & 0x0F) != ((attr >> 4) & 0x07);
}

void trim_right(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
}

// The row as text: glyphs outside plain ASCII as '?', hidden cells as spaces.
std::string row_text(const pc::VideoBuffer& page, int row, int from = 0, int to = pc::kScreenColumns) {
    std::string text;
    for (int column = from; column < to; ++column) {
        std::uint8_t ch = character(page, row, column);
        if (!visible(ch, attribute(page, row, column)))
            text += ' ';
        else
            text += ch >= 32 && ch < 127 ? static_cast<char>(ch) : '?';
    }
    trim_right(text);
    return text;
}

// Text printed line by line, as the help page is: a row filled to its last column went on
// onto the next.
std::vector<std::string> printed_lines(const pc::VideoBuffer& page, int first_row) {
    std::vector<std::string> lines;
    bool continues = false;
    for (int row = first_row; row < pc::kScreenRows; ++row) {
        std::string text = row_text(page, row);
        if (continues && !lines.empty())
            lines.back() += text;
        else if (!text.empty())
            lines.push_back(text);
        continues = character(page, row, pc::kScreenColumns - 1) != ' ';
    }
    return lines;
}

std::optional<ScreenView::Box> open_box(const pc::VideoBuffer& page) {
    for (int row = 2; row < pc::kScreenRows; ++row)
        for (int column = 3; column + static_cast<int>(kBoxPrompt.size()) <= pc::kScreenColumns; ++column) {
            if (!shows_at(page, row, column, kBoxPrompt)) continue;
            // The prompt stands three columns in from the frame's left edge, the message on
            // the row above it and the heading in the frame's top edge, one column further
            // left. The texts end at the frame's right edge: what lies beyond it is the
            // screen under the box.
            const std::uint8_t frame = attribute(page, row, column - 3);
            int right = column + static_cast<int>(kBoxPrompt.size());
            while (right < pc::kScreenColumns && attribute(page, row, right) != frame) ++right;
            ScreenView::Box box;
            box.message = row_text(page, row - 1, column, right);
            for (int c = column - 1; c < right && attribute(page, row - 2, c) == frame; ++c)
                box.heading += static_cast<char>(character(page, row - 2, c));
            trim_right(box.heading);
            return box;
        }
    return std::nullopt;
}

// Where blinking symbols show a line, the covered cells of the only line they fit are
// the winner's too.
void complete_winning_line(ScreenView& view, const std::vector<int>& blinking) {
    if (blinking.empty()) return;
    Player winner = *view.cells[blinking.front()];
    const int* found = nullptr;
    for (const auto& line : kLines) {
        bool fits = true;
        for (int cell : blinking)
            fits = fits && (line[0] == cell || line[1] == cell || line[2] == cell);
        for (int cell : line)
            fits = fits && (!view.cells[cell] || std::find(blinking.begin(), blinking.end(), cell) != blinking.end());
        if (!fits) continue;
        if (found) return;  // two lines fit: which one is not certain
        found = line;
    }
    if (!found) return;
    for (int i = 0; i < 3; ++i) {
        view.winning_line.push_back(found[i]);
        view.cells[found[i]] = winner;
    }
}

// The cells as read_board reads them, and which of the symbols shown stand out: the one
// selected to move, or those of a winning line.
void read_cells(const pc::VideoBuffer& page, ScreenView& view) {
    view.cells = read_board(page);
    std::vector<int> blinking;
    for (int cell = 0; cell < kCells; ++cell) {
        if (!view.cells[cell] || *view.cells[cell] == Player::none) continue;
        std::uint8_t colours = attribute(page, cell_row(cell), cell_column(cell));
        if (colours == kSelectedAttribute) view.selected_cell = cell;
        if (colours == kWinningAttribute) blinking.push_back(cell);
    }
    complete_winning_line(view, blinking);
}

// The wall of bricks, or the curtain drawn over it from the edges: a key typed before the
// curtain's first step leaves the wall alone in sight.
bool is_credits(const pc::VideoBuffer& page) {
    auto at = [&](int row, int column) { return attribute(page, row, column); };
    const int bottom = pc::kScreenRows - 1, right = pc::kScreenColumns - 1;
    bool curtain = at(0, 0) == kCurtainAttribute && at(bottom, 0) == kCurtainAttribute && at(0, right) == kCurtainAttribute;
    bool wall = at(0, 0) == kBrickAttributes[0] && at(0, 5) == kBrickAttributes[1] && at(1, 0) == kBrickAttributes[1] &&
                at(1, 5) == kBrickAttributes[0];
    return curtain || wall;
}

// The credit lines typed in full: a row still being typed carries the turning bar.
void read_credits(const pc::VideoBuffer& page, ScreenView& view) {
    for (int row = 0; row < pc::kScreenRows; ++row) {
        bool typing = false;
        for (int column = 0; column < pc::kScreenColumns; ++column)
            typing = typing || attribute(page, row, column) == kTypingAttribute;
        std::string text = row_text(page, row);
        if (typing || text.empty()) continue;
        view.text.push_back(text.substr(text.find_first_not_of(' ')));
        view.credits_done = view.credits_done || row == kLastCreditRow;
    }
}

}  // namespace

ScreenView read_screen(const pc::VideoBuffer& page) {
    ScreenView view;
    if (is_credits(page)) {
        view.kind = ScreenView::Kind::credits;
        read_credits(page, view);
        return view;
    }
    if (shows(page, kHelpFirstLine)) {
        view.kind = ScreenView::Kind::help;
        view.text = printed_lines(page, kHelpFirstLine.row);
        return view;
    }
    if (!shows(page, kLegend[0]) || !shows(page, kLegend[1])) {
        for (int row = 0; row < pc::kScreenRows; ++row)
            if (std::string text = row_text(page, row); !text.empty())
                view.text.push_back(text.substr(text.find_first_not_of(' ')));
        return view;
    }
    view.kind = shows(page, kTitleHelpLine) ? ScreenView::Kind::title : ScreenView::Kind::board;
    view.turn = turn_shown(page);
    if (shows(page, kPlacementPrompt))
        view.prompt = ScreenView::Prompt::place;
    else if (shows(page, kMovementPrompts[0]) && shows(page, kMovementPrompts[1]))
        view.prompt = ScreenView::Prompt::move;
    view.box = open_box(page);
    read_cells(page, view);
    return view;
}

}  // namespace players
