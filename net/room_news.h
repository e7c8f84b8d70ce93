// A room's news in words, for the words front ends (the text front end in a room, the page
// in a room): who joined, left or came back, as the seats line tells it. The game itself
// is told from the screen, as everywhere; this is only what the screen does not show.
#pragma once

#include <string>

#include "protocol.h"

namespace net {

// Who calls: a client each time a seats line changed the seats from `before` to `after`.
// `my_seat` is this client's (0 watching): the other seat is "your friend", a watcher
// hears "player 1" and "player 2". The computer never comes nor goes. Empty when nothing
// worth saying changed. `again_wait`: the game is over and the room waits for another, where
// a player who goes ends the room, whose end says so: their going is not told here.
std::string room_news(int my_seat, const SeatState (&before)[2], const SeatState (&after)[2], bool again_wait = false);

// Who calls: a client whose room sent its end line. "The room has closed: game over."
std::string room_end_news(const std::string& reason);

}  // namespace net
