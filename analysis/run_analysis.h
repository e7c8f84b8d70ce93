// --analyse: a key script (or a recording) run headless exactly as --script runs it, the
// same keys on the same virtual clock, with a watcher at the keyboard that reads each move
// off the screens; then the moves valued and written out.
#pragma once

#include <optional>
#include <string>

#include "analysis.h"
#include "host_layer.h"
#include "script.h"

namespace analysis {

struct AnalysisRequest {
    const char* script_path = nullptr;     // "-": standard input
    std::optional<std::string> chart_path;  // --chart FILE: the SVG chart as well
};

// Runs `program` on a fresh machine with the keys of `script`, as the script runner does,
// and values the moves its screens show. `seating` puts players (the computer) between the
// runner and the machine.
Analysis analyse_script(script::Script script, void (*program)(), const pc::Seating& seating = {});

// Called by the executable's main. Runs `program` with `seating` (the computer, when asked
// for) between the runner and the machine, prints the table to standard output and writes
// the chart. Returns 0; 2 for a script that cannot be read or a chart file that cannot be
// opened (nothing is run then); 1 when the table or the chart could not be written.
int run_analysis(const AnalysisRequest& request, void (*program)(), const pc::Seating& seating);

}  // namespace analysis
