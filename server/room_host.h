// The front end of a room's PC and its two seats. The room's host owns the room's clock and
// sends the screen out at every wait; each seat is a layer at the keyboard, like the
// computer player, that puts in its player's key when the screen says that player may type.
#pragma once

#include "host_layer.h"
#include "machine.h"
#include "room.h"

namespace server {

class RoomHost final : public pc::Host {
public:
    explicit RoomHost(Room& room) : room_(room) {}

    std::uint64_t now_ms() const override { return room_.now_ms(); }
    // Keys come in through the seats only: nothing to look at here.
    void look_for_keys(pc::Machine&) override {}
    // Sends the screen, then sleeps until some seat's key arrives (the seats then decide
    // whether it may go in: the machine asks again).
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;
    void speaker(pc::Machine& machine, unsigned hz) override;
    // The room's strip holds its hints only: they go to every client in the room.
    void set_strip_line(std::string_view source, std::string_view text) override;

private:
    void publish(const pc::Machine& machine);
    Room& room_;
};

class SeatLayer final : public pc::HostLayer {
public:
    SeatLayer(pc::Host& inner, Room& room, int seat) : pc::HostLayer(inner), room_(room), seat_(seat) {}

    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;

private:
    // One key per wait: only into an empty buffer.
    bool type(pc::Machine& machine);
    Room& room_;
    int seat_;
};

}  // namespace server
