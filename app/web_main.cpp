// The web page's entry point: the game on the emulated PC, shown by the page around it
// (hosts/web). The page's address may seat the computer at the keyboard, as tapatan's
// options do: ?computer=1 or ?computer=2 plays that side; &level=perfect, good or easy says
// how well (good, also for a level it does not know); &seed=N makes its choices repeat;
// &hints=1 shows the value of the position and a best move on the strip below the canvas;
// &cell-moves=1 lets a player slide a symbol by typing its cell, then the cell it goes to.
// ?join=[wss://]HOST[:PORT]/ROOM plays in a room on a tapatan server, as does the page the
// server hands out at http://HOST:PORT/ROOM; ?join=HOST[:PORT] opens a new room, with
// &computer (or &computer=2) the computer in its seat 2, with &computer=1 in seat 1. A
// room that has closed, whose game the server keeps, shows that game played again.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "browser.h"
#include "computer_seat.h"
#include "game.h"
#include "hint_layer.h"
#include "kept_game_page.h"
#include "page_room_client.h"
#include "solver.h"
#include "web_host.h"

namespace {

void game() { pc::main(); }

std::optional<std::uint64_t> whole_number(const std::string& text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

int main() {
    bool cell_moves = web::address_parameter("cell-moves") == "1";
    web::show_words_key_help(cell_moves);
    // A page that names a room plays there: the game runs on the server.
    web::PageRoom room = web::room_of_page();
    if (auto* address = std::get_if<web::RoomAddress>(&room)) {
        // &computer alone: the computer takes seat 2, as --host --computer 2 would do.
        auto computer = web::address_parameter("computer");
        std::optional<int> computer_seat;
        if (computer) computer_seat = *computer == "1" ? 1 : 2;
        // A room that has closed may have left its game: the page then shows it.
        if (auto kept = web::run_room_client(*address, computer_seat, web::address_parameter("hints") == "1", cell_moves))
            app::show_kept_game(*kept, game);
        return 0;
    }
    if (auto* bad = std::get_if<web::BadJoin>(&room)) {
        web::show_strip(bad->reason);
        web::program_ended(2);
        return 0;
    }
    std::optional<int> side;
    auto asked = web::address_parameter("computer");
    if (asked == "1" || asked == "2") side = *asked == "1" ? 1 : 2;
    app::ComputerSeat computer(side, web::address_parameter("level").value_or("good"),
                               whole_number(web::address_parameter("seed").value_or("")));
    pc::Seating seating = computer.seating();
    // The hints sit on the page itself, under the computer.
    std::optional<players::HintLayer> hints;
    if (web::address_parameter("hints") == "1") {
        seating = [&, above = seating](pc::Host& front_end) -> pc::Host& {
            return pc::seat(above, hints.emplace(front_end, players::solved_game()));
        };
    }
    web::PageWordsOptions words{.sides = {}, .cell_moves = cell_moves};
    if (side) words.sides.computer = static_cast<players::Player>(*side);
    web::run_in_page(game, seating, words);
    return 0;
}
