/*
 * Keeps one held key and its next due time; callers supply the clock.
 */
#include "typematic.h"

namespace keyboard {

void Typematic::press(PhysicalKey key, pc::Key typed, std::uint64_t now_ms) {
    held_ = Held{key, typed, now_ms + kDelayMs};
}

void Typematic::release(PhysicalKey key) {
    if (held_ && held_->key == key) held_.reset();
}

std::optional<pc::Key> Typematic::next_repeat(std::uint64_t now_ms) {
    if (!held_ || now_ms < held_->next_ms) return std::nullopt;
    // Advances from the due time, so a late poll at 600 after a press at 0 yields the repeats of
    // 500 and 592.
    held_->next_ms += kIntervalMs;
    return held_->typed;
}

std::optional<std::uint64_t> Typematic::deadline() const {
    if (!held_) return std::nullopt;
    return held_->next_ms;
}

}  // namespace keyboard
