// Finding and opening the SDL module (see sdl_module.h) from the program's side.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "sdl_module.h"
#include "speaker.h"
#include "speaker_table.h"

namespace sdl {

// The module's table, every slot it lacks read as null, found and opened as every module is
// (module_loader.h) on the first call and kept open for the life of the process; later calls
// give the same answer. nullptr, with the reason in `why_not` (not installed, SDL itself
// missing, another interface), where it cannot be used.
const SdlModule* load_module(std::string& why_not);

// Opens the module at `path` and takes its table, every slot it lacks read as null; nullopt,
// with the reason, where it is no module of this interface. The module stays open for the
// life of the process. load_module uses it; tests call it with modules of their own.
std::optional<SdlModule> open_module(const std::filesystem::path& path, std::string& why_not);

// The speaker on the sound card through the module: nullptr, with the reason, where the
// module or an audio device is not to be had.
std::unique_ptr<audio::Speaker> open_speaker(std::string& why_not);

// The sound card through the module, for the app's table of speakers.
audio::SpeakerBackEnd sound_card();

}  // namespace sdl
