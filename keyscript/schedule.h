// When the entries of a key script are due, and what entering one does to the machine.
// The script runner and a replay at a real keyboard keep time the same way through it, so
// a script means the same thing to both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "machine.h"
#include "script.h"

namespace script {

class Schedule {
public:
    explicit Schedule(Script script) : script_(std::move(script)) { read_next(); }
    // The cursor points into the schedule's own script.
    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;

    bool done() const { return !has_next_; }
    // When the next entry is due, if it has a time of its own: so many milliseconds after
    // the one before it entered (after time 0 for the first). Only while !done().
    std::optional<std::uint64_t> next_due() const {
        if (!next_.wait_ms) return std::nullopt;
        return last_entry_at_ + *next_.wait_ms;
    }
    // Hands out the next entry, which enters at `now`. Only while !done().
    Entry take(std::uint64_t now) {
        last_entry_at_ = now;
        Entry taken = std::move(next_);
        read_next();
        return taken;
    }

private:
    void read_next() { has_next_ = script_.next(cursor_, next_); }

    Script script_;
    Script::Cursor cursor_;
    Entry next_;
    bool has_next_ = false;
    std::uint64_t last_entry_at_ = 0;
};

// Puts an entry's keys into the keyboard buffer, or reports its mouse event, or ends the
// run (`exit:N`) as a front end stopped from outside ends it.
inline void enter(const Entry& entry, pc::Machine& machine) {
    if (entry.exit_status) throw pc::Halt{pc::Halt::Cause::signal, *entry.exit_status};
    for (const pc::Key& key : entry.keys) machine.keyboard.push(key);
    if (entry.mouse) machine.mouse.report(entry.mouse->row, entry.mouse->column, entry.mouse->buttons);
}

}  // namespace script
