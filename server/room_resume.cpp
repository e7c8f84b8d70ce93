#include "room_resume.h"

#include "room_log.h"

namespace server {

std::uint64_t ResumeLayer::program_ms() const {
    if (!live_) return now_;
    return now_ + (inner().program_ms() - live_since_);
}

void ResumeLayer::go_live() {
    if (live_) return;
    live_ = true;
    live_since_ = inner().program_ms();
}

void ResumeLayer::admit_due(pc::Machine& machine, std::uint64_t until) {
    while (replaying() && keys_[next_].at_ms <= until) {
        if (keys_[next_].at_ms > now_) now_ = keys_[next_].at_ms;
        machine.keyboard.push(keys_[next_++].key);
    }
}

void ResumeLayer::look_for_keys(pc::Machine& machine) {
    if (!replaying()) {
        go_live();
        return inner().look_for_keys(machine);
    }
    admit_due(machine, now_);
}

void ResumeLayer::wait_for_key(pc::Machine& machine) {
    if (!replaying()) {
        go_live();
        return inner().wait_for_key(machine);
    }
    seen_(machine);
    admit_due(machine, now_);
    if (!machine.keyboard.empty()) return;
    // The program waits: the clock jumps to the next key.
    admit_due(machine, keys_[next_].at_ms);
}

void ResumeLayer::pass_time(pc::Machine& machine, unsigned ms) {
    if (!replaying()) {
        go_live();
        return inner().pass_time(machine, ms);
    }
    seen_(machine);
    std::uint64_t until = now_ + ms;
    admit_due(machine, until);
    now_ = until;
}

int Typists::typist_of(pc::Key key) {
    if (!typed_.empty() && typed_.front().key == key) {
        int seat = typed_.front().seat;
        typed_.erase(typed_.begin());
        return seat;
    }
    return computer_seat_;
}

void JournalSink::write(script::Entry entry, std::uint64_t at) {
    for (const pc::Key& key : entry.keys) {
        if (skip_ > 0) {
            --skip_;
            continue;
        }
        log_.key({typists_.typist_of(key), at, key});
    }
}

CountedChoices::CountedChoices(players::MoveChooser chooser, std::uint64_t seed, std::uint64_t draws, RoomLog* log)
    : shared_(std::make_shared<Shared>(Shared{std::move(chooser), players::Random(seed), draws, log})) {
    shared_->random.discard(draws);
}

players::MoveChooser CountedChoices::chooser() {
    return [shared = shared_](const players::Position& position, players::Random&) {
        players::Random before = shared->random;
        players::Move move = shared->chooser(position, shared->random);
        // A move takes a few numbers: stepping a copy along finds how many.
        while (before != shared->random) {
            before();
            ++shared->draws;
        }
        if (shared->log) shared->log->computer_draws(shared->draws);
        return move;
    };
}

}  // namespace server
