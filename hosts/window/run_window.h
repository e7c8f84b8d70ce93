// The window front end's entry point, the SDL module's window slot.
#pragma once

#include "window_request.h"

namespace window {

// Opens the window and runs the machine through `request.run`, its tones on
// `request.speaker`, until the program ends or the window is closed; the window closes with
// it. Returns the exit status, or kNoWindow with the reason in *request.why_not where no
// window opens.
int run_window(const WindowRequest& request);

}  // namespace window
