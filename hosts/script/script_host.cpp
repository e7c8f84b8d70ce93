#include "script_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "fd_output.h"
#include "fifo_reader.h"
#include "front_end_run.h"
#include "quoted.h"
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
    // Snapshots come before the entry goes in, so they show the page before the program can react
    // to it.
    for (std::uint32_t n = 0; n < entry.snaps; ++n) snapshot(machine);
    enter(entry, machine);
}

void ScriptHost::admit_due(pc::Machine& machine, std::uint64_t until) {
    while (!schedule_.done()) {
        auto due = schedule_.next_due();
        // An untimed entry ends the loop even if timed ones follow it; only wait_for_key lets it
        // in.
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
    // Nothing is left that could end the wait, so the run halts here, and finish() turns this
    // cause into status 3.
    if (schedule_.done()) throw pc::Halt{pc::Halt::Cause::out_of_input, 3};
    // The program waits: a timed key comes when it is due, an untimed one at once.
    if (auto due = schedule_.next_due(); due && *due > now_) now_ = *due;
    admit_next(machine);
    admit_due(machine, now_);
}

void ScriptHost::pass_time(pc::Machine& machine, unsigned ms) {
    paused(machine);
    // Fixed before admit_due moves now_: from 100 with ms 50, an entry due at 120 sets the clock
    // to 120, and the delay still ends at 150.
    std::uint64_t until = now_ + ms;
    admit_due(machine, until);
    now_ = until;
}

void ScriptHost::speaker(pc::Machine& machine, unsigned hz) {
    paused(machine);
    write_tone(out_, now_, hz);
}

void ScriptHost::annotate(std::string_view line) { out_ << line << '\n'; }

void ScriptHost::set_strip_line(std::string_view source, std::string_view text) {
    if (!strip_.set(source, text)) return;
    out_ << "strip t=" << now_;
    if (!strip_.empty()) out_ << ' ' << strip_.text();
    out_ << '\n';
}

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
    return run_script(std::move(std::get<Script>(loaded)), out_path, program, printer, seating, observer);
}

int run_script(Script script, const char* out_path, void (*program)(), const pc::PrinterPort::Sink& printer,
               const pc::Seating& seating, RunObserver* observer) {
    bool to_file = out_path && *out_path;
    int fd = STDOUT_FILENO;
    if (to_file) {
        output::FifoReaderCheck fifo(out_path);
        if (fifo.nobody_reads()) {
            std::cerr << "tapatan: cannot write transcript " << text::file_name(out_path) << ": "
                      << output::kFifoWithoutReader << "\n";
            return 2;
        }
        fd = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        std::cerr << "tapatan: cannot write transcript " << text::file_name(out_path) << ": " << std::strerror(errno) << "\n";
        return 2;
    }
    const std::string out_name = to_file ? text::file_name(out_path) : "to standard output";
    int status = 0;
    int write_error = 0;
    {
        output::FdStreamBuf buffer(fd);
        std::ostream out(&buffer);
        ScriptHost host(std::move(script), out, observer);
        auto finished = [&](pc::Machine& machine, const pc::RunResult& result) { status = host.finish(machine, result); };
        pc::RunResult result = host::run_machine(host, program, {seating, printer, true}, finished);
        // Status 3 alone does not say that the run did not end by itself.
        if (result.cause == pc::Halt::Cause::out_of_input)
            std::cerr << "tapatan: stopped at t=" << host.now_ms()
                      << ": the program waits for a key and the script has no more\n";
        write_error = buffer.error();
    }
    if (to_file && ::close(fd) != 0 && write_error == 0) write_error = errno;
    if (write_error != 0) {
        // The game ran, so its own status would claim a transcript that is not there.
        std::cerr << "tapatan: cannot write transcript " << out_name << ": " << std::strerror(write_error) << "\n";
        return 1;
    }
    return status;
}

}  // namespace script
