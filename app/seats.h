// Who sits at the keyboard besides the person: the computer, if asked for, a replay to
// watch and a recorder to keep the game, built over whichever front end runs.
#pragma once

#include <optional>
#include <string_view>

#include "computer_player.h"
#include "hint_layer.h"
#include "host_layer.h"
#include "options.h"
#include "replay_seats.h"

namespace app {

class Seats {
public:
    // Reads the script to replay and starts the recording before the front end takes the
    // screen; throws std::runtime_error naming a file that cannot be used. `front_end` goes
    // into the recording's first line ("the terminal").
    Seats(const Options& options, std::string_view front_end);
    Seats(const Seats&) = delete;
    Seats& operator=(const Seats&) = delete;

    // The seating for the front end to run with; valid while this lives, once per run.
    pc::Seating seating();

    // The run ended with `status`: a recording's last line says how.
    void finish(int status);

private:
    // Without --seed the computer's choices vary from game to game, except in the script
    // runner, where a script must always replay the same.
    std::uint64_t seed() const;
    pc::Seating computer_seating();
    // The hints sit on the front end itself, under every player.
    pc::Seating hint_seating(pc::Seating above);

    const Options& options_;
    std::optional<players::ComputerPlayer> computer_;
    std::optional<players::HintLayer> hints_;
    replay::Seats keyboard_;
};

}  // namespace app
