#include "options.h"

#include <span>
#include <string_view>

#include "sdl_speaker.h"

#ifndef TAPATAN_VERSION
#error "TAPATAN_VERSION comes from the CMake project version"
#endif

namespace app {

namespace {

// One option of the command line. `value` is the option's argument (empty for a flag);
// `takes` names what the argument is, for the messages, or is empty for a flag.
struct OptionRule {
    std::string_view name;
    std::string_view takes;
    void (*apply)(Options& options, std::string_view value);
};

constexpr OptionRule kOptions[] = {
    {"--script", "a file", [](Options& o, std::string_view v) { o.script = std::string(v); }},
    {"--out", "a file", [](Options& o, std::string_view v) { o.out = std::string(v); }},
    {"--printer", "a file", [](Options& o, std::string_view v) { o.printer = std::string(v); }},
    {"--mute", "", [](Options& o, std::string_view) { o.mute = true; }},
};

Finished mistake(std::string_view message) {
    return {2, "tapatan: " + std::string(message) + "\nTry 'tapatan --help'.\n"};
}

// Options that only make sense together, or not at all together.
std::optional<Finished> check_combinations(const Options& options) {
    if (options.out && !options.script) return mistake("--out goes with --script");
    if (options.mute && options.script) return mistake("--mute goes with the terminal, not with --script (a script run makes no sound)");
    return std::nullopt;
}

}  // namespace

std::string usage() {
    return "Usage: tapatan [--mute] [--printer FILE]\n"
           "       tapatan --script FILE [--out OUT] [--printer FILE]\n"
           "\n"
           "A two-player board game for the PC colour text screen: place three symbols each on a\n"
           "3 x 3 grid, then slide them one cell at a time; three in a line wins.\n"
           "\n"
           "With no option the game runs in this terminal (80 x 25 or larger).\n"
           "  --mute          no sound at all\n"
           "  --script FILE   run headless with the keys of FILE ('-' for standard input) on a\n"
           "                  virtual clock, and write a transcript of screens and tones\n"
           "  --out OUT       write the transcript to OUT instead of standard output\n"
           "  --printer FILE  the printer: what the program prints is appended to FILE\n"
           "                  (without it the printer is not ready and prints nowhere)\n"
           "  --help          show this text\n"
           "  --version       show the version\n"
           "\n"
           "Keys: on the title F1 shows the help page, any other key starts. Placing: 1-9 (top\n"
           "row or keypad) put your symbol on that cell, 1 2 3 / 4 5 6 / 7 8 9 from the top left.\n"
           "Moving: Tab selects your next symbol, the arrows (or keypad 4 6 8 2) slide it one\n"
           "cell. Esc asks whether to quit; Ctrl+C quits at once.\n"
           "\nSound here: " + audio::describe_sound() + ".\n";
}

ParsedCommandLine parse_command_line(int argc, const char* const* argv) {
    Options options;
    std::span<const char* const> args(argv + 1, argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") return Finished{0, usage()};
        if (arg == "--version") return Finished{0, "tapatan " TAPATAN_VERSION "\n"};
        const OptionRule* rule = nullptr;
        for (const OptionRule& candidate : kOptions)
            if (candidate.name == arg) rule = &candidate;
        if (!rule) return mistake("unknown option '" + std::string(arg) + "'");
        std::string_view value;
        if (!rule->takes.empty()) {
            if (i + 1 >= args.size()) return mistake(std::string(arg) + " needs " + std::string(rule->takes));
            value = args[++i];
        }
        rule->apply(options, value);
    }
    if (auto error = check_combinations(options)) return *error;
    return options;
}

}  // namespace app
