// The window front end's entry point, the SDL module's window slot.
#pragma once

#include <memory>
#include <string>

#include "speaker.h"
#include "window_request.h"

namespace window {

// Opens the sound card: nullptr, with the reason, where none opens.
using SpeakerOpener = std::unique_ptr<audio::Speaker> (*)(std::string& why_not);

// Opens the window and the sound (unless muted), and runs the machine through
// `request.run` until the program ends or the window is closed; the window closes with it.
// Returns the exit status, or kNoWindow with the reason in *request.why_not where no
// window opens.
int run_window(const WindowRequest& request, SpeakerOpener open_speaker);

}  // namespace window
