// The headless host: keys from a script on a virtual clock, a transcript of what happens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "host.h"
#include "host_layer.h"
#include "machine.h"
#include "schedule.h"
#include "script.h"
#include "strip_lines.h"

namespace script {

// Watches a run beside the transcript (the picture files do): the host tells it each
// moment the program hands over control, when the page is as the program left it, and
// each snapshot it writes.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The program called the host at virtual time `t` (a key poll or read, a delay, a tone).
    virtual void program_paused(std::uint64_t t, const pc::Machine& machine) = 0;
    // A transcript snapshot was written at `t`; the final one is the run's last.
    virtual void snapshot_taken(std::uint64_t t, const pc::Machine& machine) = 0;
    // The run ended at `t`, after its final snapshot.
    virtual void run_ended(std::uint64_t t, const pc::Machine& machine) = 0;
};

class ScriptHost final : public pc::Host {
public:
    ScriptHost(Script script, std::ostream& transcript, RunObserver* observer = nullptr);

    std::uint64_t now_ms() const override { return now_; }
    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;
    void speaker(pc::Machine& machine, unsigned hz) override;
    void annotate(std::string_view line) override;
    // The strip beside the picture has no picture here: each change of its joined text is
    // a transcript line, "strip t=MS TEXT" ("strip t=MS" once it is empty).
    void set_strip_line(std::string_view source, std::string_view text) override;

    // Writes the final snapshot and the last line; returns the runner's exit status.
    int finish(const pc::Machine& machine, const pc::RunResult& result);

private:
    // Lets in every timed entry due at or before `until`, advancing the clock to each.
    void admit_due(pc::Machine& machine, std::uint64_t until);
    void admit_next(pc::Machine& machine);
    void paused(const pc::Machine& machine) {
        if (observer_) observer_->program_paused(now_, machine);
    }
    void snapshot(const pc::Machine& machine);

    Schedule schedule_;
    std::ostream& out_;
    RunObserver* observer_;
    std::uint64_t now_ = 0;
    host::StripLines strip_;
};

// The whole runner: reads the script (a path, or "-" for standard input), runs `program`
// on a fresh machine and writes the transcript to `out_path` (empty: standard output).
// Returns the runner's exit status; an unreadable script gives 2 and runs nothing.
// `printer`, if given, receives what the program prints; `seating` puts players between
// the runner and the machine; `observer`, if given, watches the run.
int run_script(const char* script_path, const char* out_path, void (*program)(),
               const pc::PrinterPort::Sink& printer = {}, const pc::Seating& seating = {},
               RunObserver* observer = nullptr);

}  // namespace script
