#include "report.h"

#include <algorithm>
#include <string_view>

#include "hints.h"

namespace analysis {

namespace {

using players::Player;

// Pads to `width` characters, counting UTF-8 characters rather than bytes (the slide's arrow
// is three bytes wide in the text and one on the screen).
std::string padded(std::string_view text, std::size_t width) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so the mask leaves 0x80 for them and they
    // are not counted. Two digits and a three-byte arrow, five bytes in all, count as 3 and get
    // three spaces in a column of 6. Text as wide as its column or wider comes back whole, with no
    // space after it.
    std::size_t characters = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    std::string out(text);
    if (characters < width) out.append(width - characters, ' ');
    return out;
}

int number_of(Player player) { return player == Player::first ? 1 : 2; }

std::string player_to_move(const Analysis& analysis) {
    Player next = analysis.moves.empty() ? Player::first : players::opponent(analysis.moves.back().mover);
    return "player " + std::to_string(number_of(next)) + " to move";
}

std::string after_moves(const Analysis& analysis) {
    if (analysis.moves.empty()) return "before the first move";
    return "after move " + std::to_string(analysis.moves.back().number);
}

std::string ending_line(const Analysis& analysis) {
    switch (analysis.ending) {
    case Ending::won:
        return "Player " + std::to_string(number_of(*analysis.winner)) + " wins with move " +
               std::to_string(analysis.moves.back().number) + ".";
    case Ending::quit: return "Ended by Esc + Y " + after_moves(analysis) + ", " + player_to_move(analysis) + ".";
    case Ending::broken_off: return "Stopped by Ctrl+C " + after_moves(analysis) + ", " + player_to_move(analysis) + ".";
    case Ending::out_of_keys:
        return "The keys ran out " + after_moves(analysis) + ", " + player_to_move(analysis) + ".";
    case Ending::other: return "The program ended " + after_moves(analysis) + ".";
    }
    return {};
}

std::string summary_line(const Analysis& analysis, Player player) {
    int moves = 0, mistakes = 0, first = 0;
    for (const AnalysedMove& move : analysis.moves) {
        if (move.mover != player) continue;
        ++moves;
        if (!move.mistake) continue;
        // The count is tested before it goes up, so only the first mistake sets the number:
        // mistakes at moves 3 and 7 give "2, the first at move 3".
        if (mistakes++ == 0) first = move.number;
    }
    std::string line = "Player " + std::to_string(number_of(player)) + ": " + std::to_string(moves) +
                       (moves == 1 ? " move" : " moves") + ", mistakes: ";
    if (mistakes == 0) return line + "none";
    return line + std::to_string(mistakes) + ", the first at move " + std::to_string(first);
}

}  // namespace

std::vector<ReportRow> report_rows(const Analysis& analysis) {
    std::vector<ReportRow> rows;
    // Said where it happened, on a line of its own that starts with no number.
    auto unseen_at = [&](std::size_t listed) {
        if (std::count(analysis.unseen.begin(), analysis.unseen.end(), listed) > 0)
            rows.push_back(
                {{"-", "moves typed ahead showed on no screen here, and more than one way of play fits: left out"}});
    };
    std::size_t listed = 0;
    for (const AnalysedMove& move : analysis.moves) {
        unseen_at(listed++);
        rows.push_back({{std::to_string(move.number), std::to_string(number_of(move.mover)),
                         players::move_words(move.move), players::value_words(move.before),
                         players::value_words(move.after),
                         move.mistake ? "mistake, best " + players::move_words(*move.best) : ""}});
    }
    unseen_at(listed);
    return rows;
}

std::vector<std::string> closing_lines(const Analysis& analysis) {
    return {ending_line(analysis), summary_line(analysis, Player::first), summary_line(analysis, Player::second)};
}

std::string report(const Analysis& analysis) {
    // The widths of the columns but the last, each padded to its width.
    constexpr std::size_t kWidths[] = {6, 8, 6, 12, 12};
    auto line_of = [&](const std::vector<std::string>& fields) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            bool last = i + 1 == fields.size() || (i + 2 == fields.size() && fields.back().empty());
            if (last) return line + fields[i];
            line += padded(fields[i], i < std::size(kWidths) ? kWidths[i] : 0);
        }
        return line;
    };
    std::string out = line_of({"#", "player", "move", "before", "after"}) + "\n";
    for (const ReportRow& row : report_rows(analysis)) {
        // An unseen stretch's words start at the second column.
        out += row.fields.size() == 2 ? padded(row.fields[0], kWidths[0]) + row.fields[1] : line_of(row.fields);
        out += "\n";
    }
    for (const std::string& line : closing_lines(analysis)) out += line + "\n";
    return out;
}

}  // namespace analysis
