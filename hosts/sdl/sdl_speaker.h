// The PC speaker on the computer's audio output, through SDL2 audio (audio subsystem only,
// so no display is needed).
#pragma once

#include <memory>
#include <string>

#include "speaker.h"
#include "tone_generator.h"

namespace audio {

class SdlSpeaker final : public Speaker {
public:
    // Opens the default audio device; nullptr, with the reason in `why_not`, where none
    // can be opened. Whatever the audio libraries print meanwhile is kept off the terminal.
    static std::unique_ptr<SdlSpeaker> open(std::string& why_not);
    ~SdlSpeaker() override;

    void set(unsigned hz) override { generator_.set_frequency(hz); }
    const char* describe() const override { return description_.c_str(); }

private:
    SdlSpeaker(unsigned device, int sample_rate, std::string description);
    static void callback(void* user, unsigned char* stream, int length);

    unsigned device_;
    ToneGenerator generator_;
    std::string description_;
};

}  // namespace audio
