// Whose key a room's PC takes at a wait, read off the screen as the two players see it:
// while a player is asked to move, or a box refuses that player's move, only that player's;
// at the exit question, the one who pressed Esc; at every other wait, whoever types first.
#pragma once

#include "position.h"
#include "video.h"

namespace players {

enum class KeyTurn { either, first, second, exit_question };

// Called by a room at each wait, before a seat's key goes in.
KeyTurn key_turn(const pc::VideoBuffer& page);

}  // namespace players
