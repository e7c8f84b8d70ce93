#include "terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <stdexcept>

#include "front_end_run.h"

namespace terminal {

TerminalHost::TerminalHost(TerminalScreen& screen, audio::Speaker& speaker, SignalWatch& signals, bool bell)
    : screen_(screen), speaker_(speaker), signals_(signals), bell_(bell) {}

std::uint64_t TerminalHost::now_ms() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

// Stands still during a hold. Held at 5000 with 200 already held, it reads 4800 throughout;
// resumed at 9000, held_ms_ becomes 4200 and the clock goes on from 4800.
std::uint64_t TerminalHost::program_ms() const { return held_since_.value_or(now_ms()) - held_ms_; }

void TerminalHost::off_program_clock(const std::function<void()>& hold) {
    if (held_since_) return hold();  // already stopped: a suspend while too small
    held_since_ = now_ms();
    // A destructor restarts the clock because hold() may leave by pc::Halt, thrown from the pump
    // inside it.
    struct Resume {
        TerminalHost& host;
        ~Resume() {
            host.held_ms_ += host.now_ms() - *host.held_since_;
            host.held_since_.reset();
        }
    } resume{*this};
    hold();
}

void TerminalHost::look_for_keys(pc::Machine& machine) {
    hold_while_too_small(machine);
    // Deadline 0 has already passed, so the poll returns at once with whatever is there.
    pump(machine, 0);
}

void TerminalHost::wait_for_key(pc::Machine& machine) {
    hold_while_too_small(machine);
    screen_.present(machine);
    while (machine.keyboard.empty()) {
        pump(machine, std::nullopt);
        // Made too small while the program waits: held again, off its clock, keys kept.
        if (!screen_.fits()) {
            hold_while_too_small(machine);
            screen_.present(machine);
        }
    }
}

void TerminalHost::pass_time(pc::Machine& machine, unsigned ms) {
    hold_while_too_small(machine);
    screen_.present(machine);
    // Taken after the hold, so time spent too small does not use up the pause. A key or signal
    // ends a poll early, hence the loop.
    std::uint64_t deadline = now_ms() + ms;
    while (now_ms() < deadline) pump(machine, deadline);
}

void TerminalHost::speaker(pc::Machine&, unsigned hz) { speaker_.set(hz); }

// Only a program that resets the driver gets the mouse; until then the terminal keeps its
// own use of it (selecting text).
void TerminalHost::mouse_reset(pc::Machine&) { screen_.report_mouse(true); }

void TerminalHost::set_strip_line(std::string_view source, std::string_view text) {
    if (strip_.set(source, text)) screen_.show_strip(strip_.text());
}

void TerminalHost::hold_while_too_small(pc::Machine& machine) {
    if (screen_.fits()) return;
    off_program_clock([&] {
        while (!screen_.fits()) {
            screen_.present(machine);  // shows what size is needed
            pump(machine, std::nullopt);
        }
    });
}

// Waits once, until input, a signal, the deadline or the decoder's Esc timeout, whichever is
// first; callers loop on their own condition. At 1000 with deadline 1100 and an Esc pending since
// 990, the timeout is 15 ms. With neither time set it stays -1, which waits without limit.
void TerminalHost::pump(pc::Machine& machine, std::optional<std::uint64_t> deadline) {
    int timeout = -1;
    std::uint64_t now = now_ms();
    std::optional<std::uint64_t> until = deadline;
    if (auto escape = decoder_.deadline(); escape && (!until || *escape < *until)) until = escape;
    if (until) timeout = *until > now ? static_cast<int>(*until - now) : 0;

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
    int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("cannot wait for input: ") + std::strerror(errno));
    // Handlers always write to the wake pipe, so nothing can have come when it is empty.
    if (ready < 0 || (fds[1].revents & POLLIN)) act_on_signals(machine);
    // A hang-up or error is read too, so that read_input() meets the end of input and halts
    // instead of the poll returning forever.
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) read_input(machine);
    Decoded decoded;
    // Completes an Esc whose time ran out with no further byte. Bytes just fed restarted that
    // time, so a sequence split between reads still gets its full wait.
    decoder_.tick(now_ms(), decoded);
    deliver(machine, decoded);
}

void TerminalHost::read_input(pc::Machine& machine) {
    std::uint8_t buffer[512];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        // The terminal went away: end as a hang-up would.
        throw pc::Halt{pc::Halt::Cause::signal, 128 + SIGHUP};
    }
    if (n < 0) return;
    Decoded decoded;
    decoder_.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)), now_ms(), decoded);
    deliver(machine, decoded);
}

void TerminalHost::deliver(pc::Machine& machine, Decoded& decoded) {
    // decoded.alt_enters are left unused: the window and the page switch full screen with
    // Alt+Enter, a terminal cannot, and the program never sees the key in any of them.
    if (type_ahead_.deliver(decoded.keys, machine.keyboard) && bell_) screen_.ring_bell();
    for (const ModeReport& report : decoded.modes) screen_.mode_report(report.mode, report.value);
    for (const MouseReport& report : decoded.mouse) machine.mouse.report(report.row, report.column, report.buttons);
}

void TerminalHost::act_on_signals(pc::Machine& machine) {
    PendingSignals pending = signals_.take();
    // 130 is 128 + SIGINT (2), the shell's convention; SIGTERM (15) gives 143 below. take() has
    // cleared all flags, so a suspend or resize that came along is dropped by the throw.
    if (pending.interrupt) throw pc::Halt{pc::Halt::Cause::break_key, 130};
    if (pending.terminate) throw pc::Halt{pc::Halt::Cause::signal, 128 + pending.terminate};
    if (pending.suspend) {
        speaker_.set(0);
        off_program_clock([&] {
            screen_.suspend();
            signals_.stop_self();
        });
        // The tone was silenced for the stop, and the program, unaware of it, will not ask for it
        // again.
        if (machine.speaker_hz) speaker_.set(machine.speaker_hz);
        // The terminal may have changed meanwhile, its size and its modes alike.
        screen_.resume(machine);
    } else if (pending.resize) {
        screen_.resize_and_repaint(machine);
    }
}

int run_in_terminal(void (*program)(), audio::Speaker& speaker, bool bell, const pc::PrinterPort::Sink& printer,
                    const pc::Seating& seating, ColourOption colours) {
    return host::reporting_failure([&] {
        TerminalScreen screen(colours);
        SignalWatch signals(screen.emergency_restore(), screen.original_modes());
        TerminalHost host(screen, speaker, signals, bell);
        auto shown = [&](pc::Machine& machine, const pc::RunResult&) {
            speaker.set(0);
            screen.present(machine);
        };
        return host::run_machine(host, program, {seating, printer, screen.has_mouse()}, shown).status;
    });
}

}  // namespace terminal
