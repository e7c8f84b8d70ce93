// The computer at the keyboard: a layer between a front end and the machine that plays one
// side. Whenever the program waits for a key while the screen asks its player to move, it
// reads the board off the screen, pauses as a person would, and types the move's keys one
// at a time. Anything else (the title key, closing boxes, the other side's moves) is left
// to the person, through the front end beneath.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "host_layer.h"
#include "keyboard.h"
#include "position.h"
#include "strategy.h"

namespace players {

struct Pacing {
    unsigned first_key_ms = 600;    // looking at the board before the first key of a turn
    unsigned between_keys_ms = 150; // from one key of the turn to the next
};

class ComputerPlayer final : public pc::HostLayer {
public:
    ComputerPlayer(pc::Host& inner, Player seat, MoveChooser chooser, std::uint64_t seed, Pacing pacing = {});

    // The person's keys reach the program one at a time, each when it asks for one, so the
    // screen says whose turn it is before each: keys typed ahead, or while it is the
    // computer's turn, wait until its move is made and can never become part of it. In
    // its turn Ctrl+C ends the run at once, as a kbhit poll would.
    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;

private:
    struct Turn {
        Position position;
        Move move;
        std::uint64_t last_key_at;
    };

    bool computers_turn(const pc::Machine& machine) const;
    void pause(pc::Machine& machine, std::uint64_t ms);
    // Takes what the person typed during a call of the front end that began with `before`
    // keys in the buffer; leaves one for the program if it is the person's turn and the
    // buffer is empty.
    void take_typed_keys(pc::Machine& machine, std::size_t before);
    void hold_typed_keys(pc::Machine& machine);
    void release_one_held_key(pc::Machine& machine);

    Player seat_;
    MoveChooser chooser_;
    Random random_;
    Pacing pacing_;
    std::optional<Turn> turn_;  // a move begun: some of its keys are typed
    std::deque<pc::Key> held_;  // the person's, oldest first
};

}  // namespace players
