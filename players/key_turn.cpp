/*
 * Settles whose key counts by trying the signs on the page in order: the exit question, a request
 * for a move, a refusal box with an indicator still in view, and failing these, either player.
 */
#include "key_turn.h"

#include <string_view>

#include "screen_reader.h"

namespace players {

namespace {

constexpr int kIndicatorRow = 0, kIndicatorColumn = 35;
constexpr std::string_view kIndicator[2] = {"PLAYER 1", "PLAYER 2"};
constexpr std::string_view kExitQuestion = "ARE YOU SURE TO EXIT";
constexpr std::string_view kRefusals[2] = {"INVALID POSITION", "INVALID MOVE"};

// Compares characters and ignores their colours.
bool shows_at(const pc::VideoBuffer& page, int row, int column, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (page.read(pc::cell_offset(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column + i))) !=
            static_cast<std::uint8_t>(text[i]))
            return false;
    return true;
}

bool shows_anywhere(const pc::VideoBuffer& page, std::string_view text) {
    // The last start column is the one where the text still fits on the row: 20 characters on an
    // 80-column page start no later than column 60.
    for (int row = 0; row < pc::kScreenRows; ++row)
        for (int column = 0; column + static_cast<int>(text.size()) <= pc::kScreenColumns; ++column)
            if (shows_at(page, row, column, text)) return true;
    return false;
}

KeyTurn turn_of(Player player) { return player == Player::first ? KeyTurn::first : KeyTurn::second; }

}  // namespace

KeyTurn key_turn(const pc::VideoBuffer& page) {
    // Asked first, so the question outranks any turn indicator still in view beside it.
    if (shows_anywhere(page, kExitQuestion)) return KeyTurn::exit_question;
    if (auto request = read_move_request(page)) return turn_of(request->position.to_move);
    // A refusal box covers the prompt but leaves the indicator of the player it refused.
    for (std::string_view refusal : kRefusals) {
        if (!shows_anywhere(page, refusal)) continue;
        // Indicators 0 and 1 stand for players 1 and 2, hence n + 1. A refusal with neither
        // indicator in view falls through to either.
        for (int n = 0; n < 2; ++n)
            if (shows_at(page, kIndicatorRow, kIndicatorColumn, kIndicator[n])) return turn_of(static_cast<Player>(n + 1));
    }
    return KeyTurn::either;
}

}  // namespace players
