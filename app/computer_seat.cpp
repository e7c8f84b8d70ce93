/*
 * Turns the side, level and seed asked for into a seating that places a computer player over a
 * front end, or into an empty one when neither side was named.
 */
#include "computer_seat.h"

#include <random>

#include "solver.h"

namespace app {

ComputerSeat::ComputerSeat(std::optional<int> side, std::string_view level, std::optional<std::uint64_t> seed)
    : level_(players::level_named(level).value_or(players::Level::good)), seed_(seed ? *seed : random_seed()) {
    if (side == 1) side_ = players::Player::first;
    if (side == 2) side_ = players::Player::second;
}

pc::Seating ComputerSeat::seating() {
    if (!side_) return {};
    return [this](pc::Host& front_end) -> pc::Host& {
        // emplace destroys the computer of an earlier run, so no reference to that one may still
        // be in use.
        return computer_.emplace(front_end, *side_, players::chooser_for(level_, players::solved_game()), seed_);
    };
}

std::uint64_t random_seed() {
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
}

}  // namespace app
