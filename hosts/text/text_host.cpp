#include "text_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "fd_output.h"
#include "front_end_run.h"
#include "screen_words.h"

namespace textmode {

TextHost::TextHost(audio::Speaker& speaker, terminal::SignalWatch& signals, RawInput& input, bool bell)
    : speaker_(speaker), signals_(signals), input_(input), bell_(bell) {}

std::uint64_t TextHost::now_ms() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

std::uint64_t TextHost::program_ms() const { return now_ms() - suspended_ms_; }

void TextHost::look_for_keys(pc::Machine& machine) {
    say(narrator_.at_look(machine.video).text);
    pump(machine, 0);
    hand_over_one(machine);
}

void TextHost::wait_for_key(pc::Machine& machine) {
    say(narrator_.at_wait(machine.video).text);
    while (hand_over_one(machine), machine.keyboard.empty()) {
        // Input that has ended (the terminal went away, a pipe ran dry) ends the run as a
        // hang-up, once the keys it brought are used up.
        if (input_ended_) throw pc::Halt{pc::Halt::Cause::signal, 128 + SIGHUP};
        pump(machine, std::nullopt);
    }
}

void TextHost::pass_time(pc::Machine& machine, unsigned ms) {
    say(narrator_.at_delay(machine.video).text);
    std::uint64_t deadline = now_ms() + ms;
    while (now_ms() < deadline) pump(machine, deadline);
}

bool TextHost::hand_over_one(pc::Machine& machine) {
    if (typed_.empty() || !machine.keyboard.empty()) return false;
    machine.keyboard.push(typed_.take());
    return true;
}

void TextHost::speaker(pc::Machine&, unsigned hz) { speaker_.set(hz); }

void TextHost::set_strip_line(std::string_view source, std::string_view text) {
    if (strip_.set(source, text) && !strip_.empty()) say(strip_.text());
}

void TextHost::tell_last_change(const pc::Machine& machine) {
    say(narrator_.at_wait(machine.video).text);
}

void TextHost::tell_whole_screen(const pc::Machine& machine) {
    for (const std::string& line : narrator_.whole_screen(machine.video)) say(line);
}

void TextHost::say(std::string_view line) {
    if (line.empty()) return;
    std::string text(line);
    text += '\n';
    // A reader that went away (a closed pipe) ends the run through SIGPIPE.
    output::write_all(STDOUT_FILENO, text);
}

void TextHost::pump(pc::Machine& machine, std::optional<std::uint64_t> deadline) {
    int timeout = -1;
    std::uint64_t now = now_ms();
    std::optional<std::uint64_t> until = deadline;
    if (auto escape = decoder_.deadline(); escape && (!until || *escape < *until)) until = escape;
    if (until) timeout = *until > now ? static_cast<int>(*until - now) : 0;

    pollfd fds[2] = {{input_ended_ ? -1 : STDIN_FILENO, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
    int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("cannot wait for input: ") + std::strerror(errno));
    if (ready < 0 || (fds[1].revents & POLLIN)) act_on_signals(machine);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) read_input(machine);
    terminal::Decoded decoded;
    decoder_.tick(now_ms(), decoded);
    deliver(machine, decoded);
}

void TextHost::read_input(pc::Machine& machine) {
    std::uint8_t buffer[512];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) input_ended_ = true;
    if (n <= 0) return;
    terminal::Decoded decoded;
    decoder_.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)), now_ms(), decoded);
    deliver(machine, decoded);
}

void TextHost::deliver(pc::Machine& machine, terminal::Decoded& decoded) {
    auto whole_screen = [](const pc::Key& key) { return key.character == kWholeScreenCharacter; };
    bool wanted = std::any_of(decoded.keys.begin(), decoded.keys.end(), whole_screen);
    std::erase_if(decoded.keys, whole_screen);
    if (type_ahead_.deliver(decoded.keys, typed_) && bell_) output::write_all(STDOUT_FILENO, "\a");
    if (wanted) tell_whole_screen(machine);
}

void TextHost::act_on_signals(pc::Machine& machine) {
    terminal::PendingSignals pending = signals_.take();
    if (pending.interrupt) throw pc::Halt{pc::Halt::Cause::break_key, 130};
    if (pending.terminate) throw pc::Halt{pc::Halt::Cause::signal, 128 + pending.terminate};
    if (pending.suspend) {
        speaker_.set(0);
        std::uint64_t stopped_at = now_ms();
        input_.release();
        signals_.stop_self();
        input_.take();
        suspended_ms_ += now_ms() - stopped_at;
        if (machine.speaker_hz) speaker_.set(machine.speaker_hz);
    }
    // A resize changes nothing: lines have no size.
}

int run_in_text(void (*program)(), audio::Speaker& speaker, bool bell, const pc::PrinterPort::Sink& printer,
                const pc::Seating& seating) {
    return host::reporting_failure([&] {
        RawInput input;
        terminal::SignalWatch signals("", input.original());
        TextHost host(speaker, signals, input, bell && ::isatty(STDOUT_FILENO));
        output::write_all(STDOUT_FILENO, "tapatan in words. Ctrl+L reads the whole screen.\n");
        auto told = [&](pc::Machine& machine, const pc::RunResult&) {
            speaker.set(0);
            host.tell_last_change(machine);
        };
        return host::run_machine(host, program, {seating, printer}, told).status;
    });
}

}  // namespace textmode
