#include "seats.h"

#include <random>

#include "solver.h"

namespace app {

pc::Seating Seats::seating() {
    if (!options_.computer) return {};
    return [this](pc::Host& front_end) -> pc::Host& {
        auto level = players::level_named(options_.level.value_or("good"));
        return computer_.emplace(front_end, static_cast<players::Player>(*options_.computer),
                                 players::chooser_for(*level, players::solved_game()), seed());
    };
}

std::uint64_t Seats::seed() const {
    if (options_.seed) return *options_.seed;
    if (options_.script) return 0;
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
}

}  // namespace app
