// The page as a client of a room on a server: it draws the screen the room sends with the
// renderer, keeps blink on its own clock, plays the room's tones and sends the keys typed
// here. Nothing of the game runs in the page.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "room_view.h"

namespace web {

// Where the page's own address says to play: a room (from ?join=, or the path of a page
// the server handed out), nowhere (the page plays the game itself), or a ?join= that names
// no server (the reason, for the page to show).
struct NoRoom {};
struct BadJoin {
    std::string reason;
};
using PageRoom = std::variant<NoRoom, RoomAddress, BadJoin>;
// Called by the page's main before it starts anything; reads the page's location.
PageRoom room_of_page();

// A room that is no longer there, whose game the server still keeps: its key script as the
// server answered it (untrusted: the page parses it), for the page to show that game.
struct KeptGame {
    RoomAddress address;
    std::string keys;
};

// Plays in the room at `address` until the room ends, the socket is lost for good, or the
// player leaves with Ctrl+C; then tells the page the program ended. A new room (no code in
// `address`) seats the computer in `computer_seat`, if one is given. `hints`: this seat
// asks for hints, which the room shows on the strip while every seat has asked.
// `cell_moves`: the player slides a symbol by typing its cell, then the cell it goes to.
// A room the server says is not there, but whose keys it answers (GET /CODE.keys), is left
// to the caller as its kept game: the page has not ended then.
std::optional<KeptGame> run_room_client(RoomAddress address, std::optional<int> computer_seat, bool hints,
                                        bool cell_moves);

// Called once a kept game's replay has ended: the page's "play again" opens a new room on
// the server at `address` (with no room), as it does when a room it played in has closed.
void offer_new_room(const RoomAddress& address);

}  // namespace web
