// The register set of the software-interrupt call: a word view and a byte view over the
// same storage, low byte first, as on the 8086.
#pragma once

#include <bit>
#include <cstdint>

namespace pc {

static_assert(std::endian::native == std::endian::little,
              "the byte view of REGS relies on a little-endian host");

struct WORDREGS {
    std::uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};

struct BYTEREGS {
    std::uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};

union REGS {
    WORDREGS x;
    BYTEREGS h;
};

// Loads the registers from `in`, raises interrupt `intno` and stores the registers, carry
// flag and flags into `out` (which may be `in`). Returns AX after the call.
// Serves 10h (video), 16h (keyboard), 17h (printer), 33h (mouse) and 5 (print screen).
int int86(int intno, const REGS* in, REGS* out);

}  // namespace pc
