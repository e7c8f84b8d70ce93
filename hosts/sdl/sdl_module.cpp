// The module's one export: the table of the SDL front ends it holds.
#include "sdl_module.h"

#include "run_window.h"
#include "sdl_speaker.h"

namespace {

std::unique_ptr<audio::Speaker> open_speaker(std::string& why_not) { return audio::SdlSpeaker::open(why_not); }

int run_in_window(const window::WindowRequest& request) { return window::run_window(request); }

constexpr sdl::SdlModule kModule{
    .interface = sdl::kSdlModuleInterface,
    .size = sizeof(sdl::SdlModule),
    .open_speaker = &open_speaker,
    .run_in_window = &run_in_window,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const sdl::SdlModule* tapatan_sdl_module(std::uint32_t interface) {
    return interface == sdl::kSdlModuleInterface ? &kModule : nullptr;
}
