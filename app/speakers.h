// Where the tones go, chosen with the front end: one table per front end, tried in order.
#pragma once

#include <memory>
#include <string>

#include "speaker_table.h"

namespace app {

enum class FrontEnd { terminal, window, text };

// Called by main before the front end starts (the sound card opens before the terminal is
// taken over). The terminal falls back on its bell; a window has none and stays silent;
// lines of text ring the bell only where they go to a terminal; --mute is silence alone.
audio::SpeakerTable speakers_for(FrontEnd front_end, bool mute);

// The first speaker of the front end's table that opens: called by the entry points before
// their front end starts.
std::unique_ptr<audio::Speaker> open_speaker(FrontEnd front_end, bool mute);

// Which speaker the terminal would use on this machine, and why: for --help. Opens and
// closes them to find out.
std::string describe_sound();

}  // namespace app
