// Where a host sends the PC speaker's tones.
#pragma once

namespace audio {

class Speaker {
public:
    virtual ~Speaker() = default;
    // The tone starts or changes to `hz`; 0 stops it.
    virtual void set(unsigned hz) = 0;
    // What the tones play on, for --help. Only a sound card has anything to say; it comes
    // out of the module that opens it as a Speaker, so the question is asked here.
    virtual const char* describe() const { return ""; }
};

// No tones at all (--mute).
class SilentSpeaker final : public Speaker {
public:
    void set(unsigned) override {}
};

}  // namespace audio
