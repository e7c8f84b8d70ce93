// What a pixel front end shows of the machine: its page, cursor and mouse pointer in the
// renderer's terms.
#pragma once

#include "machine.h"
#include "renderer.h"

namespace host {

// Refers to `machine`'s page, so it is valid while the machine is and shows the page as it
// is when rendered. The mouse pointer shows once the program reset the driver and showed it.
render::TextScreen screen_of(const pc::Machine& machine);

// The renderer's name for a machine's cursor shape; also for a screen a room sent.
render::CursorShape cursor_shape_of(pc::Cursor::Shape shape);

}  // namespace host
