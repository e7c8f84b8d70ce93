// What the browser tests compare the page with: the same keys through the script runner,
// and the screen the run ends on as the renderer draws it in each blink phase.
//
// Usage: web_expected_run [--mouse-probe | --computer SIDE SEED] SCRIPT TRANSCRIPT PICTURES
//   --mouse-probe          run the mouse probe instead of the game
//   --computer SIDE SEED   the computer plays SIDE (1 or 2) at the good level, as the page
//                          does with ?computer=SIDE&seed=SEED
//   TRANSCRIPT  the runner's transcript (its tone lines are the page's expected tones)
//   PICTURES    four 720 x 400 RGBA pictures one after another: characters and cursor both
//               shown, characters shown and cursor hidden, then hidden and shown, then both
//               hidden
// Exits with the runner's status, or 2 when a file cannot be written.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "game.h"
#include "computer_player.h"
#include "machine_screen.h"
#include "mouse_probe_program.h"
#include "renderer.h"
#include "script_host.h"
#include "solver.h"
#include "strategy.h"

namespace {

void game() { pc::main(); }

// The first display time in each of the four phase combinations.
std::array<std::uint64_t, 4> phase_times() {
    std::array<std::uint64_t, 4> times{};
    std::array<bool, 4> found{};
    for (std::uint64_t ms = 0; !(found[0] && found[1] && found[2] && found[3]); ++ms) {
        int phase = (render::characters_visible(ms) ? 0 : 2) + (render::cursor_visible(ms) ? 0 : 1);
        if (!found[phase]) times[phase] = ms, found[phase] = true;
    }
    return times;
}

class FinalScreen final : public host::RunObserver {
public:
    void program_paused(std::uint64_t, const pc::Machine&) override {}
    void snapshot_taken(std::uint64_t, const pc::Machine&) override {}
    void run_ended(std::uint64_t, const pc::Machine& machine) override {
        std::vector<std::uint8_t> rgb(render::kRgbBytes);
        for (std::uint64_t ms : phase_times()) {
            render::render_rgb(host::screen_of(machine), ms, std::span<std::uint8_t, render::kRgbBytes>(rgb));
            for (std::size_t i = 0; i < rgb.size(); i += 3) {
                rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 0xFF});
            }
        }
    }
    std::vector<std::uint8_t> rgba;
};

}  // namespace

int main(int argc, char** argv) {
    void (*program)() = game;
    std::optional<players::ComputerPlayer> computer;
    pc::Seating seating;
    if (argc == 5 && std::string_view(argv[1]) == "--mouse-probe") {
        program = probe::mouse_probe;
        argc -= 1, argv += 1;
    } else if (argc == 7 && std::string_view(argv[1]) == "--computer") {
        auto side = std::string_view(argv[2]) == "1" ? players::Player::first : players::Player::second;
        std::uint64_t seed = std::stoull(argv[3]);
        seating = [&computer, side, seed](pc::Host& front_end) -> pc::Host& {
            return computer.emplace(front_end, side, players::chooser_for(players::Level::good, players::solved_game()),
                                    seed);
        };
        argc -= 3, argv += 3;
    }
    if (argc != 4) {
        std::cerr << "usage: web_expected_run [--mouse-probe | --computer SIDE SEED] SCRIPT TRANSCRIPT PICTURES\n";
        return 2;
    }
    FinalScreen final_screen;
    int status = script::run_script(argv[1], argv[2], program, {}, seating, &final_screen);
    std::ofstream pictures(argv[3], std::ios::binary | std::ios::trunc);
    pictures.write(reinterpret_cast<const char*>(final_screen.rgba.data()),
                   static_cast<std::streamsize>(final_screen.rgba.size()));
    if (!pictures) {
        std::cerr << "web_expected_run: cannot write " << argv[3] << "\n";
        return 2;
    }
    return status;
}
