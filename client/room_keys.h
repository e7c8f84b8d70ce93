// A room's keys from its server: GET /CODE/N.keys, the key script of its game N as the room
// played it (both seats' keys, from the server's own copy), for --record in a room.
#pragma once

#include <optional>
#include <string>

#include "room_address.h"

namespace client {

// Blocks up to a few seconds. The script, or none with `error` naming why.
// `game` 0: the room's latest (GET /CODE.keys).
std::optional<std::string> fetch_room_keys(const RoomAddress& server, const std::string& code, int game,
                                           std::string& error);

}  // namespace client
