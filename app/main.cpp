// The executable: picks a host from the options and runs the game on the emulated PC.
// The game itself takes no arguments; every option here belongs to a host.
#include <cstring>
#include <iostream>
#include <string_view>

#include "game.h"
#include "script_host.h"
#include "sdl_speaker.h"
#include "terminal_host.h"

#ifndef TAPATAN_VERSION
#define TAPATAN_VERSION "0.0.0"
#endif

namespace {

void game() { pc::main(); }

constexpr const char* kUsage =
    "Usage: tapatan [--mute]\n"
    "       tapatan --script FILE [--out OUT]\n"
    "\n"
    "A two-player board game for the PC colour text screen: place three symbols each on a\n"
    "3 x 3 grid, then slide them one cell at a time; three in a line wins.\n"
    "\n"
    "With no option the game runs in this terminal (80 x 25 or larger).\n"
    "  --mute          no sound at all\n"
    "  --script FILE   run headless with the keys of FILE ('-' for standard input) on a\n"
    "                  virtual clock, and write a transcript of screens and tones\n"
    "  --out OUT       write the transcript to OUT instead of standard output\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

int usage_error(std::string_view message) {
    std::cerr << "tapatan: " << message << "\nTry 'tapatan --help'.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const char* script = nullptr;
    const char* out = nullptr;
    bool mute = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](const char*& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << "\nSound here: " << audio::describe_sound() << ".\n";
            return 0;
        } else if (arg == "--version") {
            std::cout << "tapatan " TAPATAN_VERSION "\n";
            return 0;
        } else if (arg == "--script") {
            if (!value(script)) return usage_error("--script needs a file");
        } else if (arg == "--out") {
            if (!value(out)) return usage_error("--out needs a file");
        } else if (arg == "--mute") {
            mute = true;
        } else {
            return usage_error("unknown option '" + std::string(arg) + "'");
        }
    }
    if (out && !script) return usage_error("--out goes with --script");
    if (script) return script::run_script(script, out, game);
    return terminal::run_in_terminal(game, mute);
}
