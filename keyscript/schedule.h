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
    explicit Schedule(Script script) : script_(std::move(script)) {}

    bool done() const { return next_ >= script_.entries.size(); }
    // When the next entry is due, if it has a time of its own: so many milliseconds after
    // the one before it entered (after time 0 for the first). Only while !done().
    std::optional<std::uint64_t> next_due() const {
        const auto& wait = script_.entries[next_].wait_ms;
        if (!wait) return std::nullopt;
        return last_entry_at_ + *wait;
    }
    // Hands out the next entry, which enters at `now`. Only while !done().
    const Entry& take(std::uint64_t now) {
        last_entry_at_ = now;
        return script_.entries[next_++];
    }

private:
    Script script_;
    std::size_t next_ = 0;
    std::uint64_t last_entry_at_ = 0;
};

// Puts an entry's keys into the keyboard buffer, or reports its mouse event.
inline void enter(const Entry& entry, pc::Machine& machine) {
    for (const pc::Key& key : entry.keys) machine.keyboard.push(key);
    if (entry.mouse) machine.mouse.report(entry.mouse->row, entry.mouse->column, entry.mouse->buttons);
}

}  // namespace script
