// What every front end does once its host is up: a machine served by the host through the
// players seated at its keyboard, the program run on it, and the machine as the program left
// it handed back for the last picture. And the one way a front end that cannot start says so.
#pragma once

#include <functional>

#include "host_layer.h"
#include "machine.h"
#include "peripherals.h"

namespace host {

// The machine a front end asks for.
struct MachineSetup {
    pc::Seating seating;            // players at the keyboard, between the front end and the machine
    pc::PrinterPort::Sink printer;  // where the printer's bytes go; none: no printer attached
    bool mouse = false;             // the front end has a pointer to drive the mouse driver with
};

// Called once the program has ended, with the machine as it left it: the front end silences
// its speaker and shows the last picture.
using RunEnded = std::function<void(pc::Machine& machine, const pc::RunResult& result)>;

// Called by each front end with its host: runs `program` on a new machine set up as `setup`
// says, then `ended`. Returns how the program ended.
pc::RunResult run_machine(pc::Host& front_end, void (*program)(), const MachineSetup& setup, const RunEnded& ended = {});

// Called by the app's entry points of the front ends: runs `front_end` (which sets one up
// and runs the machine on it) and gives back its status; where setting it up fails
// (std::runtime_error), says why on standard error and gives 2.
int reporting_failure(const std::function<int()>& front_end);

}  // namespace host
