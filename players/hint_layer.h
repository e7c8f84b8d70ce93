// Hints at the keyboard: a layer that reads the board off the screen whenever the program
// hands over control and puts the hint for the player to move on the front end's strip
// beside the picture. It types nothing and changes nothing of the PC's screen or time, so
// it sits under any other player and over any front end.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "host_layer.h"
#include "position.h"
#include "solver.h"

namespace players {

class HintLayer final : public pc::HostLayer {
public:
    // The strip's source name for hints, beside a room's notices.
    static constexpr std::string_view kSource = "hints";

    // How the hint names its move: by the cells alone ("best 4→5", beside a picture), or
    // for the words also by the keys that make it ("..., Tab to 4, then press Right"), the
    // game's own or the cell numbers of moves by cells.
    enum class Keys { none, game, cells };

    HintLayer(pc::Host& inner, const Solution& solution, Keys keys = Keys::none)
        : HostLayer(inner), solution_(solution), keys_(keys) {}

    // Hints on or off while the game runs: a room turns them off when a seat that did not
    // ask for them is taken, and on again when every seat has asked. Off takes the line
    // away at once; on shows it at the program's next step.
    void set_shown(bool shown);

    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;

private:
    // A move asked for shows its hint; a box in front of the board (a refused cell, the
    // exit question) leaves it; anything else (the title, the help page, a finished game,
    // the credits) takes it away.
    void look_at(const pc::Machine& machine);

    const Solution& solution_;
    Keys keys_;
    bool shown_ = true;
    std::optional<Position> shown_for_;  // the position whose hint the strip holds
};

// In a room the strip is the room's: hints show there only when every seat asked for them,
// so no player is told more than the other. `asked` holds one flag per seat taken.
// Inline: the server's sockets ask it, in the network module, which links nothing of the
// players.
inline bool room_shows_hints(std::initializer_list<bool> asked) {
    return asked.size() > 0 && std::all_of(asked.begin(), asked.end(), [](bool seat) { return seat; });
}

}  // namespace players
