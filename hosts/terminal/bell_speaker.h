// The terminal bell as a speaker: the nearest a terminal gets to a beep.
#pragma once

#include "speaker_table.h"

namespace terminal {

// The bell of the terminal on standard output, for the app's table of speakers: each tone
// that starts rings it once.
audio::SpeakerBackEnd bell();

}  // namespace terminal
