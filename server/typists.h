// Who typed each key that went into a room's PC, for its journal: the seats say as they
// type, in order; a key no seat typed is the computer's.
#pragma once

#include <vector>

#include "keyboard.h"

namespace server {

// Who typed each key: the seats say as they type; what no seat typed is the computer's.
class Typists {
public:
    explicit Typists(int computer_seat) : computer_seat_(computer_seat) {}
    void typed(int seat, pc::Key key) { typed_.push_back({seat, key}); }
    int typist_of(pc::Key key);

private:
    struct Typed {
        int seat;
        pc::Key key;
    };
    std::vector<Typed> typed_;  // a key or two: no deque's block for each room
    int computer_seat_;
};

}  // namespace server
