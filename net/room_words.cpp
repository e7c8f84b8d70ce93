#include "room_words.h"

namespace net {

namespace {

std::string seat_words(SeatState state, int seat) {
    std::string n = std::to_string(seat);
    switch (state) {
        case SeatState::here: return "player " + n + " is here";
        case SeatState::away: return "player " + n + " dropped out";
        case SeatState::computer: return "the computer plays " + n;
        case SeatState::empty: return "seat " + n + " is free";
    }
    return {};
}

}  // namespace

std::string seats_words(const ClientView& view) {
    if (view.seats[0] == SeatState::here && view.seats[1] == SeatState::here) return "both players are here";
    return seat_words(view.seats[0], 1) + ", " + seat_words(view.seats[1], 2);
}

RoomEnding room_ending(std::string_view reason, int seat) {
    // The end line says it with dashes, the close's reason text with spaces.
    std::string word(reason);
    for (char& c : word)
        if (c == ' ') c = '-';
    if (word == "game-over") return {"the game ended", true};
    if (word == "abandoned") return {"the room was abandoned: no player was in it for too long", false};
    if (word == "server-stopping") return {"the server stopped", false};
    if (word == "player-left") return {seat ? "the other player left" : "a player left", false};
    return {"the room ended (" + std::string(reason) + ")", false};
}

}  // namespace net
