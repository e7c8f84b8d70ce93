#include "run_window.h"

#include <optional>
#include <stdexcept>

#include "window_host.h"
#include "window_screen.h"

namespace window {

int run_window(const WindowRequest& request) {
    // Ctrl+C in the window is the break key; a signal from outside ends the process as it
    // would any program, so SDL need not turn signals into events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::optional<WindowScreen> screen;
    try {
        screen.emplace(request.options.scale, request.options.smooth);
    } catch (const std::runtime_error& error) {
        if (request.why_not) *request.why_not = error.what();
        return kNoWindow;
    }
    audio::SilentSpeaker silent;
    audio::Speaker& speaker = request.speaker ? *request.speaker : silent;
    WindowHost host(*screen, speaker);
    pc::RunResult result = request.run(host);
    speaker.set(0);
    return result.status;
}

}  // namespace window
