// The moves of a game read off its screens, as a person watching over the players'
// shoulders would note them: each time the program asks for a move, the board it shows is
// compared with the one it showed before, and the single legal move between the two is
// the one that was made. The winner's box stands over a corner of the finished board, so
// the last move is the one legal line-making move that agrees with every cell in view.
//
// Keys typed ahead can make several moves before the program hands over control again, so
// no screen shows the positions between. The moves are still read when one way of play
// alone, as short as any, leads from one screen to the next (at most four plies); where
// more ways do (three placements typed at once), the log says that moves went unseen.
//
// The analysis reads a whole game's moves with it; the words front ends keep one to answer
// what the last move was and which moves were made so far.
#pragma once

#include <optional>
#include <vector>

#include "position.h"
#include "video.h"

namespace players {

struct PlayedMove {
    Position before;  // whose move it was is before.to_move
    Move move;
};

class MoveLog {
public:
    // Who calls: the analysis's runner, and the narrator, with the page each time the
    // program hands over control.
    void look(const pc::VideoBuffer& page);

    const std::vector<PlayedMove>& moves() const { return moves_; }
    // Where moves went unseen: the number of moves noted before each such stretch.
    const std::vector<std::size_t>& unseen() const { return unseen_; }
    // The player who made a line; nothing while the game goes on or when it was left.
    std::optional<Player> winner() const { return winner_; }
    // The exit question stood on the screen the last time the game was looked at before
    // it went from the board: a game that ends then was ended by its answer.
    bool exit_question_last() const { return exit_question_; }

private:
    // Notes the moves from the position last asked in to the first that `reached` accepts,
    // or a stretch unseen where no single shortest way leads there.
    template <typename Reached>
    void follow(Reached reached);

    std::optional<Position> asked_;  // the position the program last asked a move in
    std::vector<PlayedMove> moves_;
    std::vector<std::size_t> unseen_;
    std::optional<Player> winner_;
    bool exit_question_ = false;
};

}  // namespace players
