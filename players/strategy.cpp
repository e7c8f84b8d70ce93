/*
 * Chooses moves by looking one move ahead: each legal move is played with `after`, and the
 * position it leaves is either looked up in the Solution or checked for a finished line. Looked-up
 * values belong to the opponent, so a loss there is a win for the mover. The caller's Random is
 * the only state that advances, so the number and order of draws decide how a seed replays.
 */
#include "strategy.h"

#include <cassert>
#include <cstdint>

namespace players {

namespace {

using Outcome = Value::Outcome;

// How good a move is for the mover, from the value of the position it leaves to the
// opponent: bigger is better. Wins rank above draws above losses; a quicker win and a
// longer defence rank higher.
int rank(Value left_to_opponent) {
    // Plies fit in 16 bits, so the bands never meet: at 65535 plies a win still ranks 65537 and a
    // loss -1, either side of a draw's 0.
    constexpr int kSpan = 1 << 16;
    switch (left_to_opponent.outcome) {
        case Outcome::loss: return 2 * kSpan - left_to_opponent.plies;
        case Outcome::draw: return 0;
        case Outcome::win: return -kSpan + left_to_opponent.plies;
    }
    return 0;
}

Move pick(const MoveList& moves, Random& random) {
    assert(!moves.empty());
    return moves[static_cast<std::size_t>(random() % moves.size())];
}

// The opponent, to move in `position`, can make a line with one move.
bool wins_at_once(const Position& position) {
    for (Move move : legal_moves(position))
        if (after(position, move).finished()) return true;
    return false;
}

}  // namespace

std::optional<Level> level_named(std::string_view name) {
    if (name == "perfect") return Level::perfect;
    if (name == "good") return Level::good;
    if (name == "easy") return Level::easy;
    return std::nullopt;
}

MoveList best_moves(const Solution& solution, const Position& position) {
    MoveList best;
    int best_rank = 0;
    for (Move move : legal_moves(position)) {
        int r = rank(solution.value(after(position, move)));
        // The first move is taken whatever its rank: when every move loses, all ranks are negative
        // and none would beat the initial 0.
        if (best.empty() || r > best_rank) {
            best = MoveList();
            best_rank = r;
        }
        if (r == best_rank) best.push(move);
    }
    return best;
}

Move perfect_move(const Solution& solution, const Position& position, Random& random) {
    return pick(best_moves(solution, position), random);
}

Move good_move(const Solution& solution, const Position& position, Random& random) {
    // This draw and the one in pick make two per call on either branch.
    if (random() % 4 != 0) return perfect_move(solution, position, random);
    MoveList moves = legal_moves(position), safe;
    for (Move move : moves) {
        Position next = after(position, move);
        // A finished position is the mover's own line, so it is kept without looking at replies.
        if (next.finished() || !wins_at_once(next)) safe.push(move);
    }
    return pick(safe.empty() ? moves : safe, random);
}

Move easy_move(const Position& position, Random& random) {
    MoveList moves = legal_moves(position), winning;
    for (Move move : moves)
        if (after(position, move).finished()) winning.push(move);
    return pick(winning.empty() ? moves : winning, random);
}

Move random_move(const Position& position, Random& random) { return pick(legal_moves(position), random); }

MoveChooser chooser_for(Level level, const Solution& solution) {
    switch (level) {
        case Level::perfect:
            // Captured by reference: the Solution must outlive the chooser.
            return [&solution](const Position& p, Random& r) { return perfect_move(solution, p, r); };
        case Level::good:
            return [&solution](const Position& p, Random& r) { return good_move(solution, p, r); };
        case Level::easy:
            return [](const Position& p, Random& r) { return easy_move(p, r); };
    }
    return {};
}

}  // namespace players
