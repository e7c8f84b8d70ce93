#include "run_analysis.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "analysis.h"
#include "chart.h"
#include "fd_output.h"
#include "fifo_reader.h"
#include "machine.h"
#include "move_log.h"
#include "quoted.h"
#include "report.h"
#include "script.h"
#include "script_host.h"
#include "solver.h"

namespace analysis {

namespace {

// Sits over every other player, so it sees each screen the program hands over, whoever
// typed the keys that made it, and each key as it goes into the keyboard buffer.
class Watcher final : public pc::HostLayer {
public:
    explicit Watcher(pc::Host& inner) : HostLayer(inner) {}

    void look_for_keys(pc::Machine& machine) override {
        look(machine);
        inner().look_for_keys(machine);
        note_typed(machine);
    }
    void wait_for_key(pc::Machine& machine) override {
        look(machine);
        inner().wait_for_key(machine);
        note_typed(machine);
    }
    void pass_time(pc::Machine& machine, unsigned ms) override {
        look(machine);
        inner().pass_time(machine, ms);
        note_typed(machine);
    }
    void speaker(pc::Machine& machine, unsigned hz) override {
        look(machine);
        inner().speaker(machine, hz);
        note_typed(machine);
    }

    MoveLog log;

private:
    // The keys in the buffer, oldest first; the buffer is left as it was.
    static std::vector<pc::Key> buffered(pc::KeyboardBuffer& keyboard) {
        std::vector<pc::Key> keys;
        for (std::size_t i = keyboard.size(); i > 0; --i) keys.push_back(keyboard.take());
        for (pc::Key key : keys) keyboard.push(key);
        return keys;
    }

    void look(pc::Machine& machine) {
        unread_ = buffered(machine.keyboard);
        log.look(machine.video, unread_);
    }

    // What the layers beneath put in the buffer behind what was there. (A layer that held
    // keys back and gave them again, as the computer's seat does with a person's, only
    // appends too.)
    void note_typed(pc::Machine& machine) {
        std::vector<pc::Key> now = buffered(machine.keyboard);
        if (now.size() >= unread_.size() && std::equal(unread_.begin(), unread_.end(), now.begin()))
            for (std::size_t i = unread_.size(); i < now.size(); ++i) log.typed(now[i]);
        unread_ = std::move(now);
    }

    std::vector<pc::Key> unread_;  // the buffer as it stood before the layers beneath were called
};

Ending ending_of(const pc::RunResult& result, const MoveLog& log) {
    if (log.winner()) return Ending::won;
    switch (result.cause) {
    case pc::Halt::Cause::break_key: return Ending::broken_off;
    case pc::Halt::Cause::out_of_input: return Ending::out_of_keys;
    case pc::Halt::Cause::exit: return result.status == 0 && log.exit_question_last() ? Ending::quit : Ending::other;
    case pc::Halt::Cause::signal: return Ending::other;
    }
    return Ending::other;
}

}  // namespace

Analysis analyse_script(script::Script script, void (*program)(), const pc::Seating& seating) {
    // The transcript the runner would write is not wanted: only the screens are.
    std::ostringstream discarded;
    discarded.setstate(std::ios::badbit);
    script::ScriptHost host(std::move(script), discarded);
    Watcher watcher(pc::seat(seating, host));
    pc::Machine machine(watcher);
    machine.mouse.available = true;
    pc::RunResult result = machine.run(program);
    return analyse(watcher.log, ending_of(result, watcher.log), players::solved_game());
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
