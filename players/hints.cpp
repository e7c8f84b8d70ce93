#include "hints.h"

#include <algorithm>

#include "keystrokes.h"
#include "screen_reader.h"
#include "strategy.h"

namespace players {

namespace {

using Outcome = Value::Outcome;

// Better outcomes for the player they belong to rank higher.
int rank_of(Outcome outcome) { return outcome == Outcome::win ? 2 : outcome == Outcome::draw ? 1 : 0; }

}  // namespace

std::string value_words(Value value) {
    switch (value.outcome) {
    case Outcome::draw: return "holds";
    case Outcome::win: return value.plies == 0 ? "won" : "wins in " + std::to_string(value.plies);
    case Outcome::loss: return "loses in " + std::to_string(value.plies);
    }
    return {};
}

// Cells are 0 to 8 in a move and 1 to 9 in words, so from 3 to 4 reads as 4 to 5.
std::string move_words(Move move) {
    std::string to(1, static_cast<char>('1' + move.to));
    if (move.placing()) return to;
    return std::string(1, static_cast<char>('1' + move.from)) + "\u2192" + to;
}

// After the move the opponent is to move, so a loss in 4 for them becomes a win in 4 for the
// mover; the plies carry over without counting the move itself.
Value value_for_mover(const Solution& solution, const Position& before, Move move) {
    Value left = solution.value(after(before, move));
    switch (left.outcome) {
    case Outcome::loss: return {Outcome::win, left.plies};
    case Outcome::win: return {Outcome::loss, left.plies};
    case Outcome::draw: break;
    }
    return {};
}

// Ranks ignore the plies: a win in 3 turned into a win in 9 compares 2 with 2, while a win turned
// into a draw falls from 2 to 1.
bool is_mistake(Value before, Value after) { return rank_of(after.outcome) < rank_of(before.outcome); }

std::string hint_for(const Solution& solution, const Position& position) {
    std::string words = position.to_move == Player::first ? "player 1" : "player 2";
    words += " to move: " + value_words(solution.value(position));
    if (auto best = hinted_move(solution, position)) words += ", best " + move_words(*best);
    return words;
}

std::optional<Move> hinted_move(const Solution& solution, const Position& position) {
    MoveList best = best_moves(solution, position);
    if (best.empty()) return std::nullopt;
    return best[0];
}

std::string hint_with_keys(std::string_view hint, const pc::VideoBuffer& page, bool by_cells) {
    // The move as move_words writes it, after ", best ": "5", or "4" "→" "5".
    constexpr std::string_view kBest = ", best ", kArrow = "\u2192";
    std::size_t at = hint.rfind(kBest);
    auto request = read_move_request(page);
    if (at == std::string_view::npos || !request) return std::string(hint);
    std::string_view named = hint.substr(at + kBest.size());
    auto cell = [](char c) { return c >= '1' && c <= '9' ? std::optional<int>(c - '1') : std::nullopt; };
    Move move;
    if (named.size() == 1 && cell(named[0])) {
        move.to = static_cast<std::int8_t>(*cell(named[0]));
    } else if (named.size() == 2 + kArrow.size() && cell(named.front()) && cell(named.back()) &&
               named.substr(1, kArrow.size()) == kArrow) {
        move = {static_cast<std::int8_t>(*cell(named.front())), static_cast<std::int8_t>(*cell(named.back()))};
    } else {
        return std::string(hint);
    }
    // A hint for another position than the screen's says nothing of its keys.
    MoveList legal = legal_moves(request->position);
    if (std::find(legal.begin(), legal.end(), move) == legal.end()) return std::string(hint);
    return std::string(hint) + ", " + keys_words(move, request->selected_cell, by_cells);
}

std::string keys_words(Move move, std::optional<int> selected_cell, bool by_cells) {
    std::string to = std::to_string(move.to + 1);
    if (move.placing()) return "press " + to;
    std::string from = std::to_string(move.from + 1);
    if (by_cells) return "type " + from + ", then " + to;
    // With its own symbol selected, a slide is its arrow alone.
    std::string arrow(keys_for(Position{}, move, move.from).front().token);
    if (selected_cell == move.from) return "press " + arrow;
    return "Tab to " + from + ", then press " + arrow;
}

}  // namespace players
