#include "type_ahead.h"

namespace keyboard {

bool TypeAhead::deliver(std::span<const pc::Key> keys, pc::KeyboardBuffer& buffer) {
    if (keys.empty()) return false;
    std::size_t dropped = 0;
    for (const pc::Key& key : keys) {
        if (buffer.size() < kLimit)
            buffer.push(key);
        else
            ++dropped;
    }
    dropped_ += dropped;
    // One ring for a whole flood, however many reads it takes to arrive.
    bool first = dropped > 0 && !overflowing_;
    overflowing_ = dropped > 0;
    return first;
}

}  // namespace keyboard
