#include "kept_game_page.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "browser.h"
#include "move_watcher.h"
#include "protocol.h"
#include "replay.h"
#include "report.h"
#include "script.h"
#include "solver.h"
#include "web_host.h"

namespace app {

namespace {

// The rows as the page takes them: a line each, its cells separated by tabs.
std::string page_rows(const analysis::Analysis& values) {
    std::string text;
    for (const analysis::ReportRow& row : analysis::report_rows(values)) {
        for (std::size_t i = 0; i < row.fields.size(); ++i) text += (i ? "\t" : "") + row.fields[i];
        text += "\n";
    }
    return text;
}

std::string page_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Shows the analysis of what the watcher has read so far, at each screen that adds a move,
// and once the replay is over, how the game ended there. After that the game is the
// person's, and nothing more is valued.
class AnalysisBeside {
public:
    // Who calls: the move watcher over the replay, at each screen.
    void looked(const replay::Replay& replay, const analysis::MoveLog& log, const pc::Machine& machine, bool waiting) {
        if (over_) return;
        // Where the runner would find no more keys for a waiting program: --analyse ends there.
        if (waiting && replay.ran_out() && machine.keyboard.empty()) {
            finish(log, analysis::Ending::out_of_keys);
            web::show_strip("The replay is over: from here the game is yours, both sides at this keyboard.");
            return;
        }
        if (!replay.playing() && !replay.ran_out()) {
            over_ = true;
            analysis::Analysis values = value(log, analysis::Ending::other);
            std::string where = values.moves.empty() ? "before the first move"
                                                     : "after move " + std::to_string(values.moves.back().number);
            web::show_analysis(page_rows(values), "The replay was stopped " + where + ".\n");
            web::show_strip("You stopped the replay: from here the game is yours, both sides at this keyboard.");
            return;
        }
        if (log.moves().size() == moves_ && log.unseen().size() == unseen_) return;
        moves_ = log.moves().size();
        unseen_ = log.unseen().size();
        web::show_analysis(page_rows(value(log, analysis::Ending::other)), "");
    }

    // Who calls: the page, once the program has ended.
    void ended(const analysis::MoveLog& log, const pc::RunResult& result) {
        if (!over_) finish(log, analysis::ending_of(result, log));
    }

private:
    static analysis::Analysis value(const analysis::MoveLog& log, analysis::Ending ending) {
        return analysis::analyse(log, ending, players::solved_game());
    }

    void finish(const analysis::MoveLog& log, analysis::Ending ending) {
        over_ = true;
        analysis::Analysis values = value(log, ending);
        web::show_analysis(page_rows(values), page_lines(analysis::closing_lines(values)));
    }

    // What was shown last; none at first, so the first screen shows the table.
    std::size_t moves_ = static_cast<std::size_t>(-1), unseen_ = static_cast<std::size_t>(-1);
    bool over_ = false;
};

}  // namespace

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
    web::show_strip("Room " + code +
                    " has closed: its game again, at its own pace, with its analysis. Esc twice: play on.");
    std::optional<replay::Replay> replay;
    std::optional<analysis::MoveWatcher> watcher;
    AnalysisBeside beside;
    pc::Seating seating = [&](pc::Host& front_end) -> pc::Host& {
        replay.emplace(front_end, std::move(std::get<script::Script>(parsed)));
        return watcher.emplace(*replay, [&](const analysis::MoveLog& log, const pc::Machine& machine, bool waiting) {
            beside.looked(*replay, log, machine, waiting);
        });
    };
    web::run_in_page(program, seating, {}, [&](const pc::RunResult& result) {
        if (watcher) beside.ended(watcher->log(), result);
    });
    web::offer_new_room(kept.address);
}

}  // namespace app
