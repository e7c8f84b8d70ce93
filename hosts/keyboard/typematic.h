// The keyboard's own key repeat. A host that sees presses and releases (a window, a web page)
// ignores the repeats its system makes and lets this clock repeat instead, so a held key
// repeats at the PC's pace whatever the desktop is set to.
#pragma once

#include <cstdint>
#include <optional>

#include "keyboard.h"
#include "pc_keyboard.h"

namespace keyboard {

class Typematic {
public:
    // The AT keyboard's power-on settings: repeat after half a second, then 10.9 a second.
    static constexpr std::uint64_t kDelayMs = 500;
    static constexpr std::uint64_t kIntervalMs = 92;

    // `key` went down at `now_ms` and put `typed` into the buffer. Only the key pressed last
    // repeats, as on the PC.
    void press(PhysicalKey key, pc::Key typed, std::uint64_t now_ms);
    // `key` came up; if it was repeating, the repeat stops.
    void release(PhysicalKey key);
    // Every key is up (the window lost the keyboard).
    void release_all() { held_.reset(); }

    // The repeats due by `now_ms`, oldest first: call until it gives nothing.
    std::optional<pc::Key> next_repeat(std::uint64_t now_ms);
    // When the next repeat is due, while a key is held.
    std::optional<std::uint64_t> deadline() const;

private:
    struct Held {
        PhysicalKey key;
        pc::Key typed;
        std::uint64_t next_ms;
    };
    std::optional<Held> held_;
};

}  // namespace keyboard
