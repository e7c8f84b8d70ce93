// The program's side of the window: opens it through the SDL module, so the executable
// itself never loads SDL, and runs the machine on it, here in the executable.
#pragma once

#include <memory>
#include <string>

#include "host_layer.h"
#include "peripherals.h"
#include "speaker.h"
#include "window_request.h"

namespace window {

// Called by the app: runs `program` in a window, its tones on `speaker`, players seated
// between the window and the machine, the printer attached and a mouse (a window always has
// one). Returns the program's exit status, or kNoWindow with the reason in `why_not` where
// none opens (no SDL module, no display).
int run_in_window(void (*program)(), const WindowOptions& options, audio::Speaker& speaker,
                  const pc::PrinterPort::Sink& printer, const pc::Seating& seating, std::string& why_not);

class WindowDevice;

// The window opened ahead of the machine, for a caller that must know it opens before it
// does anything a person would see elsewhere (a room it opens, a link it prints). nullptr,
// with the reason in `why_not`, as run_in_window says.
std::unique_ptr<WindowDevice> open_window(const WindowOptions& options, std::string& why_not);

// Called by the app with a window open_window gave: runs `program` in it as run_in_window
// does. Returns the program's exit status.
int run_in_window(std::unique_ptr<WindowDevice> device, void (*program)(), audio::Speaker& speaker,
                  const pc::PrinterPort::Sink& printer, const pc::Seating& seating);

}  // namespace window
