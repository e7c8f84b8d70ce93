// The mouse services, through the mouse driver's interrupt 33h.
#include "tools.h"

namespace pc {

// Shared by every call here: i keeps its old values, so each call sets the registers its service
// reads, and o holds the last reply.
PC_STATE REGS i, o;

std::int16_t initmouse() {
    i.x.ax = 0;
    int86(0x33, &i, &o);
    // Zero means no mouse driver answered; an installed one gives 0xFFFF, returned as -1.
    return static_cast<std::int16_t>(o.x.ax);
}

void showmouseptr() {
    i.x.ax = 1;
    int86(0x33, &i, &o);
}

void restrictmouseptr(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    // Service 7 limits x and service 8 limits y, hence two calls.
    i.x.ax = 7;
    i.x.cx = static_cast<std::uint16_t>(x1);
    i.x.dx = static_cast<std::uint16_t>(x2);
    int86(0x33, &i, &o);
    i.x.ax = 8;
    i.x.cx = static_cast<std::uint16_t>(y1);
    i.x.dx = static_cast<std::uint16_t>(y2);
    int86(0x33, &i, &o);
}

std::int16_t getmousepos(std::int16_t* button, std::int16_t* x, std::int16_t* y) {
    i.x.ax = 3;
    int86(0x33, &i, &o);
    *button = static_cast<std::int16_t>(o.x.bx);
    *x = static_cast<std::int16_t>(o.x.cx);
    *y = static_cast<std::int16_t>(o.x.dx);
    return 0;
}

}  // namespace pc
