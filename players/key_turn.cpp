#include "key_turn.h"

#include "landmarks.h"
#include "screen_reader.h"

namespace players {

namespace {

KeyTurn turn_of(Player player) { return player == Player::first ? KeyTurn::first : KeyTurn::second; }

}  // namespace

KeyTurn key_turn(const pc::VideoBuffer& page) {
    if (page_shows(page, landmarks::kExitQuestion)) return KeyTurn::exit_question;
    if (auto request = read_move_request(page)) return turn_of(request->position.to_move);
    // A refusal box covers the prompt but leaves the label of the player it refused.
    for (std::string_view refusal : landmarks::kRefusals) {
        if (!page_shows(page, refusal)) continue;
        if (auto turn = turn_shown(page)) return turn_of(*turn);
    }
    return KeyTurn::either;
}

}  // namespace players
