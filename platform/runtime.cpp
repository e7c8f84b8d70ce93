// Speaker, timer and the few runtime calls the program uses.
#include "machine.h"
#include "pc.h"

namespace pc {

void sound(unsigned frequency) {
    // The timer divisor 1193181 / f does not fit 16 bits for 18 Hz and below.
    if (frequency <= 18) return;
    machine().set_speaker(frequency);
}

void nosound() { machine().set_speaker(0); }

void delay(unsigned milliseconds) { machine().pass_time(milliseconds); }

int toupper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

std::size_t strlen(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

void exit(int status) { throw Halt{Halt::Cause::exit, status & 0xFF}; }

}  // namespace pc
