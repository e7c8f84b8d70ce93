#include "run_window.h"

#include <memory>
#include <optional>
#include <stdexcept>

#include "window_host.h"
#include "window_screen.h"

namespace window {

int run_window(const WindowRequest& request, SpeakerOpener open_speaker) {
    // Ctrl+C in the window is the break key; a signal from outside ends the process as it
    // would any program, so SDL need not turn signals into events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::optional<WindowScreen> screen;
    try {
        screen.emplace(request.options.scale, request.options.strip);
    } catch (const std::runtime_error& error) {
        if (request.why_not) *request.why_not = error.what();
        return kNoWindow;
    }
    std::unique_ptr<audio::Speaker> speaker;
    std::string no_audio;
    if (!request.options.mute) speaker = open_speaker(no_audio);
    // Without a sound card the window stays silent: it has no bell to ring.
    if (!speaker) speaker = std::make_unique<audio::SilentSpeaker>();
    WindowHost host(*screen, *speaker);
    pc::RunResult result = request.run(host);
    speaker->set(0);
    return result.status;
}

}  // namespace window
