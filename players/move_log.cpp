#include "move_log.h"

#include <string>
#include <string_view>
#include <vector>

#include "landmarks.h"
#include "screen_reader.h"

namespace players {

namespace {

using landmarks::kExitQuestion;
using landmarks::kWinMessage;

// The player the win box names.
Player winner_named(const pc::VideoBuffer& page) {
    return page_shows(page, std::string(kWinMessage) + "1") ? Player::first : Player::second;
}

bool agrees(const Position& position, const BoardShown& board) {
    for (int cell = 0; cell < kCells; ++cell)
        if (board[cell] && *board[cell] != position.cells[cell]) return false;
    return true;
}

constexpr int kLongestUnseen = 4;

// The ways of play of exactly `plies` moves from `from` to a position `reached` accepts,
// without a line made on the way; at most two are collected, which is enough to tell one
// from many.
template <typename Reached>
void ways(const Position& from, int plies, Reached& reached, std::vector<Move>& way, std::vector<std::vector<Move>>& found) {
    for (Move move : legal_moves(from)) {
        if (found.size() >= 2) return;
        Position next = after(from, move);
        way.push_back(move);
        if (plies == 1) {
            if (reached(next)) found.push_back(way);
        } else if (!next.finished()) {
            ways(next, plies - 1, reached, way, found);
        }
        way.pop_back();
    }
}

}  // namespace

template <typename Reached>
void MoveLog::follow(Reached reached) {
    for (int plies = 1; plies <= kLongestUnseen; ++plies) {
        std::vector<Move> way;
        std::vector<std::vector<Move>> found;
        ways(*asked_, plies, reached, way, found);
        if (found.empty()) continue;
        if (found.size() > 1) break;
        Position position = *asked_;
        for (Move move : found.front()) {
            moves_.push_back({position, move});
            position = after(position, move);
        }
        return;
    }
    unseen_.push_back(moves_.size());
}

void MoveLog::look(const pc::VideoBuffer& page) {
    if (winner_) return;
    if (auto request = read_move_request(page)) {
        exit_question_ = false;
        const Position& now = request->position;
        if (asked_ && *asked_ != now) follow([&](const Position& position) { return position == now; });
        asked_ = now;
        return;
    }
    if (page_shows(page, kExitQuestion)) {
        exit_question_ = true;
        return;
    }
    if (!asked_ || !page_shows(page, kWinMessage)) return;
    BoardShown board = read_board(page);
    follow([&](const Position& position) { return position.finished() && agrees(position, board); });
    winner_ = winner_named(page);
}

}  // namespace players
