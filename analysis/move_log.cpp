#include "move_log.h"

#include <string_view>

#include "screen_reader.h"

namespace analysis {

namespace {

using players::Move;
using players::Position;

// The box the program shows over a finished board, for either player.
constexpr std::string_view kWinMessage = "WON BY PLAYWER ";
constexpr std::string_view kExitQuestion = "ARE YOU SURE TO EXIT";

bool agrees(const Position& position, const players::BoardShown& board) {
    for (int cell = 0; cell < players::kCells; ++cell)
        if (board[cell] && *board[cell] != position.cells[cell]) return false;
    return true;
}

}  // namespace

void MoveLog::note(const Position& before, Move move) { moves_.push_back({before, move}); }

void MoveLog::look(const pc::VideoBuffer& page) {
    if (winner_) return;
    if (auto request = players::read_move_request(page)) {
        exit_question_ = false;
        const Position& now = request->position;
        if (asked_ && *asked_ != now) {
            for (Move move : players::legal_moves(*asked_)) {
                if (players::after(*asked_, move) != now) continue;
                note(*asked_, move);
                break;
            }
        }
        asked_ = now;
        return;
    }
    if (players::page_shows(page, kExitQuestion)) {
        exit_question_ = true;
        return;
    }
    if (!asked_ || !players::page_shows(page, kWinMessage)) return;
    players::BoardShown board = players::read_board(page);
    for (Move move : players::legal_moves(*asked_)) {
        Position made = players::after(*asked_, move);
        if (!made.finished() || !agrees(made, board)) continue;
        note(*asked_, move);
        winner_ = asked_->to_move;
        return;
    }
}

}  // namespace analysis
