/*
 * Plays tones by letting SDL's audio callback fill each buffer from the tone generator. open()
 * creates the speaker first, passes its address to the device as callback data, and starts
 * playback once the fields are set. The destructor closes the device before the generator goes
 * away, so no callback can reach a dead object.
 */
#include "sdl_speaker.h"

#include <SDL.h>

#include "quiet_stderr.h"

namespace audio {

namespace {

constexpr int kSampleRate = 48000;
// 480 samples: 10 ms a buffer, a whole number of milliseconds.
constexpr int kBufferSamples = 480;

}  // namespace

std::unique_ptr<SdlSpeaker> SdlSpeaker::open(std::string& why_not) {
    sdl::QuietStderr quiet;
    // Ctrl+C and SIGTERM belong to the terminal host.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why_not = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = &SdlSpeaker::callback;
    SDL_AudioSpec have{};
    // The generator must exist before the callback can run, so the device opens paused.
    auto speaker = std::unique_ptr<SdlSpeaker>(new SdlSpeaker(0, kSampleRate, ""));
    want.userdata = speaker.get();
    // With no changes allowed, SDL converts for the hardware itself, and the callback keeps
    // getting 16-bit mono at kSampleRate.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        why_not = SDL_GetError();
        // The speaker still holds device 0, so its destructor skips the shutdown and this call
        // alone balances the init.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    speaker->device_ = device;
    speaker->description_ = std::string("sound card (SDL audio, ") + SDL_GetCurrentAudioDriver() + ")";
    SDL_PauseAudioDevice(device, 0);
    return speaker;
}

SdlSpeaker::SdlSpeaker(unsigned device, int sample_rate, std::string description)
    : device_(device), generator_(sample_rate), description_(std::move(description)) {}

SdlSpeaker::~SdlSpeaker() {
    if (device_ != 0) {
        sdl::QuietStderr quiet;
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlSpeaker::callback(void* user, unsigned char* stream, int length) {
    auto* self = static_cast<SdlSpeaker*>(user);
    // SDL gives the length in bytes: 960 bytes are 480 samples.
    self->generator_.render(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length) / sizeof(std::int16_t));
}

}  // namespace audio
