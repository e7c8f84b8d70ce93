// The command line: what the person asked tapatan to do. Every option belongs to a host or a
// player; the game itself takes no arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "network_options.h"
#include "picture_options.h"

namespace app {

struct Options {
    std::optional<std::string> script;   // --script FILE: run headless from a key script
    std::optional<std::string> out;      // --out OUT: the transcript's file
    std::optional<std::string> printer;  // --printer FILE: where printed bytes go
    std::optional<std::string> record;   // --record FILE: write the keys played as a script
    std::optional<std::string> replay;   // --replay FILE: play a script back, then play on
    bool mute = false;                   // --mute: no sound at all
    pictures::PictureOptions pictures;   // --png DIR, --gif FILE, --scale N (with --script)
    bool window = false;                 // --window: in a window of its own
    bool text = false;                   // --text: the screen told in lines, for screen readers
    bool cell_moves = false;             // --cell-moves with --text: slides typed as two cell numbers
    int window_scale = 0;                // --scale N with --window; 0: the largest that fits
    bool smooth = false;                 // --smooth with --window: fitted and filtered
    std::optional<int> computer;         // --computer 1|2: the computer plays that side
    std::optional<std::string> level;    // --level perfect|good|easy: how well it plays
    std::optional<std::uint64_t> seed;   // --seed N: its random choices, repeatable
    std::optional<std::string> colours;  // --colours pc|terminal: whose colours the terminal shows
    NetworkOptions network;              // --serve, --host, --join and what goes with them
    std::optional<std::string> analyse;  // --analyse FILE: run a script headless and value its moves
    std::optional<std::string> chart;    // --chart FILE: with --analyse, the value through the game as SVG
    bool hints = false;                  // --hints: the value and a best move beside the picture
    std::vector<std::string_view> given;  // every option's name as given, for the checks of pairs
};

// What the command line comes to: options to run with, or something to print and an exit
// status (for --help, --version and mistakes).
struct Finished {
    int status;
    std::string text;  // for standard output when status is 0, for standard error otherwise
};
using ParsedCommandLine = std::variant<Options, Finished>;

ParsedCommandLine parse_command_line(int argc, const char* const* argv);

// The --help text.
std::string usage();

}  // namespace app
