// The executable: picks a host from the options and runs the game on the emulated PC.
// The game itself takes no arguments; every option here belongs to a host or a player.
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <variant>

#include "fd_output.h"
#include "game.h"
#include "network.h"
#include "options.h"
#include "pictures_module_loader.h"
#include "printer_file.h"
#include "run_analysis.h"
#include "script_host.h"
#include "seats.h"
#include "terminal_check.h"
#include "terminal_host.h"
#include "window_launch.h"

namespace {

void game() { pc::main(); }

// --help, --version and mistakes. What was asked for and cannot be written (a full disk, a
// closed pipe) is a failure too.
int finish(const app::Finished& finished) {
    if (finished.status != 0) {
        std::cerr << finished.text;
        return finished.status;
    }
    if (int error = output::write_all(STDOUT_FILENO, finished.text)) {
        std::cerr << "tapatan: cannot write to standard output: " << std::strerror(error) << "\n";
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    auto parsed = app::parse_command_line(argc, argv);
    if (auto* finished = std::get_if<app::Finished>(&parsed)) return finish(*finished);
    const app::Options& options = std::get<app::Options>(parsed);
    if (options.network.wanted()) return app::run_network(options, argv[0]);
    printer::PrinterFile printer(options.printer ? options.printer->c_str() : nullptr);
    if (!printer.error().empty()) {
        std::cerr << "tapatan: " << printer.error() << "\n";
        return 2;
    }
    const bool headless = options.script || options.analyse;
    // The window when asked for, or when this terminal cannot show the game (a display may
    // be there; if not, the window says so).
    std::string no_terminal;
    const bool in_window = options.window || (!headless && !terminal::can_show_game(no_terminal));
    std::optional<app::Seats> seats;
    try {
        seats.emplace(options, headless ? "the script runner" : in_window ? "a window" : "the terminal");
    } catch (const std::runtime_error& error) {
        std::cerr << "tapatan: " << error.what() << "\n";
        return 2;
    }
    if (options.analyse)
        return analysis::run_analysis({options.analyse->c_str(), options.chart}, game, seats->seating());
    if (options.script) {
        // Picture files are opened first, so an unwritable one stops the run before it starts.
        std::unique_ptr<pictures::PictureFiles> recorder;
        if (options.pictures.wanted()) {
            std::string reason;
            recorder = pictures::open_picture_files(options.pictures, reason);
            if (!recorder) {
                std::cerr << "tapatan: " << reason << "\n";
                return 2;
            }
        }
        int status = script::run_script(options.script->c_str(), options.out ? options.out->c_str() : nullptr, game,
                                        printer.sink(), seats->seating(), recorder.get());
        if (recorder && recorder->error()) {
            // As for the transcript: the game ran, but what it was run for is not all there.
            std::cerr << "tapatan: cannot write a picture: " << *recorder->error() << "\n";
            return 1;
        }
        return status;
    }
    if (in_window) {
        window::WindowOptions window_options{.scale = options.window_scale, .mute = options.mute, .strip = options.hints};
        std::string no_window;
        int status = window::run_in_window(game, window_options, printer.sink(), seats->seating(), no_window);
        if (status == window::kNoWindow) {
            if (options.window)
                std::cerr << "tapatan: " << no_window << "\n";
            else
                std::cerr << "tapatan: cannot show the game: the terminal: " << no_terminal << "; a window: " << no_window
                          << "\n";
            return 2;
        }
        seats->finish(status);
        return status;
    }
    auto colours = options.colours == "terminal" ? terminal::ColourOption::terminal : terminal::ColourOption::pc;
    int status = terminal::run_in_terminal(game, options.mute, printer.sink(), seats->seating(), colours);
    seats->finish(status);
    return status;
}
