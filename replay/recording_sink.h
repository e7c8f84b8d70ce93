// Where a recorder's entries go: a key script file (--record), or a room's journal on the
// server. The recorder keeps the program's clock; a sink only keeps what it is handed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script.h"

namespace replay {

class RecordingSink {
public:
    virtual ~RecordingSink() = default;
    // One entry that came at `at` on the program's clock, never before the one before it.
    virtual void write(script::Entry entry, std::uint64_t at) = 0;
    // The program took `count` of the keys written so far from the keyboard, oldest first.
    virtual void keys_read(std::size_t count) = 0;
    // The run stopped with keys still typed ahead that the program never read.
    virtual void take_back_unread() = 0;
};

}  // namespace replay
