// Finding and opening the network module (see network_module.h) from the program's side.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "network_module.h"

namespace network {

// The module's table, every slot it lacks read as null, found and opened as every module is
// (module_loader.h) on the first call and kept open for the life of the process (its
// threads outlive any one server or connection); later calls give the same answer. nullptr,
// with the reason in `why_not` (not installed, a library of its own missing, another
// interface), where it cannot be used. The app calls it first, so that a run without the
// module stops before anything starts; the calls below then only fail as their slots do.
const NetworkModule* load_module(std::string& why_not);

// A server of the executable's rooms (server/game_room.h) as `options` say; nullptr, with
// the reason, without the module.
std::unique_ptr<server::Serving> make_server(server::ServerOptions options, std::string& why_not);

// A connection to a room, not yet connected; nullptr, with the reason, without the module.
std::unique_ptr<client::RoomConnection> make_connection(std::string& why_not);

// client::parse_room_address through the module; nullopt, with the reason in `error`,
// without it.
std::optional<client::RoomAddress> parse_room_address(std::string_view text, std::string& error);

// server::open_journal_redis through the module; nullptr, with the reason in `error`, without
// it (or a module too old to have it).
std::unique_ptr<server::JournalStore> open_redis_store(const std::string& url, const std::string& node, unsigned keep_days,
                                                       std::string& error);

}  // namespace network
