#include "seats.h"

#include <string>

#include "solver.h"

namespace app {

namespace {

// Without --seed the computer's choices vary from game to game, except in the script
// runner, where a script must always replay the same.
std::optional<std::uint64_t> seed_for(const Options& options) {
    if (options.seed) return options.seed;
    if (options.script || options.analyse) return 0;
    return std::nullopt;
}

}  // namespace

Seats::Seats(const Options& options, std::string_view front_end)
    : options_(options),
      computer_(options.computer, options.level.value_or("good"), seed_for(options)),
      keyboard_(options.replay, options.record, "tapatan " TAPATAN_VERSION " in " + std::string(front_end)) {}

pc::Seating Seats::seating() {
    // The computer sits next to the front end, so a recording keeps its keys too.
    return hint_seating(keyboard_.seating(computer_.seating()));
}

pc::Seating Seats::hint_seating(pc::Seating above) {
    if (!options_.hints) return above;
    return [this, above = std::move(above)](pc::Host& front_end) -> pc::Host& {
        // The words name the keys that make the best move as well as its cells.
        using Keys = players::HintLayer::Keys;
        Keys keys = !options_.text ? Keys::none : options_.cell_moves ? Keys::cells : Keys::game;
        return pc::seat(above, hints_.emplace(front_end, players::solved_game(), keys));
    };
}

void Seats::finish(int status) { keyboard_.finish(status); }

}  // namespace app
