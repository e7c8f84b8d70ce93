#include "analysis_beside.h"

#include <string>
#include <vector>

#include "browser.h"
#include "move_watcher.h"
#include "report.h"
#include "solver.h"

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

analysis::Analysis value(const players::MoveLog& log, analysis::Ending ending) {
    return analysis::analyse(log, ending, players::solved_game());
}

}  // namespace

void AnalysisBeside::looked(bool keys_ran_out, const players::MoveLog& log, const pc::Machine& machine, bool waiting) {
    if (over_) return;
    // Where the runner would find no more keys for a waiting program: --analyse ends there.
    if (waiting && keys_ran_out && machine.keyboard.empty()) {
        finish(log, analysis::Ending::out_of_keys);
        say_("The replay is over: from here the game is yours, both sides at this keyboard.");
        return;
    }
    if (log.moves().size() == moves_ && log.unseen().size() == unseen_) return;
    moves_ = log.moves().size();
    unseen_ = log.unseen().size();
    web::show_analysis(page_rows(value(log, analysis::Ending::other)), "");
}

void AnalysisBeside::taken_over(const players::MoveLog& log) {
    if (over_) return;
    over_ = true;
    analysis::Analysis values = value(log, analysis::Ending::other);
    std::string where =
        values.moves.empty() ? "before the first move" : "after move " + std::to_string(values.moves.back().number);
    web::show_analysis(page_rows(values), "The replay was stopped " + where + ".\n");
    say_("You stopped the replay: from here the game is yours, both sides at this keyboard.");
}

void AnalysisBeside::ended(const players::MoveLog& log, const pc::RunResult& result) {
    if (!over_) finish(log, analysis::ending_of(result, log));
}

void AnalysisBeside::finish(const players::MoveLog& log, analysis::Ending ending) {
    over_ = true;
    analysis::Analysis values = value(log, ending);
    web::show_analysis(page_rows(values), page_lines(analysis::closing_lines(values)));
}

}  // namespace app
