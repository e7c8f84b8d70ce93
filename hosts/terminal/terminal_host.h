// The host for a real terminal: presents the text page through the screen, turns the
// bytes typed into PC keys, keeps real time, and acts on signals between the program's
// steps.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host.h"
#include "host_layer.h"
#include "key_decoder.h"
#include "machine.h"
#include "signals.h"
#include "speaker.h"
#include "strip_lines.h"
#include "terminal_screen.h"
#include "type_ahead.h"

namespace terminal {

class TerminalHost final : public pc::Host {
public:
    // `bell` rings the terminal bell when typed keys overflow; --mute leaves it silent.
    TerminalHost(TerminalScreen& screen, audio::Speaker& speaker, SignalWatch& signals, bool bell = true);

    std::uint64_t now_ms() const override;
    // Wall time less the time spent suspended or held while the terminal is too small.
    std::uint64_t program_ms() const override;
    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;
    void speaker(pc::Machine& machine, unsigned hz) override;
    void mouse_reset(pc::Machine& machine) override;
    void set_strip_line(std::string_view source, std::string_view text) override;

private:
    // Waits for input, a signal or `deadline` (none: for ever, 0: not at all) and takes in
    // whatever came.
    void pump(pc::Machine& machine, std::optional<std::uint64_t> deadline);
    void act_on_signals(pc::Machine& machine);
    void read_input(pc::Machine& machine);
    void deliver(pc::Machine& machine, Decoded& decoded);
    // While the terminal is too small, the program is held here: what it would draw cannot
    // be seen, so it reads nothing either. Keys are kept for when it goes on.
    void hold_while_too_small(pc::Machine& machine);
    // Runs `hold` with the program's clock stopped.
    void off_program_clock(const std::function<void()>& hold);

    TerminalScreen& screen_;
    audio::Speaker& speaker_;
    SignalWatch& signals_;
    KeyDecoder decoder_;
    TypeAhead type_ahead_;
    bool bell_;
    host::StripLines strip_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::uint64_t held_ms_ = 0;                // in holds that have ended
    std::optional<std::uint64_t> held_since_;  // while in one
};

// Runs `program` in the terminal; returns the process exit status. Tones play on the sound
// card, or ring the terminal bell where no audio device opens; `mute` silences both.
// `colours` picks the PC's fixed colours or the terminal theme's own.
// Errors (not a terminal, unknown TERM, no cursor addressing) give a message on stderr and
// status 2.
// `printer`, if given, receives what the program prints; `seating` puts players between
// the terminal and the machine.
// Which sound run_in_terminal would use here, and why: for --help.
std::string describe_sound();

int run_in_terminal(void (*program)(), bool mute, const pc::PrinterPort::Sink& printer = {},
                    const pc::Seating& seating = {}, ColourOption colours = ColourOption::pc);

}  // namespace terminal
