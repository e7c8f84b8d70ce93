#include "room_words.h"

#include <vector>

#include "room_news.h"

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

// Each seat's symbol, as the title names them.
std::string symbol(int seat) { return seat == 1 ? "the face" : "the club"; }

std::string joined(const std::vector<std::string>& sentences) {
    std::string text;
    for (const std::string& sentence : sentences)
        if (!sentence.empty()) text += (text.empty() ? "" : " ") + sentence;
    return text;
}

std::string seconds(unsigned n) { return std::to_string(n) + (n == 1 ? " second" : " seconds"); }

// The wait begins: what the reader may do about it.
std::string offer_words(const ClientView& view, const AgainKeys& keys, unsigned seconds_left) {
    std::string wait = "The room waits " + seconds(seconds_left) + " for another game, the seats swapped";
    if (view.seat == 0) return wait + ": the players choose.";
    int other = 3 - view.seat;
    if (view.seats[other - 1] == SeatState::computer) wait += "; the computer always plays again";
    wait += ": press " + keys.again + " to play again, as player " + std::to_string(other) + " with " + symbol(other);
    if (!keys.leave.empty()) wait += "; " + keys.leave + " leaves the room";
    return wait + ".";
}

// Who asked for another game since the last again line.
std::string asked_words(const ClientView& before, const ClientView& after, const AgainKeys& keys, unsigned seconds_left) {
    auto newly = [&](int seat) { return after.asked_again[seat - 1] && !before.asked_again[seat - 1]; };
    if (after.seat == 0) {
        std::vector<std::string> asked;
        for (int seat = 1; seat <= 2; ++seat)
            if (newly(seat)) asked.push_back("Player " + std::to_string(seat) + " asked for another game.");
        return joined(asked);
    }
    int mine = after.seat, theirs = 3 - after.seat;
    // Both asked: the next game's own words follow at once.
    if (after.asked_again[mine - 1] && after.asked_again[theirs - 1]) return {};
    if (newly(mine)) return "You asked for another game; waiting for your friend, " + seconds(seconds_left) + " left.";
    if (newly(theirs))
        return "Your friend asked for another game, " + seconds(seconds_left) + " left: press " + keys.again +
               " to play again.";
    return {};
}

// A game after the first begins: who now plays which seat.
std::string game_words(const ClientView& view) {
    std::string game = "Game " + std::to_string(view.game) + " begins";
    if (view.seat == 0) return game + ": the players swapped seats.";
    int other = 3 - view.seat;
    return game + ": you now play " + std::to_string(view.seat) + ", " + symbol(view.seat) + "; " + who(view, other) +
           " plays " + std::to_string(other) + ", " + symbol(other) + ".";
}

bool gone(SeatState state) { return state == SeatState::away || state == SeatState::empty; }

}  // namespace

std::string play_again_news(const ClientView& before, const ClientView& after, const AgainKeys& keys,
                            unsigned seconds_left) {
    std::vector<std::string> news;
    if (after.result && (!before.result || before.game != after.game))
        news.push_back(result_words(after) + ". Score: " + score_words(after) + ".");
    if (after.again_wait && !before.again_wait)
        news.push_back(offer_words(after, keys, seconds_left));
    else if (after.again_wait)
        news.push_back(asked_words(before, after, keys, seconds_left));
    // A newcomer's welcome brings the game it comes into: no game begins for it.
    if (before.welcomed && after.game != before.game) news.push_back(game_words(after));
    if (!keys.claim.empty() && after.seat && after.claimable == after.seat && before.claimable != after.seat)
        news.push_back("Your friend has been away too long: " + keys.claim + " wins the game by walkover.");
    return joined(news);
}

std::string room_closed_news(const ClientView& view) {
    const std::string reason = view.ended.value_or("");
    RoomEnding ending = room_ending(reason, view.seat);
    if (!ending.known || (ending.by_course && !view.again_wait)) return room_end_news(reason);
    if (!ending.by_course) {
        // "the room was abandoned: ..." is why, and says the room closed already.
        std::string_view room = "the room ";
        if (ending.words.starts_with(room)) return "The room " + ending.words.substr(room.size()) + ".";
        return "The room has closed: " + ending.words + ".";
    }
    return "The room has closed: " + no_other_game_words(view) + ".";
}

std::string no_other_game_words(const ClientView& view) {
    // The room waited for another game, and one player did not play on.
    bool left = view.seat ? gone(view.seats[2 - view.seat]) : gone(view.seats[0]) || gone(view.seats[1]);
    if (left) return std::string(view.seat ? "your friend" : "a player") + " left instead of playing again";
    return "the time to play again ran out";
}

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
