// The game solved exactly. Every position play can reach (the placements, and the
// movement positions with three symbols each and either player to move) gets its value
// for the player to move by retrograde analysis: a won position with the fewest plies to
// the win, a lost one with the most plies the loser can hold out, and the rest drawn,
// which in this game means play goes on for ever with neither side able to force a line.
#pragma once

#include <cstdint>
#include <vector>

#include "position.h"

namespace players {

struct Value {
    enum class Outcome : std::uint8_t { draw, win, loss };
    Outcome outcome = Outcome::draw;
    std::uint16_t plies = 0;  // to the end of the game, with best play on both sides
    friend bool operator==(const Value&, const Value&) = default;
};

class Solution {
public:
    // Solves the whole game; a few milliseconds (bench/computer_player.sh measures it).
    static Solution solve();

    // The value for the player to move; meaningful for possible positions only.
    Value value(const Position& position) const { return values_[index_of(position)]; }

private:
    std::vector<Value> values_;
};

// Solved once, on first use, and shared by every player of the run.
const Solution& solved_game();

}  // namespace players
