// The moves of a game read off its screens, as a person watching over the players'
// shoulders would note them: each time the program asks for a move, the board it shows is
// compared with the one it showed before, and the single legal move between the two is
// the one that was made. The winner's box stands over a corner of the finished board, so
// the last move is the one legal line-making move that agrees with every cell in view.
//
// Keys typed ahead can make several moves before the program hands over control again, so
// no screen shows the positions between. The moves are still read when one way of play
// alone, as short as any, leads from one screen to the next (at most four plies). Where more
// ways do (three placements typed at once), the watcher has seen the keys go in, as one who
// looks over the players' shoulders sees their hands: the placements the typed digits make,
// in the order typed, are the moves, when they lead to the screen that follows (a refused
// cell's box takes the next key, as it closes). Where they do not, the log says that moves
// went unseen.
//
// A log can begin in the middle of a game (a watcher who joins a room, a player who comes
// back to one): the first board asked a move on already holds symbols. The moves before it
// were never seen; the log keeps that board, so what it lists is said to start there.
//
// The analysis reads a whole game's moves with it; the words front ends keep one to answer
// what the last move was and which moves were made so far.
#pragma once

#include <optional>
#include <vector>

#include "keyboard.h"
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
    // program hands over control, and with the keys typed that the program has not read
    // yet, oldest first (none where the caller does not watch the keys).
    void look(const pc::VideoBuffer& page, const std::vector<pc::Key>& unread = {});
    // The analysis's runner calls this for each key typed, as it goes into the keyboard buffer.
    void typed(pc::Key key) { typed_.push_back(key); }

    const std::vector<PlayedMove>& moves() const { return moves_; }
    // Where moves went unseen: the number of moves noted before each such stretch.
    const std::vector<std::size_t>& unseen() const { return unseen_; }
    // The position of the first move request read, where the game was already under way
    // then; nothing where the log saw it from its first move.
    const std::optional<Position>& came_in() const { return came_in_; }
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
    // The way the typed placements make from the position asked in, up to the first that
    // `reached` accepts; nothing where they lead elsewhere.
    template <typename Reached>
    std::optional<std::vector<Move>> typed_way(Reached& reached) const;

    std::optional<Position> asked_;  // the position the program last asked a move in
    std::optional<Position> came_in_;
    std::vector<pc::Key> typed_;     // the keys the program has read or will read since
    std::vector<PlayedMove> moves_;
    std::vector<std::size_t> unseen_;
    std::optional<Player> winner_;
    bool exit_question_ = false;
};

}  // namespace players
