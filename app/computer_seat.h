// The computer at the keyboard, as the options or the page's address ask for it: which
// side it plays, how well, and from which seed its choices come. Shared by every entry
// point (the executable, the page), so each seats it the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "computer_player.h"
#include "host_layer.h"

namespace app {

class ComputerSeat {
public:
    // `side` 1 or 2 seats the computer there (anything else: nobody); `level` as
    // --level names it (good where it names none it knows); `seed`, or a random one.
    ComputerSeat(std::optional<int> side, std::string_view level, std::optional<std::uint64_t> seed);
    ComputerSeat(const ComputerSeat&) = delete;
    ComputerSeat& operator=(const ComputerSeat&) = delete;

    // Called by the entry point: the seating that puts the computer next to its front end
    // (empty when nobody sits there). Valid while this lives, once per run.
    pc::Seating seating();

private:
    std::optional<players::Player> side_;
    players::Level level_;
    std::uint64_t seed_;
    std::optional<players::ComputerPlayer> computer_;
};

// A seed that differs from run to run.
std::uint64_t random_seed();

}  // namespace app
