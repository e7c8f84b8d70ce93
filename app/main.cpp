// The executable: picks a host from the options and runs the game on the emulated PC.
// The game itself takes no arguments; every option here belongs to a host or a player.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <string_view>
#include <variant>

#include "computer_player.h"
#include "game.h"
#include "options.h"
#include "script_host.h"
#include "solver.h"
#include "terminal_host.h"

namespace {

void game() { pc::main(); }

// The printer device: a file the user named, written one byte at a time as the PC's
// unbuffered printer stream does.
class PrinterFile {
public:
    explicit PrinterFile(const char* path) : fd_(path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1) {}
    ~PrinterFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    PrinterFile(const PrinterFile&) = delete;
    PrinterFile& operator=(const PrinterFile&) = delete;
    bool open() const { return fd_ >= 0; }
    pc::PrinterPort::Sink sink() const {
        if (fd_ < 0) return {};
        int fd = fd_;
        return [fd](std::uint8_t byte) { [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1); };
    }

private:
    int fd_;
};

// Who sits at the keyboard besides the person: the computer, if asked for, built over
// whichever front end runs. Without --seed its choices vary from game to game, except in
// the script runner, where a script must always replay the same.
class Seats {
public:
    explicit Seats(const app::Options& options) : options_(options) {}

    pc::Seating seating() {
        if (!options_.computer) return {};
        return [this](pc::Host& front_end) -> pc::Host& {
            auto level = players::level_named(options_.level.value_or("good"));
            return computer_.emplace(front_end, static_cast<players::Player>(*options_.computer),
                                     players::chooser_for(*level, players::solved_game()), seed());
        };
    }

private:
    std::uint64_t seed() const {
        if (options_.seed) return *options_.seed;
        if (options_.script) return 0;
        std::random_device device;
        return (std::uint64_t{device()} << 32) | device();
    }

    const app::Options& options_;
    std::optional<players::ComputerPlayer> computer_;
};

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    auto parsed = app::parse_command_line(argc, argv);
    if (auto* finished = std::get_if<app::Finished>(&parsed)) {
        (finished->status == 0 ? std::cout : std::cerr) << finished->text;
        return finished->status;
    }
    const app::Options& options = std::get<app::Options>(parsed);
    const char* printer_path = options.printer ? options.printer->c_str() : nullptr;
    PrinterFile printer(printer_path);
    if (printer_path && !printer.open()) {
        std::cerr << "tapatan: cannot open printer file " << printer_path << ": " << std::strerror(errno) << "\n";
        return 2;
    }
    Seats seats(options);
    if (options.script)
        return script::run_script(options.script->c_str(), options.out ? options.out->c_str() : nullptr, game,
                                  printer.sink(), seats.seating());
    return terminal::run_in_terminal(game, options.mute, printer.sink(), seats.seating());
}
