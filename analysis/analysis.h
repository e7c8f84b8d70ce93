// A played game valued move by move with the solved game: what each move was worth to the
// player who made it, and where one made things worse.
#pragma once

#include <optional>
#include <vector>

#include "move_log.h"
#include "position.h"
#include "solver.h"

namespace analysis {

using players::MoveLog;
using players::PlayedMove;

struct AnalysedMove {
    int number = 0;  // 1, 2, ... over both players' placements and slides
    players::Player mover = players::Player::first;
    players::Move move;
    players::Value before;  // the position's value for the mover, before the move
    players::Value after;   // and after it, still for the mover
    bool mistake = false;
    std::optional<players::Move> best;  // with a mistake: the first best move there was
};

// How the run ended, as far as the screens and the program's status tell.
enum class Ending {
    won,          // a player made a line
    quit,         // Esc, then Y at the exit question
    broken_off,   // Ctrl+C
    out_of_keys,  // the keys ran out while the program waited for one
    other,        // the program ended some other way
};

struct Analysis {
    std::vector<AnalysedMove> moves;
    // Where moves typed ahead showed on no screen and could not be told: the number of
    // moves listed before each such stretch.
    std::vector<std::size_t> unseen;
    Ending ending = Ending::other;
    std::optional<players::Player> winner;
    // The value for player 1 at the start (before any move), for the chart's first point.
    players::Value start;
};

// Values the moves of `log`; `ending` is what the run's end says.
Analysis analyse(const MoveLog& log, Ending ending, const players::Solution& solution);

// A value for one player as the other sees it.
players::Value turned_round(players::Value value);

}  // namespace analysis
