// Where a room is, as --join takes it and as the lines a client prints name it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace client {

// HOST[:PORT] or HOST[:PORT]/ROOM, as --join takes it; wss:// (or https://) may lead for
// TLS, ws:// (or http://) for none, the default. Without a port, the scheme's own: 443 with
// TLS, 80 without. An IPv6 address goes in brackets: [::1]:8080/ROOM.
struct RoomAddress {
    std::string host;  // an IPv6 address without its brackets
    int port = 0;
    std::string room;  // empty: open a new one
    bool tls = false;
};
// False with `error` saying why, every byte of what was typed in it escaped.
std::optional<RoomAddress> parse_room_address(std::string_view text, std::string& error);
// HOST:PORT as the Host header and every message says it, an IPv6 address bracketed.
std::string authority(const RoomAddress& address);
// The address again as --join takes it, wss:// leading for TLS: the rejoin line's.
std::string join_argument(const RoomAddress& address);

}  // namespace client
