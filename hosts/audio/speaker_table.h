// The places a front end's tones can go, as one table tried in order: the front end's
// chooser (the app) lists them, the front end only plays on what opened.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "speaker.h"

namespace audio {

struct SpeakerBackEnd {
    const char* name;  // what the tones play on, as --help says it ("the terminal bell")
    // Opens it; nullptr, with the reason in `why_not`, where it cannot be had here.
    std::function<std::unique_ptr<Speaker>(std::string& why_not)> open;
};

using SpeakerTable = std::vector<SpeakerBackEnd>;

// The first back end of `table` that opens, and which one it was (`chosen`, an entry of
// `table`, so valid while the table lives); the reasons of
// those before it that did not, in `why_not` ("the sound card: no audio device"). Silent
// where none opens.
std::unique_ptr<Speaker> open_first(const SpeakerTable& table, const SpeakerBackEnd*& chosen, std::string& why_not);

// No tones at all: the last entry of every table.
SpeakerBackEnd silence();

}  // namespace audio
