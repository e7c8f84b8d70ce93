// Where a host sends the PC speaker's tones.
#pragma once

namespace audio {

class Speaker {
public:
    virtual ~Speaker() = default;
    // The tone starts or changes to `hz`; 0 stops it.
    virtual void set(unsigned hz) = 0;
};

// No tones at all (--mute).
class SilentSpeaker final : public Speaker {
public:
    void set(unsigned) override {}
};

}  // namespace audio
