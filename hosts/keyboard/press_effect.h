// What a key press does to the machine, done the same way by every front end that sees
// physical keys (the window, the page).
#pragma once

#include <cstdint>
#include <optional>

#include "machine.h"
#include "pc_keyboard.h"
#include "type_ahead.h"
#include "typematic.h"

namespace keyboard {

// Called by a front end for each press of `key`, with `effect` what the PC makes of it: a
// key goes into the buffer (through the front end's bound on keys typed ahead) and starts
// the keyboard's repeat, Print Screen prints the page, the break key ends the run (throws
// pc::Halt, status 130). Returns the key that was typed.
std::optional<pc::Key> carry_out(const Effect& effect, PhysicalKey key, pc::Machine& machine, TypeAhead& type_ahead,
                                 Typematic& typematic, std::uint64_t now_ms);

}  // namespace keyboard
