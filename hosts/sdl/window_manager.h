// Whether a window manager looks after the window: on bare X (an X server with no manager,
// as in a kiosk or a test display) nobody acts on a request for full screen, so the window
// must size itself.
#pragma once

#include <SDL.h>

namespace window {

// Called once by the window screen after its window opens. True on every system but X11,
// and on X11 where a manager announces itself on the root window; false on bare X.
bool has_window_manager(SDL_Window* window);

}  // namespace window
