// What a room's state means to the person in it, as words every client shows the same way:
// who holds each seat, and why the room ended. Pure: read off a client's view of the room.
#pragma once

#include <string>
#include <string_view>

#include "protocol.h"

namespace net {

// Each seat as it is now, for someone who watches: "both players are here", "player 1 is
// here, player 2 dropped out"; a free seat and the computer's are said as such. Short: it
// shares a terminal's row 26 with the hint.
std::string seats_words(const ClientView& view);

// Why a room ended, from its `end` line's reason or, where none came, the reason text the
// server closed with. `by_course`: the game ran to its end (the only ending that is no
// failure for the client).
struct RoomEnding {
    std::string words;
    bool by_course = false;
    bool known = true;  // a reason of this version's; else `words` only quotes it
};
RoomEnding room_ending(std::string_view reason, int seat);

// Play again, per person rather than per seat: the score ("you 2, your friend 1"; a
// watcher's "player 1 2, player 2 1"), how the game that just ended went ("you won: three in
// a line"), and who has asked for another. Empty while there is nothing to say.
std::string score_words(const ClientView& view);
std::string result_words(const ClientView& view);
std::string again_words(const ClientView& view);

// How a client names its keys in the words of play again: "A" (the page: "A or Play
// again"). `leave` empty where the wait has no key to leave; `claim` empty where the words
// hear the walkover from the client's notice already.
struct AgainKeys {
    std::string again, leave, claim;
};

// Who calls: a words front end in a room (the text front end, the page) after each server
// message, with the view before and after it. Play again as it happens, each once: the game
// that ended and the score, the wait and how to play again (`seconds_left` of it, counted
// by the caller from the line that opened it), who asked, the next game and the seat and
// symbol it is played with, a walkover to claim. Empty when none of it changed.
std::string play_again_news(const ClientView& before, const ClientView& after, const AgainKeys& keys,
                            unsigned seconds_left);

// Who calls: the same, at the room's end line. "The room has closed: " and why, for a room
// that waited for another game who did not play on ("your friend left instead of playing
// again", "the time to play again ran out").
std::string room_closed_news(const ClientView& view);

// Who calls: the same and the native clients' ending, at the end line of a room that waited
// for another game: why it ended without one ("your friend left instead of playing again",
// "a player left ...", "the time to play again ran out").
std::string no_other_game_words(const ClientView& view);

}  // namespace net
