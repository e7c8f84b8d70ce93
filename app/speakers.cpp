#include "speakers.h"

#include <unistd.h>

#include "bell_speaker.h"
#include "sdl_module_loader.h"

namespace app {

audio::SpeakerTable speakers_for(FrontEnd front_end, bool mute) {
    if (mute) return {audio::silence()};
    switch (front_end) {
    case FrontEnd::terminal: return {sdl::sound_card(), terminal::bell(), audio::silence()};
    case FrontEnd::window: return {sdl::sound_card(), audio::silence()};
    case FrontEnd::text:
        // Lines may go to a file or a pipe, where a bell is a stray byte, not a sound.
        if (::isatty(STDOUT_FILENO)) return {sdl::sound_card(), terminal::bell(), audio::silence()};
        return {sdl::sound_card(), audio::silence()};
    }
    return {audio::silence()};
}

std::string describe_sound() {
    const audio::SpeakerTable table = speakers_for(FrontEnd::terminal, false);  // `chosen` points into it
    const audio::SpeakerBackEnd* chosen = nullptr;
    std::string why_not;
    auto speaker = audio::open_first(table, chosen, why_not);
    if (*speaker->describe()) return std::string("tones play on the ") + speaker->describe();
    // The sound card's reason, without the name the table gives it.
    const std::string card = std::string(sdl::sound_card().name) + ": ";
    if (why_not.starts_with(card)) why_not.erase(0, card.size());
    if (auto end = why_not.find("; "); end != std::string::npos) why_not.erase(end);
    const std::string used = chosen ? chosen->name : "nothing";
    return "tones " + std::string(used == "the terminal bell" ? "ring the terminal bell" : "play on " + used) +
           ": no audio device could be opened (" + why_not + ")";
}

std::unique_ptr<audio::Speaker> open_speaker(FrontEnd front_end, bool mute) {
    const audio::SpeakerBackEnd* chosen = nullptr;
    std::string why_not;
    return audio::open_first(speakers_for(front_end, mute), chosen, why_not);
}

}  // namespace app
