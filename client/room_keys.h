// A room's keys from its server: GET /CODE.keys, the key script of the game as the room
// played it (both seats' keys, from the server's own copy), for --record in a room.
#pragma once

#include <optional>
#include <string>

#include "room_address.h"

namespace client {

// Blocks up to a few seconds. The script, or none with `error` naming why.
std::optional<std::string> fetch_room_keys(const RoomAddress& server, const std::string& code, std::string& error);

}  // namespace client
