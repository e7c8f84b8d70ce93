#include "hints.h"

#include "keystrokes.h"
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

std::string move_words(Move move) {
    std::string to(1, static_cast<char>('1' + move.to));
    if (move.placing()) return to;
    return std::string(1, static_cast<char>('1' + move.from)) + "\u2192" + to;
}

Value value_for_mover(const Solution& solution, const Position& before, Move move) {
    Value left = solution.value(after(before, move));
    switch (left.outcome) {
    case Outcome::loss: return {Outcome::win, left.plies};
    case Outcome::win: return {Outcome::loss, left.plies};
    case Outcome::draw: break;
    }
    return {};
}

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
