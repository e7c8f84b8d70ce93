// The program's side of the window: opens it through the SDL module, so the executable
// itself never loads SDL.
#pragma once

#include <string>

#include "host_layer.h"
#include "peripherals.h"
#include "speaker.h"
#include "window_request.h"

namespace window {

// The machine as a window runs it: players seated between the window and the machine, the
// printer attached, and a mouse, since a window always has one.
RunMachine machine_runner(void (*program)(), const pc::PrinterPort::Sink& printer, const pc::Seating& seating);

// Runs `program` in a window, its tones on `speaker`, and returns its exit status, or
// kNoWindow with the reason in `why_not` where none opens (no SDL module, no display).
int run_in_window(void (*program)(), const WindowOptions& options, audio::Speaker& speaker,
                  const pc::PrinterPort::Sink& printer, const pc::Seating& seating, std::string& why_not);

}  // namespace window
