// What watches a headless run beside its transcript (the picture files do), so that the
// script runner and the picture writers need not know each other.
#pragma once

#include <cstdint>

#include "machine.h"

namespace host {

// The runner tells it each moment the program hands over control, when the page is as the
// program left it, and each snapshot it writes.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The program called the host at virtual time `t` (a key poll or read, a delay, a tone).
    virtual void program_paused(std::uint64_t t, const pc::Machine& machine) = 0;
    // A transcript snapshot was written at `t`; the final one is the run's last.
    virtual void snapshot_taken(std::uint64_t t, const pc::Machine& machine) = 0;
    // The run ended at `t`, after its final snapshot.
    virtual void run_ended(std::uint64_t t, const pc::Machine& machine) = 0;
};

}  // namespace host
