#include "bell_speaker.h"

#include <unistd.h>

#include "fd_output.h"

namespace terminal {

namespace {

class BellSpeaker final : public audio::Speaker {
public:
    void set(unsigned hz) override {
        // BEL moves no cursor and changes no colour, so it may go out between any two
        // frames; a bell that cannot be written is a beep lost, nothing more.
        if (hz != 0 && !sounding_) (void)output::write_all(STDOUT_FILENO, "\a");
        sounding_ = hz != 0;
    }

private:
    bool sounding_ = false;
};

}  // namespace

audio::SpeakerBackEnd bell() {
    // Every terminal has one; the terminal front end only runs on a terminal.
    return {"the terminal bell",
            [](std::string&) -> std::unique_ptr<audio::Speaker> { return std::make_unique<BellSpeaker>(); }};
}

}  // namespace terminal
