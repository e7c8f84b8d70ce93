// The keys that came into the keyboard buffer during one call of the front end: the buffer
// only grows at its end while the program is not running, so they are the newest ones.
#pragma once

#include <cstddef>
#include <vector>

#include "keyboard.h"

namespace replay {

// Takes out and returns every key after the oldest `keep`, which stay as they were.
inline std::vector<pc::Key> take_newest(pc::KeyboardBuffer& keyboard, std::size_t keep) {
    std::vector<pc::Key> newest;
    std::size_t total = keyboard.size();
    for (std::size_t n = 0; n < total; ++n) {
        pc::Key key = keyboard.take();
        if (n < keep)
            keyboard.push(key);  // round to the back again, in order
        else
            newest.push_back(key);
    }
    return newest;
}

}  // namespace replay
