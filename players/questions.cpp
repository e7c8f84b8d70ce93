#include "questions.h"

#include <algorithm>

#include "cell_moves.h"
#include "hints.h"
#include "keystrokes.h"

namespace players {

namespace {

// "1", "1 and 5", "1, 5 and 9".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

std::vector<std::string> cells_of(const ScreenView& view, std::optional<Player> holder) {
    std::vector<std::string> cells;
    for (int cell = 0; cell < kCells; ++cell)
        if (view.cells[cell] == holder) cells.push_back(cell_number(cell));
    return cells;
}

const std::string kNoBoard = "There is no board on the screen now.";

std::vector<std::string> symbols(const ScreenView& view, const Sides& sides) {
    std::optional<Player> own = own_side(sides);
    Player first = own.value_or(Player::first);
    std::string text;
    for (Player player : {first, opponent(first)}) {
        std::string name = side_name(sides, player);
        std::string number = player == Player::first ? "player 1" : "player 2";
        if (player == own)
            name = "You, " + number;
        else if (name != capitalised(number))
            name += ", " + number;
        std::vector<std::string> cells = cells_of(view, player);
        if (!text.empty()) text += ' ';
        text += name + ": " + (cells.empty() ? "no symbol yet" : listed(cells)) + ".";
    }
    if (std::vector<std::string> covered = cells_of(view, std::nullopt); !covered.empty())
        text += std::string(covered.size() == 1 ? " Cell " : " Cells ") + listed(covered) + " under a box.";
    return {text};
}

// The position a move prompt with no box over it shows.
Position position_shown(const ScreenView& view) {
    Position position;
    for (int cell = 0; cell < kCells; ++cell) position.cells[cell] = view.cells[cell].value_or(Player::none);
    position.to_move = view.turn.value_or(Player::first);
    return position;
}

std::vector<std::string> slides(const ScreenView& view, const Sides& sides, const CellMoves* cell_moves) {
    if (view.prompt == ScreenView::Prompt::place && !view.box)
        return {"Symbols slide once all six are placed. Free cells: " + listed(cells_of(view, Player::none)) + "."};
    // By cell numbers the game's selection means nothing to the person: what counts is the
    // cell typed.
    if (cell_moves && view.prompt == ScreenView::Prompt::move && view.turn && !view.box)
        return {cell_moves->where_to_slide(position_shown(view), sides)};
    if (view.prompt != ScreenView::Prompt::move || !view.selected_cell || view.box) return {describe_board(view).front()};
    int from = *view.selected_cell;
    std::vector<std::string> ways;
    for (const Slide& slide : kSlides)
        if (auto to = slide_target(from, slide); to && view.cells[*to] == Player::none)
            ways.push_back(std::string(slide.arrow.token) + " slides it to " + cell_number(*to));
    std::string selected = cell_number(from) + " is selected; ";
    if (ways.empty()) return {selected + "no free cell is next to it. Tab selects the next symbol."};
    return {selected + listed(ways) + "."};
}

std::string move_done(const Sides& sides, const PlayedMove& played) {
    std::string name = side_in_sentence(sides, played.before.to_move);
    if (played.move.placing()) return name + " placed on " + cell_number(played.move.to);
    return name + " moved from " + cell_number(played.move.from) + " to " + cell_number(played.move.to);
}

const std::string kUnseen = "Moves typed ahead showed on no screen here.";

// What went before a log that began in mid-game: the placements stand on the board it began
// at, by cell but in no known order; once symbols slide, nothing before is known.
std::string before_coming_in(const Position& came_in, const Sides& sides) {
    if (!came_in.placing()) return "Moves before you came in are not known";
    std::string text = "Before you came in: ";
    bool named = false;
    for (Player player : {Player::first, Player::second}) {
        std::vector<std::string> cells;
        for (int cell = 0; cell < kCells; ++cell)
            if (came_in.cells[cell] == player) cells.push_back(cell_number(cell));
        if (cells.empty()) continue;
        std::string who = player == own_side(sides) ? "you" : side_in_sentence(sides, player);
        text += (named ? ", " : "") + who + (named ? " on " : " placed on ") + listed(cells);
        named = true;
    }
    return text + ", in an order not known";
}

}  // namespace

// Placements are counted by the symbols on the board; after slides the count is lost and
// the log's own moves are numbered from 1.
std::size_t first_move_number(const MoveLog& log) {
    const std::optional<Position>& came_in = log.came_in();
    if (!came_in || !came_in->placing()) return 1;
    return static_cast<std::size_t>(came_in->count(Player::first) + came_in->count(Player::second)) + 1;
}

namespace {

std::vector<std::string> last_move(const MoveLog& log, const Sides& sides) {
    if (log.moves().empty() && log.unseen().empty() && log.came_in()) return {"No move since you came in."};
    if (log.moves().empty()) return {log.unseen().empty() ? "No move yet." : kUnseen};
    std::string text = "The last move: " + move_done(sides, log.moves().back()) + ".";
    if (!log.unseen().empty() && log.unseen().back() == log.moves().size()) text += " " + kUnseen;
    return {text};
}

// As the analysis lists them: number, player, "5" for a placement, "4→5" for a slide.
std::vector<std::string> moves_so_far(const MoveLog& log, const Sides& sides) {
    if (log.moves().empty() && log.unseen().empty() && !log.came_in()) return {"No move yet."};
    std::string text = "Moves so far:";
    if (log.came_in()) {
        text = before_coming_in(*log.came_in(), sides) + ". Since then:";
        if (log.moves().empty() && log.unseen().empty()) return {text + " no move."};
    }
    auto unseen_at = [&](std::size_t listed_so_far) {
        if (std::count(log.unseen().begin(), log.unseen().end(), listed_so_far) > 0) text += " " + kUnseen;
    };
    for (std::size_t n = 0; n < log.moves().size(); ++n) {
        unseen_at(n);
        text += " " + std::to_string(first_move_number(log) + n) + ". " + move_entry(log.moves()[n], sides) + ".";
    }
    unseen_at(log.moves().size());
    return {text};
}

}  // namespace

std::string move_entry(const PlayedMove& played, const Sides& sides) {
    return side_name(sides, played.before.to_move) + ": " + move_words(played.move);
}

std::vector<std::string> move_entries(const MoveLog& log, const Sides& sides) {
    std::vector<std::string> entries;
    for (const PlayedMove& played : log.moves()) entries.push_back(move_entry(played, sides));
    return entries;
}

std::string moves_before(const MoveLog& log, const Sides& sides) {
    return log.came_in() ? before_coming_in(*log.came_in(), sides) + "." : "";
}

std::optional<Question> question_of(pc::Key key) {
    for (const QuestionKey& entry : kQuestionKeys)
        if (key.scan == entry.scan && key.character == 0) return entry.question;
    return std::nullopt;
}

std::string question_keys_help() {
    std::string text;
    for (const QuestionKey& entry : kQuestionKeys) {
        if (!text.empty()) text += ", ";
        text += std::string(entry.name) + " " + std::string(entry.asks);
    }
    return text;
}

std::vector<std::string> answer(Question question, const Asked& asked) {
    switch (question) {
    case Question::again: return {asked.last_sentence.empty() ? "Nothing has been said yet." : asked.last_sentence};
    case Question::last_move: return last_move(asked.moves, asked.sides);
    case Question::moves: return moves_so_far(asked.moves, asked.sides);
    case Question::board:
    case Question::symbols:
    case Question::slides: break;
    }
    if (asked.view.kind != ScreenView::Kind::board) return {kNoBoard};
    if (question == Question::board) return describe_board(asked.view);
    if (question == Question::symbols) return symbols(asked.view, asked.sides);
    return slides(asked.view, asked.sides, asked.cell_moves);
}

}  // namespace players
