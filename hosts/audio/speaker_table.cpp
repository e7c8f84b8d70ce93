/*
 * Tries the back ends in table order, gathering the reasons of those that fail, and ends with a
 * silent speaker so the caller gets one to play on in either case.
 */
#include "speaker_table.h"

namespace audio {

std::unique_ptr<Speaker> open_first(const SpeakerTable& table, const SpeakerBackEnd*& chosen, std::string& why_not) {
    why_not.clear();
    for (const SpeakerBackEnd& back_end : table) {
        std::string reason;
        if (auto speaker = back_end.open(reason)) {
            chosen = &back_end;
            return speaker;
        }
        if (!why_not.empty()) why_not += "; ";
        why_not += std::string(back_end.name) + ": " + reason;
    }
    // Null marks this fallback; a silence() entry that opens is reported as chosen.
    chosen = nullptr;
    return std::make_unique<SilentSpeaker>();
}

SpeakerBackEnd silence() {
    return {"nothing (silent)", [](std::string&) -> std::unique_ptr<Speaker> { return std::make_unique<SilentSpeaker>(); }};
}

}  // namespace audio
