// Who sits at the keyboard besides the person: the computer, if asked for, built over
// whichever front end runs.
#pragma once

#include <optional>

#include "computer_player.h"
#include "host_layer.h"
#include "options.h"

namespace app {

class Seats {
public:
    explicit Seats(const Options& options) : options_(options) {}
    Seats(const Seats&) = delete;
    Seats& operator=(const Seats&) = delete;

    // The seating for the front end to run with; empty when only the person plays.
    pc::Seating seating();

private:
    // Without --seed the computer's choices vary from game to game, except in the script
    // runner, where a script must always replay the same.
    std::uint64_t seed() const;

    const Options& options_;
    std::optional<players::ComputerPlayer> computer_;
};

}  // namespace app
