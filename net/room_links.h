// The link a room's server gives (`link URL JOIN`) as every client shows it: the native
// ones in a terminal, a window, and the page.
#pragma once

#include <string>
#include <string_view>

#include "protocol.h"

namespace net {

// The server's JOIN of a `link` line as this client shows it: over TLS (this client's
// connection, or the link's page on https) with wss:// leading where the server left the
// scheme out, so the printed command works as printed.
std::string shown_join(const ClientView& view, bool connected_over_tls);
// The page's address of a link; empty where the server has no page, whose link's URL is then
// the scheme alone (`http://`), a form clients from before it accept too.
std::string_view page_address(const ClientView& view);
// How a friend comes in, the --join argument first, as the shortest whole way a short strip
// still shows: "with tapatan --join JOIN or at URL", without the URL where there is no page.
std::string ways_in(const ClientView& view, bool connected_over_tls);
// Where game `game` of the room can be found again once played: its key script on the
// room's server, http(s)://HOST:PORT/CODE/N.keys, made from the link's JOIN (https where the
// room is over TLS).
std::string game_keys_url(const ClientView& view, int game, bool connected_over_tls);
// The JOIN names a loopback address (127.0.0.0/8, ::1, localhost): no other machine opens it.
bool only_this_machine(std::string_view link_join);
// Said beside a link that only this machine can open, where there is room: why, and what
// opens it to others.
inline constexpr const char* kOnlyThisMachine =
    "only this machine can open it: a friend on another uses this machine's address on their "
    "network instead, which the server must listen on (0.0.0.0:PORT for every network)";
// The same where a line is short (a strip, a title).
inline constexpr const char* kOnlyThisMachineShort = "(only this machine can open it)";

}  // namespace net
