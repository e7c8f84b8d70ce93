/*
 * Builds the stack of players over whichever front end runs: the hint layer directly on it, then
 * the computer, then the replay and recorder. Each seating is a lambda that constructs its layer
 * inside this object only when called with the front end, so this object must outlive the run.
 */
#include "seats.h"

#include <random>
#include <string>

#include "solver.h"

namespace app {

// `options` is kept by reference and read again later, so it must outlive this object.
Seats::Seats(const Options& options, std::string_view front_end)
    : options_(options),
      keyboard_(options.replay, options.record, "tapatan " TAPATAN_VERSION " in " + std::string(front_end)) {}

pc::Seating Seats::seating() {
    // The computer sits next to the front end, so a recording keeps its keys too.
    return hint_seating(keyboard_.seating(computer_seating()));
}

pc::Seating Seats::hint_seating(pc::Seating above) {
    if (!options_.hints) return above;
    return [this, above = std::move(above)](pc::Host& front_end) -> pc::Host& {
        return pc::seat(above, hints_.emplace(front_end, players::solved_game()));
    };
}

void Seats::finish(int status) { keyboard_.finish(status); }

pc::Seating Seats::computer_seating() {
    if (!options_.computer) return {};
    return [this](pc::Host& front_end) -> pc::Host& {
        auto level = players::level_named(options_.level.value_or("good"));
        return computer_.emplace(front_end, static_cast<players::Player>(*options_.computer),
                                 players::chooser_for(*level, players::solved_game()), seed());
    };
}

// A given seed wins, even 0. Otherwise one draw fills the upper 32 bits and another the lower: 1
// above 2 gives 4294967298.
std::uint64_t Seats::seed() const {
    if (options_.seed) return *options_.seed;
    if (options_.script || options_.analyse) return 0;
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
}

}  // namespace app
