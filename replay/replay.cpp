#include "replay.h"

#include <algorithm>
#include <string>

#include "keyboard_tail.h"

namespace replay {

namespace {
constexpr pc::Key kEsc{1, 27};
constexpr std::uint8_t kSpace = ' ';  // Shift+Space too: the character is what the person means
}  // namespace

Replay::Replay(pc::Host& inner, script::Script script, std::function<void()> taken_over, LongWaits long_waits)
    : HostLayer(inner), schedule_(std::move(script)), long_waits_(long_waits), taken_over_(std::move(taken_over)) {
    playing_ = !schedule_.done();
}

void Replay::take_person_key(const pc::Key& key) {
    if (key == kEsc && person_typed_esc_) playing_ = false;
    person_typed_esc_ = key == kEsc;
    if (telling_wait_ && key.character == kSpace) skipped_ = true;
}

void Replay::screened(pc::Machine& machine, const std::function<void()>& forward) {
    std::size_t keep = machine.keyboard.size();
    pc::MouseDriver mouse = machine.mouse;
    bool interrupted = false;
    try {
        forward();
    } catch (const pc::Halt& halt) {
        // Ctrl+C from the front end ends the replay, not the game.
        if (halt.cause != pc::Halt::Cause::break_key) throw;
        interrupted = true;
    }
    bool was_playing = playing_;
    for (const pc::Key& key : take_newest(machine.keyboard, keep)) take_person_key(key);
    machine.mouse = mouse;
    if (interrupted) playing_ = false;
    if (was_playing && !playing_ && taken_over_) taken_over_();
}

bool Replay::pass_playing(pc::Machine& machine, std::uint64_t ms) {
    while (ms > 0 && playing_ && !skipped_) {
        auto step = static_cast<unsigned>(std::min<std::uint64_t>(ms, kStepMs));
        std::uint64_t started = inner().program_ms();
        screened(machine, [&] { inner().pass_time(machine, step); });
        std::uint64_t passed = playing_ ? step : std::min<std::uint64_t>(step, inner().program_ms() - started);
        clock_ += passed;
        ms -= passed;
    }
    return playing_;
}

bool Replay::wait_until_due(pc::Machine& machine, std::uint64_t due) {
    std::uint64_t wait = due - clock_;
    if (long_waits_ == LongWaits::kept || wait < kLongWaitMs) return pass_playing(machine, wait);
    // A still line, not a count: the strip is read out as it changes.
    inner().set_strip_line(kStripSource, "The players waited here " + std::to_string((wait + 500) / 1000) +
                                             " s; Space goes on.");
    telling_wait_ = true;
    skipped_ = false;
    pass_playing(machine, wait);
    telling_wait_ = false;
    // Skipped: the script's clock is at the key, as if the players had waited.
    if (skipped_ && playing_) clock_ = due;
    skipped_ = false;
    inner().set_strip_line(kStripSource, "");
    return playing_;
}

void Replay::enter_next(pc::Machine& machine) {
    script::enter(schedule_.take(clock_), machine);
    if (schedule_.done()) playing_ = false;  // from here on, the person plays
}

bool Replay::enter_due(pc::Machine& machine) {
    bool entered = false;
    while (!schedule_.done()) {
        auto due = schedule_.next_due();
        // An entry without a due time is an untimed key, which is left for wait_for_key to give.
        if (!due || *due > clock_) break;
        enter_next(machine);
        entered = true;
    }
    return entered;
}

void Replay::look_for_keys(pc::Machine& machine) {
    if (!playing_) return inner().look_for_keys(machine);
    screened(machine, [&] { inner().look_for_keys(machine); });
    if (playing_) enter_due(machine);
}

void Replay::wait_for_key(pc::Machine& machine) {
    if (playing_) {
        if (enter_due(machine)) return;
        if (!schedule_.done()) {
            std::uint64_t due = schedule_.next_due().value_or(clock_ + kTypingPauseMs);
            if (due <= clock_ || wait_until_due(machine, due)) {
                enter_next(machine);
                if (playing_) enter_due(machine);
                return;
            }
        }
        playing_ = false;  // out of keys, or the person took over
    }
    inner().wait_for_key(machine);
}

// Stops at each entry due on the way. With the clock at 1000, a delay of 100 and an entry due at
// 1030, 30 ms pass, the entry goes in, then the other 70 pass.
void Replay::pass_time(pc::Machine& machine, unsigned ms) {
    std::uint64_t until = clock_ + ms;
    while (playing_ && !schedule_.done()) {
        auto due = schedule_.next_due();
        if (!due || *due > until) break;
        if (*due > clock_ && !pass_playing(machine, *due - clock_)) break;
        enter_next(machine);
    }
    if (playing_ && clock_ < until) pass_playing(machine, until - clock_);
    // The person took over part way: the rest of the delay is theirs.
    if (!playing_ && clock_ < until) inner().pass_time(machine, static_cast<unsigned>(until - clock_));
    clock_ = until;
}

}  // namespace replay
