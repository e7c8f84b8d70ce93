// A room on a server as the page shows it: where the page's address says the room is, the
// socket it reaches it through, the room's screen for the renderer, the words beside the
// picture and the words for screen readers. What the server's lines mean is the protocol's
// (net/protocol.h). Plain C++ with no browser in it, so the native build tests it; the
// page's loop (page_room_client.cpp) only moves messages and events.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "narrator.h"
#include "protocol.h"
#include "renderer.h"
#include "video.h"

namespace web {

// The server and the room the page joins; no room: the page opens a new one.
struct RoomAddress {
    std::string host;  // HOST[:PORT] as the server is reached
    std::string room;  // a room code, or empty
    bool tls = false;  // wss:// asked for, whatever the page came over
    friend bool operator==(const RoomAddress&, const RoomAddress&) = default;
};

// The address in the page's ?join=, as tapatan --join takes it: HOST[:PORT] or
// HOST[:PORT]/ROOM, wss:// (or https://) before it for TLS, ws:// (or http://) or nothing for
// none; without a port, the scheme's own. Nothing when it is not one (a bad port or code,
// characters no host name has).
std::optional<RoomAddress> join_address(std::string_view join);
// The address as ?join= takes it back, wss:// leading for TLS.
std::string join_text(const RoomAddress& address);
// The room a page served by the server itself stands for: its path is /CODE. `host` is the
// page's own location.host.
std::optional<RoomAddress> served_room_address(std::string_view host, std::string_view path);
// The WebSocket URL of the server at `address`: wss:// when asked for, or when the page came
// over https, as a browser allows no plain socket from a secure page.
std::string socket_url(const RoomAddress& address, bool secure);
// Where the server answers the key script of the room at `address` (which names one): the
// same server over HTTP, https:// where the socket would be wss://.
std::string keys_url(const RoomAddress& address, bool secure);

// Called by the room client to draw: the room's screen as the last frame left it (blank
// until the first whole screen). It refers to `view`'s page, so it lives no longer.
render::TextScreen screen_of(const net::ClientView& view);

// Called by the room client for its strip: the words the page shows beside the picture
// about the room: that it only watches, the friend's link while the other seat is empty, a
// player who dropped out. Empty before the welcome.
// `connected_over_tls`: the page's socket is wss://, so the friend's --join names it.
std::string notice(const net::ClientView& view, bool connected_over_tls = false);

// The room's screen as a page of the PC, for what reads pages (the words).
pc::VideoBuffer page_of(const net::ClientView& view);

// The room in words, as the page alone speaks its game: the page's copy of the room's screen
// told by the narrator frame by frame, and the room's own news (a seat joined, left, came
// back; the room closed), with the friend's and the computer's moves named so.
class RoomWords {
public:
    // Who calls: the room client, with each server message whose lines all parse, the view
    // as it was before the message and the time on the page's clock (for the seconds left to
    // play again). What to say now; empty text when nothing a player needs to hear changed.
    players::Sentence after_message(std::string_view message, const net::ClientView& before, std::uint64_t now_ms = 0);
    // Who calls: the room client on each new connection: the seats are learnt anew from its
    // first seats line, and are not news. `again` at `now_ms`: the connection takes the
    // room back after a restart or a lost connection: that is said once, and the seats
    // before it stay the news's, so a seat that went away and came back meanwhile is none;
    // one still away is news once the others have had time to come back.
    void connected(bool again = false, std::uint64_t now_ms = 0) {
        if (!again) seats_.reset();
        back_since_ms_.reset();
        if (again) back_since_ms_ = now_ms;
    }
    // Who calls: the room client, to answer a question key, to note the person's own keys
    // and to show the words with the moves so far.
    players::Narrator& narrator() { return narrator_; }

private:
    players::Narrator narrator_;
    std::optional<std::array<net::SeatState, 2>> seats_;
    std::uint64_t again_since_ms_ = 0;  // when the wait for another game began
    std::optional<std::uint64_t> back_since_ms_;  // came back then, and not yet said so
};

}  // namespace web
