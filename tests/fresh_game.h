// Running the whole program more than once in one test process. A real run starts with the
// game's globals at their initial values and never resets them; they are per thread
// (PC_STATE), as each room's are, so each game here runs on a thread of its own, which starts
// with them as a fresh process would.
#pragma once

#include <future>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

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

inline pc::VideoBuffer page_of(const Snapshot& snap) {
    pc::VideoBuffer page;
    for (int i = 0; i < pc::kVideoBytes; ++i) page.write(i, snap.video[static_cast<std::size_t>(i)]);
    return page;
}

// The screens the game waits on for `keys` (script tokens between spaces): one before each
// key, and the last.
inline std::vector<pc::VideoBuffer> screens_of(const std::string& keys) {
    std::string script;
    std::size_t start = 0;
    while (start < keys.size()) {
        std::size_t end = keys.find(' ', start);
        if (end == std::string::npos) end = keys.size();
        script += "snap " + keys.substr(start, end - start) + "\n";
        start = end + 1;
    }
    auto outcome = run_fresh_game(script);
    std::vector<pc::VideoBuffer> screens;
    for (const auto& snap : parse_transcript(outcome.transcript).snaps) screens.push_back(page_of(snap));
    return screens;
}

}  // namespace testing_support
