// How the computer chooses its move at each level of play.
#pragma once

#include <functional>
#include <optional>
#include <random>
#include <string_view>

#include "position.h"
#include "solver.h"

namespace players {

// mt19937_64's sequence is fixed by the standard, so a seed replays the same game on every
// machine; choices take it modulo the number of moves rather than through a distribution,
// whose results the standard leaves to each library.
using Random = std::mt19937_64;

enum class Level { perfect, good, easy };

std::optional<Level> level_named(std::string_view name);

// Picks a move for the player to move from `position`, which has at least one.
using MoveChooser = std::function<Move(const Position& position, Random& random)>;

// Every move that is best for the player to move from `position`, in cell order: the
// quickest win, the longest defence, or a move that keeps a drawn position drawn.
MoveList best_moves(const Solution& solution, const Position& position);

// perfect: the quickest win, the longest defence, and from a drawn position a move that
// keeps it drawn; equally good moves are chosen between at random.
Move perfect_move(const Solution& solution, const Position& position, Random& random);
// good: the perfect move three times in four, otherwise any move that does not let the
// opponent make a line at once (any move at all when every one does).
Move good_move(const Solution& solution, const Position& position, Random& random);
// easy: a move that makes a line when there is one, otherwise any legal move.
Move easy_move(const Position& position, Random& random);
// Any legal move, all alike.
Move random_move(const Position& position, Random& random);

MoveChooser chooser_for(Level level, const Solution& solution);

}  // namespace players
