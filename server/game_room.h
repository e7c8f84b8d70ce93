// The executable's rooms: the maker the server is handed (room_game.h), each room the
// program on a PC of its own (room.h).
#pragma once

#include "room_game.h"

namespace server {

// A RoomMaker: called by the server, on a socket thread, for each room it opens.
std::unique_ptr<RoomGame> make_game_room(std::string code, ComputerSeat computer, RoomEvents& events,
                                         std::shared_ptr<RoomLog> log, std::optional<RoomHistory> resume);

}  // namespace server
