#include "computer_player.h"

#include <string>

#include "keystrokes.h"
#include "machine.h"
#include "screen_reader.h"

namespace players {

ComputerPlayer::ComputerPlayer(pc::Host& inner, Player seat, MoveChooser chooser, std::uint64_t seed, Pacing pacing)
    : HostLayer(inner), seat_(seat), chooser_(std::move(chooser)), random_(seed), pacing_(pacing) {}

bool ComputerPlayer::computers_turn(const pc::Machine& machine) const {
    if (turn_) return true;
    auto request = read_move_request(machine.video);
    return request && request->position.to_move == seat_;
}

void ComputerPlayer::look_for_keys(pc::Machine& machine) {
    std::size_t before = machine.keyboard.size();
    inner().look_for_keys(machine);
    take_typed_keys(machine, before);
}

void ComputerPlayer::pass_time(pc::Machine& machine, unsigned ms) {
    std::size_t before = machine.keyboard.size();
    inner().pass_time(machine, ms);
    take_typed_keys(machine, before);
}

void ComputerPlayer::wait_for_key(pc::Machine& machine) {
    auto request = read_move_request(machine.video);
    if (!request || request->position.to_move != seat_) {
        turn_.reset();
        if (held_.empty()) {
            std::size_t before = machine.keyboard.size();
            inner().wait_for_key(machine);
            take_typed_keys(machine, before);
        } else {
            release_one_held_key(machine);
        }
        return;
    }

    // Paced on the program's clock, so a turn suspended part way still shows its pause.
    bool new_turn = !turn_ || turn_->position != request->position;
    if (new_turn) {
        turn_ = Turn{request->position, chooser_(request->position, random_), 0};
        pause(machine, pacing_.first_key_ms);
    } else {
        std::uint64_t due = turn_->last_key_at + pacing_.between_keys_ms, now = inner().program_ms();
        if (due > now) pause(machine, due - now);
    }

    // The screen shows where the selection has got to; the rest of the turn follows from it.
    auto keys = keys_for(request->position, turn_->move, request->selected_cell.value_or(0));
    if (new_turn) {
        std::string line = "computer t=" + std::to_string(inner().program_ms()) + " keys=";
        for (std::size_t i = 0; i < keys.size(); ++i) (line += i ? " " : "") += keys[i].token;
        annotate(line);
    }
    machine.keyboard.push(keys.front().key);
    turn_->last_key_at = inner().program_ms();
    if (keys.size() == 1) turn_.reset();  // the held keys go in as the program asks for them
}

// A millisecond at a time, so that a key typed meanwhile is seen when it comes: Ctrl+C then
// ends the run at that moment, not at the end of the pause.
void ComputerPlayer::pause(pc::Machine& machine, std::uint64_t ms) {
    std::uint64_t until = inner().program_ms() + ms;
    while (inner().program_ms() < until) {
        inner().pass_time(machine, 1);
        hold_typed_keys(machine);
    }
}

void ComputerPlayer::take_typed_keys(pc::Machine& machine, std::size_t before) {
    std::size_t total = machine.keyboard.size();
    if (total == before && held_.empty()) return;  // nothing typed: no need to read the screen
    // The keys already there stay in front: they were typed first.
    for (std::size_t n = 0; n < total; ++n) {
        pc::Key key = machine.keyboard.take();
        if (n < before)
            machine.keyboard.push(key);
        else
            held_.push_back(key);
    }
    if (computers_turn(machine)) {
        for (const pc::Key& key : held_)
            if (key == pc::kCtrlC) throw pc::Halt{pc::Halt::Cause::break_key, 130};
    } else if (machine.keyboard.empty()) {
        release_one_held_key(machine);
    }
}

void ComputerPlayer::hold_typed_keys(pc::Machine& machine) {
    while (!machine.keyboard.empty()) {
        pc::Key key = machine.keyboard.take();
        if (key == pc::kCtrlC) throw pc::Halt{pc::Halt::Cause::break_key, 130};
        held_.push_back(key);
    }
}

void ComputerPlayer::release_one_held_key(pc::Machine& machine) {
    if (held_.empty()) return;
    machine.keyboard.push(held_.front());
    held_.pop_front();
}

}  // namespace players
