#include "sdl_module_loader.h"

#include "module_loader.h"

namespace sdl {

std::optional<SdlModule> open_module(const std::filesystem::path& path, std::string& why_not) {
    return modules::open_module<SdlModule>(path, TAPATAN_SDL_MODULE_ENTRY, kSdlModuleInterface, why_not);
}

const SdlModule* load_module(std::string& why_not) {
    // Kept for the life of the process: SDL's threads and handlers outlive any one front end.
    static const modules::Module<SdlModule> module("the SDL module", kSdlModuleFile, TAPATAN_SDL_MODULE_ENTRY,
                                                   kSdlModuleInterface);
    return module.get(why_not);
}

std::unique_ptr<audio::Speaker> open_speaker(std::string& why_not) {
    const SdlModule* module = load_module(why_not);
    if (!module) return nullptr;
    if (!module->open_speaker) {
        why_not = "the SDL module has no sound";
        return nullptr;
    }
    return module->open_speaker(why_not);
}

audio::SpeakerBackEnd sound_card() { return {"the sound card", &open_speaker}; }

}  // namespace sdl
