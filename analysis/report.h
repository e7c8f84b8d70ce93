// The analysis as text for people and scripts alike: a header line, then one line per move
// that starts with the move's number, then how the game ended and a line per player.
// A line starting with "-" stands where moves typed ahead showed on no screen and could not
// be told apart; the moves listed go on from there, numbered as listed.
// Columns: number, player, the move, the value before and after it for the mover, and on
// exactly the lines of moves that made the mover's outcome worse the word "mistake" with
// the best move there was. No other line holds that word on its own ("mistakes:" in the
// summary is another word), so `grep -cw mistake` counts the mistakes.
#pragma once

#include <string>
#include <vector>

#include "analysis.h"

namespace analysis {

std::string report(const Analysis& analysis);

// The same words in their columns, for a front end that lays them out itself (the page's
// table beside a replay): one row a line of moves, the unseen stretches' rows where they
// stand, with `fields` number, player, move, before, after and the mistake's words (empty
// where none), or for an unseen stretch "-" and its words.
struct ReportRow {
    std::vector<std::string> fields;
};
std::vector<ReportRow> report_rows(const Analysis& analysis);
// The lines after the moves: how the game ended, then one line per player.
std::vector<std::string> closing_lines(const Analysis& analysis);

}  // namespace analysis
