#include "script_host.h"

#include <fstream>
#include <iostream>
#include <iterator>

#include "transcript.h"

namespace script {

ScriptHost::ScriptHost(Script script, std::ostream& transcript, RunObserver* observer)
    : script_(std::move(script)), out_(transcript), observer_(observer) {}

void ScriptHost::snapshot(const pc::Machine& machine) {
    write_snapshot(out_, now_, machine);
    if (observer_) observer_->snapshot_taken(now_, machine);
}

std::optional<std::uint64_t> ScriptHost::next_due() const {
    const auto& wait = script_.entries[next_].wait_ms;
    if (!wait) return std::nullopt;
    return last_entry_at_ + *wait;
}

void ScriptHost::admit_next(pc::Machine& machine) {
    const Entry& entry = script_.entries[next_++];
    if (entry.snap) snapshot(machine);
    for (const pc::Key& key : entry.keys) machine.keyboard.push(key);
    if (entry.mouse) machine.mouse.report(entry.mouse->row, entry.mouse->column, entry.mouse->buttons);
    last_entry_at_ = now_;
}

void ScriptHost::admit_due(pc::Machine& machine, std::uint64_t until) {
    while (has_next()) {
        auto due = next_due();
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
    if (!has_next()) throw pc::Halt{pc::Halt::Cause::out_of_input, 3};
    // The program waits: a timed key comes when it is due, an untimed one at once.
    if (auto due = next_due(); due && *due > now_) now_ = *due;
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
    std::string text;
    if (std::string_view(script_path) == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(script_path, std::ios::binary);
        if (!in) {
            std::cerr << "tapatan: cannot read script " << script_path << "\n";
            return 2;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto parsed = parse(text);
    if (auto* error = std::get_if<ParseError>(&parsed)) {
        std::cerr << "tapatan: " << script_path << ":" << error->line << ": " << error->reason << ": '"
                  << error->token << "'\n";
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

    ScriptHost host(std::move(std::get<Script>(parsed)), out, observer);
    pc::Machine machine(pc::seat(seating, host));
    machine.mouse.available = true;
    if (printer) machine.printer.attach(printer);
    pc::RunResult result = machine.run(program);
    return host.finish(machine, result);
}

}  // namespace script
