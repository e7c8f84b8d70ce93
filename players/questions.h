// Questions a player who cannot see the screen asks without leaving the game: the board,
// whose symbols stand where, where the selected symbol can slide, the last move, the last
// sentence again, and the moves so far. Each is a key that never reaches the program: the
// words front ends take it before the game sees it (at the title any key starts the game,
// while placing any other key is refused, so no key is free otherwise).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard.h"
#include "move_log.h"
#include "scan_codes.h"
#include "screen_reader.h"
#include "screen_words.h"

namespace players {

class CellMoves;

enum class Question { board, symbols, slides, last_move, moves, again };

// The keys that ask, one table for every words front end. Function keys that no common
// screen reader takes by default: yasr's keys are Ctrl and Alt ones, Orca's and NVDA's
// function keys go with their own modifier. F1 is the game's help, F5 reloads a page and
// F6 leaves the page's game, so those are not questions.
struct QuestionKey {
    Question question;
    std::uint8_t scan;      // the PC's scan code for the key, as every front end decodes it
    std::string_view name;  // "F2"
    std::string_view asks;  // "the board", for the key help
};
inline constexpr QuestionKey kQuestionKeys[] = {
    {Question::board, pc::scan::f1 + 1, "F2", "the board"},
    {Question::symbols, pc::scan::f1 + 2, "F3", "whose symbols stand where"},
    {Question::slides, pc::scan::f1 + 3, "F4", "where the selected symbol can slide"},
    {Question::last_move, pc::scan::f1 + 6, "F7", "the last move"},
    {Question::moves, pc::scan::f1 + 7, "F8", "the moves so far"},
    {Question::again, pc::scan::f1 + 8, "F9", "the last sentence again"},
};

// The question `key` asks, if it is one of the table's (F2 with no Shift, Ctrl or Alt).
std::optional<Question> question_of(pc::Key key);

// The keys in words for the key help and --help: "F2 the board, F3 your symbols and ...".
std::string question_keys_help();

// What a question is answered from: the screen now, the moves read off the screens so
// far, the last sentence told, who plays which side, and with moves by cell numbers, the
// cell typed so far (the person never sees the game's Tab selection then).
struct Asked {
    const ScreenView& view;
    const MoveLog& moves;
    const std::string& last_sentence;
    const Sides& sides;
    const CellMoves* cell_moves = nullptr;  // nothing: slides are typed with Tab and the arrows
};

// A move as the list of moves gives it, as the analysis lists them: "Player 1: 5" for a
// placement, "Your friend: 4→5" for a slide.
std::string move_entry(const PlayedMove& played, const Sides& sides);
// Who calls: the page, for its log of the moves so far. Each move of `log` so.
std::vector<std::string> move_entries(const MoveLog& log, const Sides& sides);
// Who calls: the page, for what stands before its log: where `log` began in mid-game, the
// words on the moves before it ("Moves before you came in are not known."), else nothing;
// and the number of the log's first move.
std::string moves_before(const MoveLog& log, const Sides& sides);
std::size_t first_move_number(const MoveLog& log);

// Who calls: the narrator, for a words front end that took a question key. The answer as
// lines, each a sentence or a few.
std::vector<std::string> answer(Question question, const Asked& asked);

}  // namespace players
