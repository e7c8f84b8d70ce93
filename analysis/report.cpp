/*
 * Lays the analysis out as plain text: a header, a row per move, a sentence on the ending and a
 * summary for each player. The report is built in one string, its columns padded with spaces, with
 * a notice slipped in wherever the log lost track of the moves. The helpers each make one piece
 * and read the analysis without changing it. Nothing is printed here; the caller gets the string
 * and writes it.
 */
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

std::string report(const Analysis& analysis) {
    constexpr std::size_t kNumber = 6, kPlayer = 8, kMove = 6, kValue = 12;
    std::string out = padded("#", kNumber) + padded("player", kPlayer) + padded("move", kMove) +
                      padded("before", kValue) + "after\n";
    // Said where it happened, on a line of its own that starts with no number.
    auto unseen_at = [&](std::size_t listed) {
        // Several stretches lost at the same place give one line, since only the presence of the
        // number matters.
        if (std::count(analysis.unseen.begin(), analysis.unseen.end(), listed) > 0)
            out += "-     moves typed ahead showed on no screen here, and more than one way of play fits: left out\n";
    };
    std::size_t listed = 0;
    for (const AnalysedMove& move : analysis.moves) {
        // Asks with the number of rows already written: an entry of 2 in unseen puts the notice
        // between the second and third rows.
        unseen_at(listed++);
        std::string line = padded(std::to_string(move.number), kNumber) +
                           padded(std::to_string(number_of(move.mover)), kPlayer) +
                           padded(players::move_words(move.move), kMove) +
                           padded(players::value_words(move.before), kValue);
        // The value after is padded only where more text follows, so the other rows do not end in
        // padding.
        if (move.mistake)
            line += padded(players::value_words(move.after), kValue) + "mistake, best " + players::move_words(*move.best);
        else
            line += players::value_words(move.after);
        out += line + "\n";
    }
    // A stretch after the last listed move has no row to stand before, so it is asked for once
    // more here.
    unseen_at(listed);
    out += ending_line(analysis) + "\n";
    out += summary_line(analysis, Player::first) + "\n";
    out += summary_line(analysis, Player::second) + "\n";
    return out;
}

}  // namespace analysis
