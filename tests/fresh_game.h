// Running the whole program more than once in one test process. A real run starts with the
// game's globals at their initial values and never resets them; they are per thread
// (PC_STATE), as each room's are, so each game here runs on a thread of its own, which starts
// with them as a fresh process would.
#pragma once

#include <future>
#include <string_view>
#include <type_traits>
#include <utility>

#include "game.h"
#include "machine.h"
#include "support.h"

namespace testing_support {

// Calls `run` on a new thread and gives back what it returns; what it throws is thrown here.
template <typename Run>
std::invoke_result_t<std::decay_t<Run>&> on_fresh_thread(Run&& run) {
    return std::async(std::launch::async, std::forward<Run>(run)).get();
}

// The game on `machine`, from its start.
inline pc::RunResult run_fresh_game(pc::Machine& machine) {
    return on_fresh_thread([&machine] { return machine.run(pc::main); });
}

// The game on a new machine whose keys come from `script`.
inline Outcome run_fresh_game(std::string_view script) {
    return on_fresh_thread([script] { return run_program(script, pc::main); });
}

}  // namespace testing_support
