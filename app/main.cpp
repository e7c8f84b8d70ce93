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
#include "file_clashes.h"
#include "game.h"
#include "older_pictures.h"
#include "network.h"
#include "options.h"
#include "pictures_module_loader.h"
#include "printer_file.h"
#include "run_analysis.h"
#include "script.h"
#include "script_host.h"
#include "seats.h"
#include "speakers.h"
#include "terminal_check.h"
#include "terminal_host.h"
#include "text_host.h"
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
    auto parsed = app::parse_command_line(argc, argv);
    if (auto* finished = std::get_if<app::Finished>(&parsed)) return finish(*finished);
    const app::Options& options = std::get<app::Options>(parsed);
    if (auto clash = app::file_named_twice(options)) return finish(app::Finished{2, "tapatan: " + *clash + "\n"});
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
    // Lines of words (--text) need neither.
    const bool in_window = !options.text && (options.window || (!headless && !terminal::can_show_game(no_terminal)));
    std::optional<app::Seats> seats;
    try {
        const char* front_end = headless       ? "the script runner"
                                : options.text ? "lines of text"
                                : in_window    ? "a window"
                                               : "the terminal";
        seats.emplace(options, front_end);
    } catch (const std::runtime_error& error) {
        std::cerr << "tapatan: " << error.what() << "\n";
        return 2;
    }
    if (options.analyse)
        return analysis::run_analysis({options.analyse->c_str(), options.chart}, game, seats->seating());
    if (options.script) {
        // The script is read first, so one that cannot run leaves no picture file behind;
        // then the picture files, so an unwritable one stops the run before it starts.
        auto loaded = script::load(options.script->c_str());
        if (auto* error = std::get_if<std::string>(&loaded)) {
            std::cerr << "tapatan: " << *error << "\n";
            return 2;
        }
        std::unique_ptr<pictures::PictureFiles> recorder;
        if (!options.pictures.png_directory.empty())
            if (auto note = app::older_numbered_pictures(options.pictures.png_directory))
                std::cerr << "tapatan: " << *note << "\n";
        if (options.pictures.wanted()) {
            std::string reason;
            recorder = pictures::open_picture_files(options.pictures, reason);
            if (!recorder) {
                std::cerr << "tapatan: " << reason << "\n";
                return 2;
            }
        }
        int status = script::run_script(std::move(std::get<script::Script>(loaded)),
                                        options.out ? options.out->c_str() : nullptr, game,
                                        printer.sink(), seats->seating(), recorder.get());
        if (recorder && recorder->error()) {
            // As for the transcript: the game ran, but what it was run for is not all there.
            std::cerr << "tapatan: cannot write a picture: " << *recorder->error() << "\n";
            return 1;
        }
        return status;
    }
    if (options.text) {
        auto speaker = app::open_speaker(app::FrontEnd::text, options.mute);
        textmode::TextWords words;
        words.cell_moves = options.cell_moves;
        if (options.computer) words.sides.computer = static_cast<players::Player>(*options.computer);
        int status = textmode::run_in_text(game, *speaker, !options.mute, printer.sink(), seats->seating(), words);
        seats->finish(status);
        return status;
    }
    if (in_window) {
        window::WindowOptions window_options{.scale = options.window_scale, .smooth = options.smooth, .strip = options.hints};
        auto speaker = app::open_speaker(app::FrontEnd::window, options.mute);
        std::string no_window;
        int status = window::run_in_window(game, window_options, *speaker, printer.sink(), seats->seating(), no_window);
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
    // The sound card is opened first, before the terminal is taken over.
    auto speaker = app::open_speaker(app::FrontEnd::terminal, options.mute);
    int status = terminal::run_in_terminal(game, *speaker, !options.mute, printer.sink(), seats->seating(), colours);
    seats->finish(status);
    return status;
}
