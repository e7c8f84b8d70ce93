// The words front end: plays for screen readers and braille displays by printing lines.
// At each moment the program looks for a key it prints the sentence that tells what
// changed (and while the credits are typed, each line once it is whole); Ctrl+L prints the
// whole of the screen and the question keys (F2, F3, ...) their answers instead of reaching
// the game. No cursor movement, no colour, no terminfo and no size: it works with
// TERM=dumb, in a terminal of any size, and with standard output a pipe or a file.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host.h"
#include "host_layer.h"
#include "key_decoder.h"
#include "machine.h"
#include "cell_moves.h"
#include "narrator.h"
#include "screen_words.h"
#include "peripherals.h"
#include "raw_input.h"
#include "signals.h"
#include "speaker.h"
#include "strip_lines.h"
#include "type_ahead.h"

namespace textmode {

// The key taken before the game sees it, to hear the whole screen: Ctrl+L, which redraws
// the screen in other terminal programs.
inline constexpr std::uint8_t kWholeScreenCharacter = 12;

// Said when the input ends (standard input at its end) and the game ends with it.
inline constexpr std::string_view kInputEndedAlone = "Your input has ended: the game ends.";

// What the words know beyond the screen, from the command line or a room.
struct TextWords {
    players::Sides sides;     // the computer's side, a room's seat
    // Where the sides change during the run (a room's seats swap with each game): asked at
    // each moment the words may speak, in place of `sides`.
    std::function<players::Sides()> sides_now;
    bool cell_moves = false;  // --cell-moves: slides typed by cell numbers
    // The hints come from elsewhere (a room) naming their moves by the cells only: the
    // words name the keys too.
    bool hint_keys = false;
};

class TextHost final : public pc::Host {
public:
    TextHost(audio::Speaker& speaker, terminal::SignalWatch& signals, RawInput& input, bool bell,
             const TextWords& words);

    std::uint64_t now_ms() const override;
    // Wall time less the time spent suspended.
    std::uint64_t program_ms() const override;
    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;
    void speaker(pc::Machine& machine, unsigned hz) override;
    // A line beside the picture (a hint, a room's notice) is said once it changes, after
    // the sentence of the screen it came with: a hint follows the move it is for.
    void set_strip_line(std::string_view source, std::string_view text) override;
    void tell(std::string_view sentence, bool urgent) override;
    bool input_ended() const override;

    // Who calls: run_in_text, with moves by cell numbers: the digits typed so far answer
    // where a symbol can slide.
    void use_cell_moves(const players::CellMoves& moves) { narrator_.use_cell_moves(moves); }
    // Who calls: run_in_text once the program has ended. Tells what its last screen added,
    // and ends the last line.
    void tell_last_change(const pc::Machine& machine);

private:
    // Keys typed ahead wait here, and one goes to the program each time it looks for a key
    // with none waiting, after the screen it looks from is told: so every key is answered,
    // even those typed (or piped in) faster than the program reads them.
    bool hand_over_one(pc::Machine& machine);
    void tell_whole_screen(const pc::Machine& machine);
    // The screen's change since it was last told, then the strip lines that came with it.
    void tell_change(const pc::Machine& machine, const players::Sentence& sentence);
    // One line. On a terminal the cursor stays at its end, where a braille display that
    // follows the cursor shows it, and the next line begins with the new line; elsewhere
    // (a pipe, a file) each line ends with its own at once.
    void say(std::string_view line);
    // The end of the last line, before anything else takes the terminal (the shell).
    void end_line();
    // Waits for input, a signal or `deadline` (none: for ever, 0: not at all) and takes in
    // whatever came.
    void pump(pc::Machine& machine, std::optional<std::uint64_t> deadline);
    void read_input(pc::Machine& machine);
    void deliver(pc::Machine& machine, terminal::Decoded& decoded);
    void act_on_signals(pc::Machine& machine);
    // The sides as they are now, for the words to name the moves by.
    void follow_sides();

    audio::Speaker& speaker_;
    terminal::SignalWatch& signals_;
    RawInput& input_;
    bool bell_;
    terminal::KeyDecoder decoder_;
    keyboard::TypeAhead type_ahead_;
    pc::KeyboardBuffer typed_;
    players::Narrator narrator_;
    bool input_ended_ = false;
    host::StripLines strip_;
    TextWords words_;
    // Changed since the last sentence, in order: the source and its line.
    std::vector<std::pair<std::string, std::string>> strip_to_say_;
    bool terminal_ = false;                  // standard output is a terminal
    bool utf8_ = false;                      // its characters are UTF-8
    bool line_open_ = false;                 // the last line said waits for its new line
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::uint64_t suspended_ms_ = 0;
};

// Runs `program` with its screen told in lines on standard output and its keys read from
// standard input; returns the process exit status. Tones go to `speaker` (the entry point
// chose it from its table); `bell` rings the terminal bell, where standard output is one,
// when typed keys overflow. `printer`, if given, receives what the program prints;
// `seating` puts players between this front end and the machine; `words` says who plays
// which side and whether slides are typed by cell numbers.
int run_in_text(void (*program)(), audio::Speaker& speaker, bool bell, const pc::PrinterPort::Sink& printer = {},
                const pc::Seating& seating = {}, const TextWords& words = {});

// The key help the words front end starts with: Ctrl+L, the question keys, and moves by
// cell numbers when they are on.
std::string text_key_help(bool cell_moves);

}  // namespace textmode
