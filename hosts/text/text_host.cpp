#include "text_host.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "cell_moves.h"
#include "fd_output.h"
#include "front_end_run.h"
#include "hint_layer.h"
#include "hints.h"
#include "questions.h"
#include "spoken_line.h"

namespace textmode {

TextHost::TextHost(audio::Speaker& speaker, terminal::SignalWatch& signals, RawInput& input, bool bell,
                   const TextWords& words)
    : speaker_(speaker), signals_(signals), input_(input), bell_(bell), words_(words), terminal_(::isatty(STDOUT_FILENO)) {
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    narrator_.set_sides(words.sides);
}

std::uint64_t TextHost::now_ms() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

// With now_ms at 9000 and 5000 ms spent suspended, the program sees 4000, so a suspend does not
// make its time jump.
std::uint64_t TextHost::program_ms() const { return now_ms() - suspended_ms_; }

void TextHost::look_for_keys(pc::Machine& machine) {
    follow_sides();
    tell_change(machine, narrator_.at_look(machine.video));
    pump(machine, 0);
    hand_over_one(machine);
}

void TextHost::wait_for_key(pc::Machine& machine) {
    follow_sides();
    tell_change(machine, narrator_.at_wait(machine.video));
    while (hand_over_one(machine), machine.keyboard.empty()) {
        // Input that has ended (the terminal went away, a pipe ran dry) ends the run as a
        // hang-up, once the keys it brought are used up; said, for a player who piped keys in.
        if (input_ended()) {
            say(kInputEndedAlone);
            throw pc::Halt{pc::Halt::Cause::signal, 128 + SIGHUP};
        }
        pump(machine, std::nullopt);
    }
}

void TextHost::pass_time(pc::Machine& machine, unsigned ms) {
    follow_sides();
    tell_change(machine, narrator_.at_delay(machine.video));
    std::uint64_t deadline = now_ms() + ms;
    while (now_ms() < deadline) pump(machine, deadline);
}

bool TextHost::input_ended() const { return input_ended_ && typed_.empty() && !decoder_.deadline(); }

bool TextHost::hand_over_one(pc::Machine& machine) {
    if (typed_.empty() || !machine.keyboard.empty()) return false;
    pc::Key key = typed_.take();
    narrator_.note_own_key(key);
    machine.keyboard.push(key);
    return true;
}

void TextHost::speaker(pc::Machine&, unsigned hz) { speaker_.set(hz); }

void TextHost::follow_sides() {
    if (words_.sides_now) narrator_.set_sides(words_.sides_now());
}

void TextHost::set_strip_line(std::string_view source, std::string_view text) {
    if (strip_.set(source, text) && !text.empty()) strip_to_say_.emplace_back(source, text);
}

void TextHost::tell(std::string_view sentence, bool) {
    say(sentence);
    narrator_.said(std::string(sentence));
}

void TextHost::tell_change(const pc::Machine& machine, const players::Sentence& sentence) {
    say(sentence.text);
    // A strip line is a phrase ("player 1 to move: ..."): said as a sentence.
    for (auto [source, line] : strip_to_say_) {
        if (words_.hint_keys && source == players::HintLayer::kSource)
            line = players::hint_with_keys(line, machine.video, words_.cell_moves);
        char last = line.back();
        std::string sentence = players::capitalised(line) + (last == '.' || last == '!' || last == '?' ? "" : ".");
        say(sentence);
        narrator_.said(sentence);  // F9 says again whatever came last
    }
    strip_to_say_.clear();
}

void TextHost::tell_last_change(const pc::Machine& machine) {
    tell_change(machine, narrator_.at_wait(machine.video));
    end_line();
}

void TextHost::tell_whole_screen(const pc::Machine& machine) {
    std::vector<std::string> lines = narrator_.whole_screen(machine.video);
    // A screen left blank on purpose (a room's wait for another game, whose sentences say
    // what its screen would show) has the last sentence for its words, as F9 says it.
    bool blank = std::ranges::all_of(lines, [](const std::string& line) { return line.empty(); });
    if (blank) lines = narrator_.answer(players::Question::again, machine.video);
    for (const std::string& line : lines) say(line);
}

void TextHost::say(std::string_view line) {
    if (line.empty()) return;
    std::string text = line_open_ ? "\n" : "";
    text += text::spoken_line(line, utf8_);
    if (terminal_)
        line_open_ = true;
    else
        text += '\n';
    // A reader that went away (a closed pipe) ends the run through SIGPIPE.
    output::write_all(STDOUT_FILENO, text);
}

void TextHost::end_line() {
    if (line_open_) output::write_all(STDOUT_FILENO, "\n");
    line_open_ = false;
}

void TextHost::pump(pc::Machine& machine, std::optional<std::uint64_t> deadline) {
    int timeout = -1;
    std::uint64_t now = now_ms();
    std::optional<std::uint64_t> until = deadline;
    // The decoder may need waking before the caller: at 500, with a deadline of 1000 and its own
    // at 540, poll waits 40 ms and the tick below comes on time.
    if (auto escape = decoder_.deadline(); escape && (!until || *escape < *until)) until = escape;
    if (until) timeout = *until > now ? static_cast<int>(*until - now) : 0;

    // poll skips a negative descriptor; an ended input left in would report ready at once every
    // time and turn the wait into a busy loop.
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
    // The keys that ask rather than play never reach the program; each is answered in the
    // order it came.
    std::vector<std::optional<players::Question>> asked;  // nothing: the whole screen
    std::vector<pc::Key> played;
    for (const pc::Key& key : decoded.keys) {
        if (key.character == kWholeScreenCharacter)
            asked.emplace_back();
        else if (auto question = players::question_of(key))
            asked.emplace_back(*question);
        else
            played.push_back(key);
    }
    decoded.keys = std::move(played);
    if (type_ahead_.deliver(decoded.keys, typed_) && bell_) output::write_all(STDOUT_FILENO, "\a");
    for (const auto& question : asked) {
        if (!question) {
            tell_whole_screen(machine);
            continue;
        }
        for (const std::string& line : narrator_.answer(*question, machine.video)) say(line);
    }
}

void TextHost::act_on_signals(pc::Machine& machine) {
    terminal::PendingSignals pending = signals_.take();
    if (pending.interrupt) throw pc::Halt{pc::Halt::Cause::break_key, 130};
    if (pending.terminate) throw pc::Halt{pc::Halt::Cause::signal, 128 + pending.terminate};
    if (pending.suspend) {
        speaker_.set(0);
        end_line();
        std::uint64_t stopped_at = now_ms();
        input_.release();
        signals_.stop_self();
        input_.take();
        suspended_ms_ += now_ms() - stopped_at;
        if (machine.speaker_hz) speaker_.set(machine.speaker_hz);
    }
    // A resize changes nothing: lines have no size.
}

std::string text_key_help(bool cell_moves) {
    std::string help = "tapatan in words. Ctrl+L reads the whole screen; " + players::question_keys_help() + ".";
    if (cell_moves) help += " While symbols slide, type a symbol's cell, then the cell it slides to.";
    return help;
}

int run_in_text(void (*program)(), audio::Speaker& speaker, bool bell, const pc::PrinterPort::Sink& printer,
                const pc::Seating& seating, const TextWords& words) {
    return host::reporting_failure([&] {
        RawInput input;
        terminal::SignalWatch signals("", input.original());
        TextHost host(speaker, signals, input, bell && ::isatty(STDOUT_FILENO), words);
        host.tell(text_key_help(words.cell_moves), false);
        // Cell numbers are the person's own keys: the layer sits next to this front end, under
        // every other player, so a recording keeps the Tabs and the arrow it typed.
        std::optional<players::CellMoveLayer> cells;
        if (words.cell_moves) {
            auto sides = words.sides_now ? words.sides_now : [fixed = words.sides] { return fixed; };
            host.use_cell_moves(cells.emplace(host, sides).moves());
        }
        pc::Host& front_end = cells ? static_cast<pc::Host&>(*cells) : host;
        auto told = [&](pc::Machine& machine, const pc::RunResult&) {
            speaker.set(0);
            host.tell_last_change(machine);
        };
        return host::run_machine(front_end, program, {seating, printer}, told).status;
    });
}

}  // namespace textmode
