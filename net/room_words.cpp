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

// Who holds `seat`, as the person reading this would say it.
std::string who(const ClientView& view, int seat) {
    if (view.seats[seat - 1] == SeatState::computer) return "the computer";
    if (view.seat == 0) return "player " + std::to_string(seat);
    return seat == view.seat ? "you" : "your friend";
}

}  // namespace

std::string score_words(const ClientView& view) {
    if (view.game == 1 && !view.score[0] && !view.score[1] && !view.result) return {};
    // The reader first.
    int first = view.seat ? view.seat : 1;
    int second = 3 - first;
    return who(view, first) + " " + std::to_string(view.score[first - 1]) + ", " + who(view, second) + " " +
           std::to_string(view.score[second - 1]);
}

std::string result_words(const ClientView& view) {
    if (!view.result) return {};
    std::string game = "Game " + std::to_string(view.game) + " is over: ";
    const auto& result = *view.result;
    if (!result.winner) return game + "it was quit, and counts for nobody";
    std::string won = who(view, result.winner) + " won";
    if (result.how == "walkover") return game + won + " by walkover: the other player was away too long";
    return game + won + " with three in a line";
}

std::string again_words(const ClientView& view) {
    if (!view.result) return {};
    const bool* asked = view.asked_again;
    if (view.seat == 0) {
        if (asked[0] && asked[1]) return "Both players asked for another game";
        return "The players choose whether to play again";
    }
    bool mine = asked[view.seat - 1], theirs = asked[2 - view.seat];
    if (mine && theirs) return "Both asked: the next game starts";
    if (mine) return "You asked for another game; waiting for your friend";
    if (theirs && view.seats[2 - view.seat] == SeatState::computer) return "The computer always plays again";
    if (theirs) return "Your friend asked for another game";
    return "Nobody has asked for another game yet";
}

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
    return {"the room ended (" + std::string(reason) + ")", false, false};
}

}  // namespace net
