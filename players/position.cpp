/*
 * Carries the rules of the game: place three symbols, then slide them, until one player holds a
 * line. Moves come from legal_moves, and after plays one without checking it, so a caller must
 * pass a move that fits the position. index_of and position_at undo each other, which lets a table
 * be indexed by position.
 */
#include "position.h"

namespace players {

namespace {

constexpr int kLines[8][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}};

// The cell a slide in each direction reaches from `cell`, or -1 off the board: left, right,
// up, down.
constexpr int neighbour(int cell, int direction) {
    // The row and column tests keep a slide from running over an edge: cell 2 has no neighbour to
    // the right, although cell 3 is the next number.
    int row = cell / 3, column = cell % 3;
    switch (direction) {
        case 0: return column > 0 ? cell - 1 : -1;
        case 1: return column < 2 ? cell + 1 : -1;
        case 2: return row > 0 ? cell - 3 : -1;
        default: return row < 2 ? cell + 3 : -1;
    }
}

}  // namespace

int Position::count(Player player) const {
    int n = 0;
    for (Player cell : cells) n += cell == player;
    return n;
}

bool Position::has_line(Player player) const {
    for (const auto& line : kLines)
        if (cells[line[0]] == player && cells[line[1]] == player && cells[line[2]] == player) return true;
    return false;
}

bool Position::possible() const {
    int first = count(Player::first), second = count(Player::second);
    if (first > kSymbolsEach || second > kSymbolsEach) return false;
    // Player 2 also moves with three each: the movement phase alternates freely.
    bool all_placed = first == kSymbolsEach && second == kSymbolsEach;
    // Player 1 moves on equal counts, such as 2 and 2; player 2 moves when one behind, such as 2
    // against 1, or with three each.
    bool order_kept = to_move == Player::first ? first == second : (first == second + 1 || all_placed);
    // A line of the opponent's is allowed: that is a finished game, not an impossible one.
    return order_kept && !has_line(to_move);
}

MoveList legal_moves(const Position& position) {
    MoveList moves;
    if (position.finished()) return moves;
    if (position.placing()) {
        for (int cell = 0; cell < kCells; ++cell)
            if (position.cells[cell] == Player::none) moves.push({Move::kPlacing, static_cast<std::int8_t>(cell)});
        return moves;
    }
    for (int cell = 0; cell < kCells; ++cell) {
        if (position.cells[cell] != position.to_move) continue;
        for (int direction = 0; direction < 4; ++direction) {
            int target = neighbour(cell, direction);
            if (target >= 0 && position.cells[target] == Player::none)
                moves.push({static_cast<std::int8_t>(cell), static_cast<std::int8_t>(target)});
        }
    }
    return moves;
}

Position after(const Position& position, Move move) {
    Position next = position;
    // A placement has -1 in from, which must not be used as an index.
    if (!move.placing()) next.cells[move.from] = Player::none;
    next.cells[move.to] = position.to_move;
    next.to_move = opponent(position.to_move);
    return next;
}

// The loop runs from the last cell down, so cell 0 becomes the lowest base-3 digit. Player 1 alone
// on cell 0 with player 2 to move gives code 1 and index 1 * 2 + 1 = 3.
std::size_t index_of(const Position& position) {
    std::size_t code = 0;
    for (int cell = kCells - 1; cell >= 0; --cell) code = code * 3 + static_cast<std::size_t>(position.cells[cell]);
    return code * 2 + (position.to_move == Player::second ? 1 : 0);
}

// The lowest bit is the turn and the digits then come off from cell 0 up: index 3 gives player 2
// to move, code 1, and player 1 on cell 0. Many indices stand for boards that play cannot reach;
// possible() tells them apart.
Position position_at(std::size_t index) {
    Position position;
    position.to_move = index % 2 ? Player::second : Player::first;
    std::size_t code = index / 2;
    for (int cell = 0; cell < kCells; ++cell) {
        position.cells[cell] = static_cast<Player>(code % 3);
        code /= 3;
    }
    return position;
}

}  // namespace players
