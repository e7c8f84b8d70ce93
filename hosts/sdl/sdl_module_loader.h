// Finding and opening the SDL module (see sdl_module.h) from the program's side.
#pragma once

#include <memory>
#include <string>

#include "sdl_module.h"
#include "speaker.h"

namespace sdl {

// The module's table, every slot it lacks read as null. The module is looked for beside the
// running executable (a build tree), then in the folder it is installed to. It is opened on
// the first call and kept open for the life of the process, since SDL's threads and handlers
// outlive any one front end; later calls give the same answer. nullptr, with the reason in
// `why_not` (not installed, SDL itself missing, another interface), where it cannot be used.
const SdlModule* load_module(std::string& why_not);

// The speaker on the sound card through the module: nullptr, with the reason, where the
// module or an audio device is not to be had.
std::unique_ptr<audio::Speaker> open_speaker(std::string& why_not);

}  // namespace sdl
