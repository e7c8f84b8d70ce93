/*
 * Turns a move log into a list of valued moves, asking the solved game for the value before and
 * after each one, both from the mover's side; turned_round flips a value for the other side.
 */
#include "analysis.h"

#include "hints.h"
#include "strategy.h"

namespace analysis {

using players::Player;
using players::Value;
using Outcome = Value::Outcome;

// The plies stay as they are: a win in 3 for one player is a loss in 3 for the other. A draw comes
// back unchanged.
Value turned_round(Value value) {
    switch (value.outcome) {
    case Outcome::win: return {Outcome::loss, value.plies};
    case Outcome::loss: return {Outcome::win, value.plies};
    case Outcome::draw: break;
    }
    return value;
}

Analysis analyse(const MoveLog& log, Ending ending, const players::Solution& solution) {
    Analysis analysis;
    analysis.ending = ending;
    analysis.winner = log.winner();
    analysis.unseen = log.unseen();
    analysis.start = solution.value(players::Position{});
    int number = 0;
    for (const PlayedMove& played : log.moves()) {
        AnalysedMove move;
        move.number = ++number;
        move.mover = played.before.to_move;
        move.move = played.move;
        move.before = solution.value(played.before);
        move.after = players::value_for_mover(solution, played.before, played.move);
        move.mistake = players::is_mistake(move.before, move.after);
        // Set only with a mistake, so test that flag before dereferencing best.
        if (move.mistake) move.best = players::best_moves(solution, played.before)[0];
        analysis.moves.push_back(move);
    }
    return analysis;
}

}  // namespace analysis
