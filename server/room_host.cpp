#include "room_host.h"

#include <algorithm>

namespace server {

void RoomHost::publish(const pc::Machine& machine) {
    room_.publish(net::ScreenRef{machine.video.bytes(), machine.cursor, machine.speaker_hz});
    room_.note_winner(machine.video);
}

void RoomHost::wait_for_key(pc::Machine& machine) {
    publish(machine);
    room_.wait(std::nullopt);
}

void RoomHost::pass_time(pc::Machine& machine, unsigned ms) {
    publish(machine);
    std::uint64_t until = room_.now_ms() + ms;
    // Keys that arrive meanwhile wait in their seats' queues for the next wait.
    while (room_.now_ms() < until) room_.wait(until);
}

void RoomHost::speaker(pc::Machine&, unsigned) {
    // The machine keeps the tone; it goes out with the frame of the wait that follows at
    // once (a tone is always followed by a delay or a wait), stamped with that same moment.
}

void RoomHost::set_strip_line(std::string_view, std::string_view text) { room_.set_hint(text); }

bool SeatLayer::type(pc::Machine& machine) {
    if (!machine.keyboard.empty() || machine.keyboard.pending_scan) return false;
    auto key = room_.take_key(seat_, machine.video);
    if (!key) return false;
    machine.keyboard.push(*key);
    room_.typed(seat_, *key);
    return true;
}

void SeatLayer::look_for_keys(pc::Machine& machine) {
    if (!type(machine)) inner().look_for_keys(machine);
}

void SeatLayer::wait_for_key(pc::Machine& machine) {
    if (!type(machine)) inner().wait_for_key(machine);
}

}  // namespace server
