#include "kept_game_page.h"

#include <optional>
#include <string>
#include <variant>

#include "analysis_beside.h"
#include "browser.h"
#include "move_watcher.h"
#include "protocol.h"
#include "replay.h"
#include "script.h"
#include "web_host.h"

namespace app {

void show_kept_game(const web::KeptGame& kept, void (*program)()) {
    const std::string& code = kept.address.room;
    auto parsed = script::parse(kept.keys);
    if (auto* error = std::get_if<script::ParseError>(&parsed)) {
        // The server's text is never shown: only where our parser stopped, and why.
        web::show_strip("Left the room: no such room (4404). The game its server kept cannot be read (line " +
                        std::to_string(error->line) + ": " + net::escaped(error->reason) + ").");
        web::offer_new_room(kept.address);
        web::program_ended(0);
        return;
    }
    // The page's own line of the strip, beside the replay's while it tells a long wait.
    pc::Host* page = nullptr;
    auto say = [&](const std::string& text) { page->set_strip_line("closed room", text); };
    std::optional<replay::Replay> replay;
    std::optional<analysis::MoveWatcher> watcher;
    AnalysisBeside beside(say);
    pc::Seating seating = [&](pc::Host& front_end) -> pc::Host& {
        page = &front_end;
        say("Room " + code + " has closed: its game again, at its own pace, with its analysis. Esc twice: play on.");
        replay.emplace(front_end, std::move(std::get<script::Script>(parsed)), [&] { beside.taken_over(watcher->log()); },
                       replay::Replay::LongWaits::told);
        return watcher.emplace(*replay, [&](const analysis::MoveLog& log, const pc::Machine& machine, bool waiting) {
            beside.looked(replay->ran_out(), log, machine, waiting);
        });
    };
    web::run_in_page(program, seating, {}, [&](const pc::RunResult& result) {
        if (watcher) beside.ended(watcher->log(), result);
        // The program's keys are the page's now: Enter follows the link that plays again,
        // which opens a new room on the same server.
        if (page) say("Room " + code + " has closed, and the game here has ended. Enter opens a new room on its server.");
    });
    web::offer_new_room(kept.address);
}

}  // namespace app
