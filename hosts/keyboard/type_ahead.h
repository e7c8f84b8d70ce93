// The keys an interactive front end (the terminal, the window, the page) takes in ahead of
// the program. A person types ahead a few dozen keys, a few hundred at the most; a flood (a
// paste, a stuck key, bytes piped in, a held key's repeat) must not grow memory without end.
// Past the limit keys are dropped, and the front end can say so once (the terminal rings
// its bell, as the PC beeped at a full keyboard buffer). The limit is the front ends': the
// machine's own buffer takes whatever a script, a replay or a player puts in it.
#pragma once

#include <cstddef>
#include <span>

#include "keyboard.h"

namespace keyboard {

class TypeAhead {
public:
    static constexpr std::size_t kLimit = 4096;

    // Puts `keys` into `buffer` while it holds fewer than kLimit. True when this drop is the
    // first since a delivery last went in whole: the moment to ring the bell.
    bool deliver(std::span<const pc::Key> keys, pc::KeyboardBuffer& buffer);
    // Keys dropped so far.
    std::size_t dropped() const { return dropped_; }

private:
    bool overflowing_ = false;
    std::size_t dropped_ = 0;
};

}  // namespace keyboard
