// Reading the keys that steer the game, by BIOS scan code.
#include "tools.h"

namespace pc {

std::int16_t getkey() {
    while (!kbhit()) {
    }
    REGS regs{};
    regs.h.ah = 0x00;
    int86(0x16, &regs, &regs);
    return regs.h.ah;
}

}  // namespace pc
