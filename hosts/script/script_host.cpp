#include "script_host.h"

#include <fstream>
#include <iostream>

#include "transcript.h"

namespace script {

ScriptHost::ScriptHost(Script script, std::ostream& transcript, RunObserver* observer)
    : schedule_(std::move(script)), out_(transcript), observer_(observer) {}

void ScriptHost::snapshot(const pc::Machine& machine) {
    write_snapshot(out_, now_, machine);
    if (observer_) observer_->snapshot_taken(now_, machine);
}

void ScriptHost::admit_next(pc::Machine& machine) {
    const Entry& entry = schedule_.take(now_);
    if (entry.snap) snapshot(machine);
    enter(entry, machine);
}

void ScriptHost::admit_due(pc::Machine& machine, std::uint64_t until) {
    while (!schedule_.done()) {
        auto due = schedule_.next_due();
        if (!due || *due > until) return;
        if (*due > now_) now_ = *due;
        admit_next(machine);
    }
}

void ScriptHost::look_for_keys(pc::Machine& machine) {
    paused(machine);
    admit_due(machine, now_);
}

void ScriptHost::wait_for_key(pc::Machine& machine) {
    paused(machine);
    admit_due(machine, now_);
    if (!machine.keyboard.empty()) return;
    if (schedule_.done()) throw pc::Halt{pc::Halt::Cause::out_of_input, 3};
    // The program waits: a timed key comes when it is due, an untimed one at once.
    if (auto due = schedule_.next_due(); due && *due > now_) now_ = *due;
    admit_next(machine);
    admit_due(machine, now_);
}

void ScriptHost::pass_time(pc::Machine& machine, unsigned ms) {
    paused(machine);
    std::uint64_t until = now_ + ms;
    admit_due(machine, until);
    now_ = until;
}

void ScriptHost::speaker(pc::Machine& machine, unsigned hz) {
    paused(machine);
    write_tone(out_, now_, hz);
}

void ScriptHost::annotate(std::string_view line) { out_ << line << '\n'; }

int ScriptHost::finish(const pc::Machine& machine, const pc::RunResult& result) {
    snapshot(machine);
    write_end(out_, now_, result);
    out_.flush();
    if (observer_) observer_->run_ended(now_, machine);
    return result.cause == pc::Halt::Cause::out_of_input ? 3 : result.status;
}

int run_script(const char* script_path, const char* out_path, void (*program)(), const pc::PrinterPort::Sink& printer,
               const pc::Seating& seating, RunObserver* observer) {
    auto loaded = load(script_path);
    if (auto* error = std::get_if<std::string>(&loaded)) {
        std::cerr << "tapatan: " << *error << "\n";
        return 2;
    }

    std::ofstream file;
    if (out_path && *out_path) {
        file.open(out_path, std::ios::binary | std::ios::trunc);
        if (!file) {
            std::cerr << "tapatan: cannot write transcript " << out_path << "\n";
            return 2;
        }
    }
    std::ostream& out = file.is_open() ? static_cast<std::ostream&>(file) : std::cout;

    ScriptHost host(std::move(std::get<Script>(loaded)), out, observer);
    pc::Machine machine(pc::seat(seating, host));
    machine.mouse.available = true;
    if (printer) machine.printer.attach(printer);
    pc::RunResult result = machine.run(program);
    return host.finish(machine, result);
}

}  // namespace script
