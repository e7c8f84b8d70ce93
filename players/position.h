// The game as the computer player thinks about it: who holds which cell, whose move it is,
// and the moves the rules allow. Cells are numbered as the keys that choose them, 1 to 9 row
// by row, and kept here as 0 to 8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace players {

enum class Player : std::uint8_t { none = 0, first = 1, second = 2 };

constexpr Player opponent(Player player) { return player == Player::first ? Player::second : Player::first; }

inline constexpr int kCells = 9;
inline constexpr int kSymbolsEach = 3;

// A move: a placement onto `to` (from is kPlacing), or a slide of the symbol on `from` one
// cell left, right, up or down onto the free cell `to`.
struct Move {
    static constexpr std::int8_t kPlacing = -1;
    std::int8_t from = kPlacing;
    std::int8_t to = 0;
    bool placing() const { return from == kPlacing; }
    friend bool operator==(const Move&, const Move&) = default;
};

// The few moves one position allows: at most nine placements, or three symbols with at
// most four neighbours each, and only three free cells to go to.
class MoveList {
public:
    void push(Move move) { moves_[size_++] = move; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Move& operator[](std::size_t i) const { return moves_[i]; }
    const Move* begin() const { return moves_.data(); }
    const Move* end() const { return moves_.data() + size_; }

private:
    std::array<Move, 12> moves_{};
    std::size_t size_ = 0;
};

struct Position {
    std::array<Player, kCells> cells{};
    Player to_move = Player::first;

    int count(Player player) const;
    // Placement lasts until the player to move has all three symbols on the board.
    bool placing() const { return count(to_move) < kSymbolsEach; }
    bool has_line(Player player) const;
    // The game is over: the player who just moved made a line.
    bool finished() const { return has_line(opponent(to_move)); }
    // A position play can reach: placement order kept (player 1 never behind, never two
    // ahead), at most three symbols each, and no line for the player to move.
    bool possible() const;

    friend bool operator==(const Position&, const Position&) = default;
};

// The moves the game accepts from `position` (none once it is finished).
MoveList legal_moves(const Position& position);

// The position after `move`, the other player to move.
Position after(const Position& position, Move move);

// Positions are numbered for the solver's tables: the cells as a base-3 number, twice, for
// the player to move.
inline constexpr std::size_t kPositionIndices = 19683 * 2;
std::size_t index_of(const Position& position);
Position position_at(std::size_t index);

}  // namespace players
