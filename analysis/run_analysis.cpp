#include "run_analysis.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "analysis.h"
#include "chart.h"
#include "fd_output.h"
#include "fifo_reader.h"
#include "machine.h"
#include "move_watcher.h"
#include "quoted.h"
#include "report.h"
#include "script.h"
#include "script_host.h"
#include "solver.h"

namespace analysis {

Analysis analyse_script(script::Script script, void (*program)(), const pc::Seating& seating) {
    // The transcript the runner would write is not wanted: only the screens are.
    std::ostringstream discarded;
    discarded.setstate(std::ios::badbit);
    script::ScriptHost host(std::move(script), discarded);
    MoveWatcher watcher(pc::seat(seating, host));
    pc::Machine machine(watcher);
    machine.mouse.available = true;
    pc::RunResult result = machine.run(program);
    return analyse(watcher.log(), ending_of(result, watcher.log()), players::solved_game());
}

int run_analysis(const AnalysisRequest& request, void (*program)(), const pc::Seating& seating) {
    auto loaded = script::load(request.script_path);
    if (auto* error = std::get_if<std::string>(&loaded)) {
        std::cerr << "tapatan: " << *error << "\n";
        return 2;
    }
    // Opened first, so a chart that cannot be written stops the run before it starts.
    std::ofstream chart;
    if (request.chart_path) {
        const std::string name = text::file_name(*request.chart_path);
        // Its open would wait for ever on a FIFO that nobody reads.
        output::FifoReaderCheck reader(*request.chart_path);
        if (reader.nobody_reads()) {
            std::cerr << "tapatan: cannot write the chart " << name << ": " << output::kFifoWithoutReader << "\n";
            return 2;
        }
        chart.open(*request.chart_path, std::ios::out | std::ios::trunc);
        if (!chart) {
            std::cerr << "tapatan: cannot write the chart " << name << ": " << std::strerror(errno) << "\n";
            return 2;
        }
    }

    Analysis analysis = analyse_script(std::move(std::get<script::Script>(loaded)), program, seating);
    if (int error = output::write_all(STDOUT_FILENO, report(analysis))) {
        std::cerr << "tapatan: cannot write to standard output: " << std::strerror(error) << "\n";
        return 1;
    }
    if (request.chart_path) {
        chart << chart_svg(analysis);
        chart.close();
        if (!chart) {
            std::cerr << "tapatan: cannot write the chart " << text::file_name(*request.chart_path) << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace analysis
