// Sits at the keyboard and writes down everything the program receives, as a key script
// of the script runner's language: each key, and each change of the mouse, preceded by
// `wait:MS`, the time since the one before on the program's own clock.
//
// The program's clock is the one the script runner keeps: delays count what they asked
// for, a wait for a key lasts until the key came (on the front end's program_ms, so a
// suspend or a terminal held while too small adds nothing). Input that arrives during a
// delay is written at the delay's end, the first moment the program can see it; so a
// replay gives every key at the point in the program where it was seen, and the program
// goes the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "host_layer.h"
#include "machine.h"
#include "recording_sink.h"

namespace replay {

class Recorder final : public pc::HostLayer {
public:
    // Must sit outermost, next to the machine, so every key any front end or other layer
    // puts in reaches it. Writes to `file`, which outlives it.
    Recorder(pc::Host& inner, RecordingSink& file);

    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;

    // How the front end stopped the run, if it did (Ctrl+C, a signal): the program never
    // saw what came after.
    const std::optional<pc::Halt>& stopped_by() const { return stopped_by_; }

private:
    enum class Call { look, wait, delay };
    // Runs the front end's call, then writes what it put in.
    void record(pc::Machine& machine, Call call, unsigned ms, const std::function<void()>& forward);

    RecordingSink& file_;
    std::uint64_t clock_ = 0;         // the program's clock, as a replay will keep it
    bool looked_in_vain_ = false;     // the last call was a look that found nothing, at clock_
    std::size_t keys_after_last_call_ = 0;
    std::optional<pc::Halt> stopped_by_;
};

}  // namespace replay
