// What the solved game says to a player, in words: the value of a position for the player
// to move and a move that keeps it. The hints beside the picture and the analysis of a
// game both speak this way, so a player reads the same words in both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "position.h"
#include "solver.h"
#include "video.h"

namespace players {

// A value for the player it belongs to, counted in plies (one player's placement or
// slide) to the end of the game with best play: "wins in 5", "holds", "loses in 7", and
// "won" once that player has made a line.
std::string value_words(Value value);

// A move as the keys name cells: "5" for a placement, "4→5" for a slide.
std::string move_words(Move move);

// The value of a move for the player who made it: the value the opponent is left with,
// turned round. A move that makes a line is worth a win in 0 plies ("won").
Value value_for_mover(const Solution& solution, const Position& before, Move move);

// A move worse for its mover than the position was: a win let go to a hold or a loss, a
// hold to a loss. A slower win or a quicker loss is no mistake.
bool is_mistake(Value before, Value after);

// The hint for the player to move in `position` (possible, not finished): whose move,
// what it is worth and the first best move in cell order, so a hint never varies between
// runs: "player 1 to move: wins in 9, best 5".
std::string hint_for(const Solution& solution, const Position& position);

// The best move that hint names; nothing once the game is over.
std::optional<Move> hinted_move(const Solution& solution, const Position& position);

// The keys that make `move`, for the words: "press 5"; for a slide "press Left" when its
// symbol is the one selected, else "Tab to 3, then press Left", which holds whatever Tabs
// come meanwhile; by cell numbers "type 3, then 2".
std::string keys_words(Move move, std::optional<int> selected_cell, bool by_cells);

// Who calls: a words front end given a hint made elsewhere (a room's hint line), which
// names its move by the cells only. The hint with the keys of its best move added, the
// selection read off `page`; as it came where it names no move or `page` asks for none.
std::string hint_with_keys(std::string_view hint, const pc::VideoBuffer& page, bool by_cells);

}  // namespace players
