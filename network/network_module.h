// The network as a module that the program opens at run time, only for --serve, --host and
// --join: every other run (a headless game, --version, the terminal game) then neither
// loads nor pays for libwebsockets, OpenSSL, libev and what they bring.
//
// It is found and opened as every module of the program is (hosts/modules/module_loader.h):
// one C entry point hands out a table that only grows; an incompatible change bumps
// kNetworkModuleInterface. The module and the program come from one build, so the slots
// pass C++ types.
//
// What goes into the module: the libraries' glue, no more: the server's sockets, the page
// over HTTP, TLS, a client's connection. The rooms' games are the executable's: the server
// makes each through ServerOptions::make_room (server/room_game.h) and drives it through
// that interface, so every room runs on the executable's one copy of the program and
// nothing of the game or the machine is linked into the module (a test checks it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "room_client.h"
#include "room_connection.h"
#include "server.h"
#include "serving.h"

namespace network {

// 2: a connection sends lines of its own (play again) and tells a close by the server; a
// server stops for its host's leaving.
inline constexpr std::uint32_t kNetworkModuleInterface = 2;

// The file name of the module, in the executable's folder (a build tree) or in the
// installed module folder.
inline constexpr const char* kNetworkModuleFile = "tapatan-net.so";

struct NetworkModule {
    // The interface and the table size the module was built with.
    std::uint32_t interface;
    std::size_t size;

    // A server as `options` say, not yet listening; its rooms come from options.make_room.
    std::unique_ptr<server::Serving> (*make_server)(server::ServerOptions options);
    // A connection to a room, not yet connected.
    std::unique_ptr<client::RoomConnection> (*make_connection)();
    // A room's address as --join takes it (client::parse_room_address).
    std::optional<client::RoomAddress> (*parse_room_address)(std::string_view text, std::string& error);
    // The rooms' journals in Redis (--store, server/journal_redis.h): hiredis is a library
    // of the network's, so the store is the module's too.
    std::unique_ptr<server::JournalStore> (*open_redis_store)(const std::string& url, const std::string& node,
                                                              unsigned keep_days, std::string& error);
};

}  // namespace network

// The module's entry point: the table, or nullptr where the module does not speak
// `interface`.
#define TAPATAN_NETWORK_MODULE_ENTRY "tapatan_network_module"
extern "C" const network::NetworkModule* tapatan_network_module(std::uint32_t interface);
