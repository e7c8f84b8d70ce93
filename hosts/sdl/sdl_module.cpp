// The module's one export: the table of the SDL front ends it holds.
#include "sdl_module.h"

#include <stdexcept>

#include "sdl_speaker.h"
#include "sdl_window.h"
#include "window_request.h"

namespace {

std::unique_ptr<audio::Speaker> open_speaker(std::string& why_not) { return audio::SdlSpeaker::open(why_not); }

std::unique_ptr<window::WindowDevice> open_window(const window::WindowOptions& options, std::string& why_not) {
    // Ctrl+C in the window is the break key; a signal from outside ends the process as it
    // would any program, so SDL need not turn signals into events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    try {
        return std::make_unique<window::SdlWindow>(options.scale, options.smooth, options.strip);
    } catch (const std::runtime_error& error) {
        why_not = error.what();
        return nullptr;
    }
}

constexpr sdl::SdlModule kModule{
    .interface = sdl::kSdlModuleInterface,
    .size = sizeof(sdl::SdlModule),
    .open_speaker = &open_speaker,
    .open_window = &open_window,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const sdl::SdlModule* tapatan_sdl_module(std::uint32_t interface) {
    return interface == sdl::kSdlModuleInterface ? &kModule : nullptr;
}
