#include "recorder.h"

#include <algorithm>
#include <vector>

#include "keyboard_tail.h"

namespace replay {

namespace {

bool same_mouse(const pc::MouseDriver& a, const pc::MouseDriver& b) {
    return a.x() == b.x() && a.y() == b.y() && a.buttons() == b.buttons();
}

}  // namespace

Recorder::Recorder(pc::Host& inner, RecordingSink& file) : HostLayer(inner), file_(file) {}

void Recorder::look_for_keys(pc::Machine& machine) {
    record(machine, Call::look, 0, [&] { inner().look_for_keys(machine); });
}

void Recorder::wait_for_key(pc::Machine& machine) {
    record(machine, Call::wait, 0, [&] { inner().wait_for_key(machine); });
}

void Recorder::pass_time(pc::Machine& machine, unsigned ms) {
    record(machine, Call::delay, ms, [&] { inner().pass_time(machine, ms); });
}

void Recorder::record(pc::Machine& machine, Call call, unsigned ms, const std::function<void()>& forward) {
    // Nothing but the program takes keys between calls, so what went was read.
    std::size_t before = machine.keyboard.size();
    file_.keys_read(keys_after_last_call_ > before ? keys_after_last_call_ - before : 0);
    pc::MouseDriver mouse_before = machine.mouse;
    std::uint64_t started = inner().program_ms();
    try {
        forward();
    } catch (const pc::Halt& halt) {
        // Stopped from outside: what came in this call, and keys still typed ahead, the
        // program never saw.
        stopped_by_ = halt;
        file_.take_back_unread();
        // The recording ends the same way where the run stopped (Ctrl+C, a signal, a closed
        // window), so that it replays to the same status instead of waiting for a key.
        if (halt.cause == pc::Halt::Cause::break_key || halt.cause == pc::Halt::Cause::signal) {
            std::uint64_t passed = call == Call::look ? 0 : inner().program_ms() - started;
            if (call == Call::delay) passed = std::min<std::uint64_t>(passed, ms);
            std::uint64_t at = std::max(clock_ + passed, clock_ + (looked_in_vain_ ? 1 : 0));
            file_.write({.exit_status = static_cast<std::uint8_t>(halt.status & 0xFF)}, at);
        }
        throw;
    }
    std::vector<pc::Key> keys = take_newest(machine.keyboard, before);
    for (const pc::Key& key : keys) machine.keyboard.push(key);  // they stay for the program
    bool mouse_moved = !same_mouse(mouse_before, machine.mouse);
    bool arrived = !keys.empty() || mouse_moved;

    // When the program got it. A key must come after the last look that found none, or a
    // replay would hand it to that look.
    std::uint64_t earliest = clock_ + (looked_in_vain_ ? 1 : 0);
    std::uint64_t at = clock_;
    switch (call) {
        case Call::look: break;
        case Call::wait: at = std::max(clock_ + (inner().program_ms() - started), earliest); break;
        case Call::delay: at = std::max(clock_ + ms, earliest); break;
    }
    for (const pc::Key& key : keys) file_.write({.keys = {key}}, at);
    if (mouse_moved)
        file_.write({.mouse = script::MouseMove{machine.mouse.row(), machine.mouse.column(), machine.mouse.buttons()}}, at);

    if (call == Call::delay) clock_ += ms;
    else if (call == Call::wait) clock_ = arrived ? at : clock_ + (inner().program_ms() - started);
    looked_in_vain_ = call == Call::look && !arrived;
    keys_after_last_call_ = machine.keyboard.size();
}

}  // namespace replay
