// Running the whole program more than once in one test process. A real run starts with the
// game's globals at their initial values and never resets them, so a test that plays one
// game after another puts them back first, as a fresh process would have them.
#pragma once

#include "game.h"

namespace testing_support {

inline void run_fresh_game() {
    for (auto& row : pc::matrix)
        for (auto& cell : row) cell = 0;
    pc::success = 0;
    pc::success_symbol = 0;
    pc::cur_player_symb = 0;
    pc::highlight = 0;
    pc::main();
}

}  // namespace testing_support
