#include "move_log.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "landmarks.h"
#include "refusal_reasons.h"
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
std::optional<std::vector<Move>> MoveLog::typed_way(Reached& reached) const {
    Position position = *asked_;
    std::vector<Move> way;
    for (std::size_t i = 0; i < typed_.size() && position.placing() && !position.finished(); ++i) {
        auto cell = placement_cell(typed_[i]);
        if (!cell) return std::nullopt;  // a key that is no placement: the keys say no more
        if (position.cells[*cell] != Player::none) {
            ++i;  // refused: the box that says so takes the next key as it closes
            continue;
        }
        Move move{Move::kPlacing, static_cast<std::int8_t>(*cell)};
        way.push_back(move);
        position = after(position, move);
        if (reached(position)) return way;
    }
    return std::nullopt;
}

template <typename Reached>
void MoveLog::follow(Reached reached) {
    auto note = [&](const std::vector<Move>& way) {
        Position position = *asked_;
        for (Move move : way) {
            moves_.push_back({position, move});
            position = after(position, move);
        }
    };
    for (int plies = 1; plies <= kLongestUnseen; ++plies) {
        std::vector<Move> way;
        std::vector<std::vector<Move>> found;
        ways(*asked_, plies, reached, way, found);
        if (found.empty()) continue;
        if (found.size() > 1) break;
        note(found.front());
        return;
    }
    // More ways than one (or longer than any tried): the order the digits were typed in,
    // where it leads to what the screen shows.
    if (auto way = typed_way(reached)) {
        note(*way);
        return;
    }
    unseen_.push_back(moves_.size());
}

void MoveLog::look(const pc::VideoBuffer& page, const std::vector<pc::Key>& unread) {
    if (winner_) return;
    if (auto request = read_move_request(page)) {
        exit_question_ = false;
        const Position& now = request->position;
        if (asked_ && *asked_ != now) follow([&](const Position& position) { return position == now; });
        if (!asked_ && now.count(Player::first) + now.count(Player::second) > 0) came_in_ = now;
        asked_ = now;
        // From this screen on, the keys that count are the ones the program has yet to read.
        typed_ = unread;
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
