// The web page's entry point: the game on the emulated PC, shown by the page around it
// (hosts/web). The page's address may seat the computer at the keyboard, as tapatan's
// options do: ?computer=1 or ?computer=2 plays that side; &level=perfect, good or easy says
// how well (good, also for a level it does not know); &seed=N makes its choices repeat;
// &hints=1 shows the value of the position and a best move on the strip below the canvas.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "browser.h"
#include "computer_seat.h"
#include "game.h"
#include "hint_layer.h"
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
    web::run_in_page(game, seating);
    return 0;
}
