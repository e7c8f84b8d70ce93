// SDL's physical keys (scancodes) as the PC keyboard's keys, and SDL's modifier state as
// the PC's. The rest of what a press means lives in the host-neutral pc_keyboard.
#pragma once

#include <SDL_keyboard.h>

#include "pc_keyboard.h"

namespace window {

// The PC key at the place of SDL's `scancode`; PhysicalKey::none for keys the PC lacks.
keyboard::PhysicalKey physical_key(SDL_Scancode scancode);

// The PC's shift and lock state from SDL's modifier bits.
keyboard::KeyState key_state(Uint16 modifiers);

}  // namespace window
