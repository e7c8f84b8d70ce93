#include "screen_words.h"

#include <string_view>

#include "landmarks.h"

namespace players {

namespace {

using Kind = ScreenView::Kind;

std::string player_name(Player player) { return player == Player::first ? "Player 1" : "Player 2"; }
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

// Lines read as sentences: each ends in a stop, so a speaking screen reader pauses there.
std::string sentences(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += ' ';
        text += line;
        // An empty line is treated as already ended, which also keeps back() from being called on
        // it.
        char last = line.empty() ? '.' : line.back();
        if (last != '.' && last != '!' && last != '?') text += '.';
    }
    return text;
}

// The game's own boxes in words; any other box is read as it stands.
struct BoxWords {
    std::string_view message;
    std::string_view words;
    bool urgent;
};
constexpr BoxWords kBoxes[] = {
    {landmarks::kInvalidPosition, "Invalid position. Press a key.", true},
    {landmarks::kInvalidMove, "Invalid move. Press a key.", true},
    {landmarks::kExitQuestion, "Are you sure to exit? Y quits, any other key goes back.", false},
};
using landmarks::kWinMessage;

bool is_win_box(const ScreenView::Box& box) { return box.message.starts_with(kWinMessage); }

// The winner by the name its moves go by.
Sentence box_sentence(const ScreenView& view, const Sides& sides = {}) {
    const ScreenView::Box& box = *view.box;
    for (const BoxWords& known : kBoxes)
        if (box.message == known.message) return {std::string(known.words), known.urgent};
    if (is_win_box(box)) {
        char number = box.message.size() > kWinMessage.size() ? box.message[kWinMessage.size()] : '?';
        std::string text = number == '1' || number == '2'
                               ? side_name(sides, number == '1' ? Player::first : Player::second) + " wins"
                               : "Player " + std::string(1, number) + " wins";
        if (!view.winning_line.empty()) {
            std::vector<std::string> cells;
            for (int cell : view.winning_line) cells.push_back(cell_number(cell));
            text += ": " + joined(cells, ", ");
        }
        return {text + ". Press a key.", true};
    }
    std::string text = box.heading.empty() ? box.message : box.heading + ": " + box.message;
    return {text + ". Press a key.", false};
}

// Whose turn it is and what the prompt asks, or the box in the way.
std::string board_status(const ScreenView& view) {
    // A box comes before the turn, because the next key goes to it and not to the board.
    if (view.box) return box_sentence(view).text;
    if (!view.turn) return "";
    std::string name = player_name(*view.turn);
    switch (view.prompt) {
    case ScreenView::Prompt::place: return name + ", place a symbol.";
    case ScreenView::Prompt::move:
        return name + ", move a symbol." + (view.selected_cell ? " Selected: " + cell_number(*view.selected_cell) + "." : "");
    case ScreenView::Prompt::none: break;
    }
    return name + "'s turn.";
}

std::string cell_words(const ScreenView& view, int cell) {
    std::string words = cell_number(cell) + " ";
    // This test must come first: a covered cell has no holder to read.
    if (!view.cells[cell]) return words + "covered";
    if (*view.cells[cell] == Player::none) return words + "empty";
    words += *view.cells[cell] == Player::first ? "player 1" : "player 2";
    // With nothing selected the optional is empty and equals no cell number.
    if (view.selected_cell == cell) words += " selected";
    return words;
}

std::vector<std::string> all_cells(const ScreenView& view) {
    std::vector<std::string> cells;
    for (int cell = 0; cell < kCells; ++cell) cells.push_back(cell_words(view, cell));
    return cells;
}

// What `player` placed or slid between two boards: only cells both show count.
std::string move_of(Player player, const ScreenView& before, const ScreenView& after, const Sides& sides) {
    std::optional<int> left, arrived;
    for (int cell = 0; cell < kCells; ++cell) {
        if (!before.cells[cell] || !after.cells[cell]) continue;
        if (*before.cells[cell] == player && *after.cells[cell] != player) left = cell;
        if (*after.cells[cell] == player && *before.cells[cell] != player) arrived = cell;
    }
    if (!arrived) return "";
    std::string name = side_name(sides, player);
    if (left) return name + " moved from " + cell_number(*left) + " to " + cell_number(*arrived) + ". ";
    return name + " placed on " + cell_number(*arrived) + ". ";
}

// The moves made between two boards, in the order they were made. Mostly one; both
// players' where a player at the keyboard (the computer) moved without the front end
// seeing the program wait between.
std::string board_moves(const ScreenView& before, const ScreenView& after, const Sides& sides) {
    if (!after.turn) return move_of(Player::first, before, after, sides) + move_of(Player::second, before, after, sides);
    // The indicator names who moves next, or during a win's box who has just moved.
    Player last = after.box ? *after.turn : opponent(*after.turn);
    return move_of(opponent(last), before, after, sides) + move_of(last, before, after, sides);
}

Sentence board_change(const ScreenView& before, const ScreenView& after, const Sides& sides) {
    std::string move = board_moves(before, after, sides);
    if (after.box) {
        if (before.box == after.box && move.empty()) return {};
        Sentence box = box_sentence(after, sides);
        return {move + box.text, box.urgent};
    }
    bool new_turn = before.turn != after.turn || before.prompt != after.prompt || before.box.has_value();
    if (!move.empty() || new_turn) return {move + board_status(after), false};
    // The computer's Tabs are its own business: its move is what the person hears.
    bool computers = after.turn && after.turn == sides.computer;
    if (before.selected_cell != after.selected_cell && after.selected_cell && !computers)
        return {"Selected: " + cell_number(*after.selected_cell) + ".", false};
    return {};
}

// The keys a screen waits for: a watcher's go nowhere, so it hears whose key moves on.
std::string credits_end(const Sides& sides) {
    return sides.watching ? "A player's key ends the credits." : "Press a key to finish.";
}
std::string title_status(const Sides& sides) {
    return sides.watching ? "Title screen. A player's key starts the game."
                          : "Title screen. F1 opens the help page; any other key starts the game.";
}
std::string help_end(const Sides& sides) {
    return sides.watching ? "A player's key returns to the board." : "Any key returns to the board.";
}

}  // namespace

std::vector<std::string> describe_view(const ScreenView& view, const Sides& sides) {
    std::vector<std::string> lines;
    switch (view.kind) {
    case Kind::title:
        lines = {title_status(sides), "Player 1 plays the face, player 2 the club, on a board of nine cells numbered 1 to 9 "
                               "row by row from the top left."};
        break;
    case Kind::help:
        lines.push_back("Help page.");
        lines.insert(lines.end(), view.text.begin(), view.text.end());
        lines.push_back(help_end(sides));
        break;
    case Kind::board:
        lines = describe_board(view);
        if (view.box || sides.watching) break;
        if (view.prompt == ScreenView::Prompt::place)
            lines.push_back("Keys 1 to 9 place on that cell, numbered row by row from the top left. Esc asks to quit.");
        if (view.prompt == ScreenView::Prompt::move)
            lines.push_back("Tab selects your next symbol, an arrow slides it one cell onto a free one. Esc asks to quit.");
        break;
    case Kind::credits:
        lines.push_back("The closing credits.");
        lines.insert(lines.end(), view.text.begin(), view.text.end());
        if (view.credits_done) lines.push_back(credits_end(sides));
        break;
    case Kind::other: lines = view.text; break;
    }
    return lines;
}

Sentence describe_change(const ScreenView& before, const ScreenView& after, const Sides& sides) {
    if (before.kind == after.kind) {
        switch (after.kind) {
        case Kind::board: return board_change(before, after, sides);
        case Kind::credits: {
            // Lines are only added, each once it is typed in full.
            if (after.text.size() <= before.text.size()) return {};
            std::vector<std::string> added(after.text.begin() + static_cast<long>(before.text.size()), after.text.end());
            if (after.credits_done) added.push_back(credits_end(sides));
            return {sentences(added), false};
        }
        case Kind::other:
            if (after.text == before.text) return {};
            return {sentences(after.text), false};
        case Kind::title:
        case Kind::help: return {};
        }
    }
    switch (after.kind) {
    case Kind::title: return {title_status(sides), false};
    case Kind::help: return {"Help page. " + sentences(after.text) + " " + help_end(sides), false};
    case Kind::board: {
        bool begins = before.kind == Kind::title || before.kind == Kind::help;
        return {(begins ? "The game begins. " : "") + board_status(after), after.box && box_sentence(after).urgent};
    }
    case Kind::credits: {
        return {sentences(describe_view(after, sides)), false};
    }
    case Kind::other: return {sentences(after.text), false};
    }
    return {};
}

std::string side_name(const Sides& sides, Player player) {
    if (sides.computer == player) return "The computer";
    if (sides.me && *sides.me != player) return "Your friend";
    return player_name(player);
}

std::string side_in_sentence(const Sides& sides, Player player) {
    std::string name = side_name(sides, player);
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
    return name;
}

std::optional<Player> own_side(const Sides& sides) {
    if (sides.me) return sides.me;
    if (sides.computer) return opponent(*sides.computer);
    return std::nullopt;
}

std::string cell_number(int cell) { return std::to_string(cell + 1); }

std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::vector<std::string> describe_board(const ScreenView& view) {
    if (view.kind != Kind::board) return {};
    return {board_status(view), "Board: " + joined(all_cells(view), ", ") + "."};
}

std::vector<std::string> describe_screen(const pc::VideoBuffer& page, const Sides& sides) {
    return describe_view(read_screen(page), sides);
}

Sentence describe_change(const pc::VideoBuffer& before, const pc::VideoBuffer& after, const Sides& sides) {
    return describe_change(read_screen(before), read_screen(after), sides);
}

// Gives nine entries in cell order, or none when the page is not the board, so a caller must check
// before indexing.
std::vector<std::string> board_cells(const pc::VideoBuffer& page) {
    ScreenView view = read_screen(page);
    if (view.kind != Kind::board) return {};
    return all_cells(view);
}

}  // namespace players
