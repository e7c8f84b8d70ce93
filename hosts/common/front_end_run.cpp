#include "front_end_run.h"

#include <iostream>
#include <stdexcept>
#include <string>

namespace host {

pc::RunResult run_machine(pc::Host& front_end, void (*program)(), const MachineSetup& setup, const RunEnded& ended) {
    pc::Machine machine(pc::seat(setup.seating, front_end));
    machine.mouse.available = setup.mouse;
    if (setup.printer) machine.printer.attach(setup.printer);
    pc::RunResult result = machine.run(program);
    if (ended) ended(machine, result);
    return result;
}

int reporting_failure(const std::function<int()>& front_end) {
    try {
        return front_end();
    } catch (const std::runtime_error& error) {
        // One write: standard error is unbuffered, and a terminal's answer to a question the
        // front end asked before it failed may be echoed between two writes of one line.
        std::cerr << (std::string("tapatan: ") + error.what() + "\n");
        return 2;
    }
}

}  // namespace host
