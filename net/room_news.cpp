#include "room_news.h"

namespace net {

std::string room_news(int my_seat, const SeatState (&before)[2], const SeatState (&after)[2], bool again_wait) {
    std::string news;
    for (int seat = 1; seat <= 2; ++seat) {
        SeatState was = before[seat - 1], is = after[seat - 1];
        if (seat == my_seat || was == is || is == SeatState::computer || was == SeatState::computer) continue;
        if (again_wait && is != SeatState::here) continue;
        std::string number = std::to_string(seat);
        std::string who = my_seat ? "Your friend" : "Player " + number;
        std::string sentence;
        if (is == SeatState::here && was == SeatState::empty)
            sentence = who + (my_seat ? " joined as player " + number + "." : " joined.");
        else if (is == SeatState::here)
            sentence = who + " came back.";
        else if (is == SeatState::away)
            sentence = who + " left; the seat waits for them to come back.";
        else
            sentence = who + " left.";
        news += (news.empty() ? "" : " ") + sentence;
    }
    return news;
}

std::string room_end_news(const std::string& reason) {
    std::string words = reason;
    for (char& c : words)
        if (c == '-') c = ' ';
    return "The room has closed" + (words.empty() ? std::string() : ": " + words) + ".";
}

}  // namespace net
