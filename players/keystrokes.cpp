#include "keystrokes.h"

#include <cassert>

#include "scan_codes.h"

namespace players {

namespace {

constexpr Keystroke kTab{{pc::scan::tab, '\t'}, "Tab"};
constexpr Keystroke kLeft{{pc::scan::left, 0}, "Left"};
constexpr Keystroke kRight{{pc::scan::right, 0}, "Right"};
constexpr Keystroke kUp{{pc::scan::up, 0}, "Up"};
constexpr Keystroke kDown{{pc::scan::down, 0}, "Down"};
constexpr std::string_view kDigitTokens[kCells] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};

// Which of the mover's symbols, counted in cell order, stands on `cell`: Tab steps through
// them in that order.
int rank_among_own(const Position& position, int cell) {
    int rank = 0;
    for (int c = 0; c < cell; ++c) rank += position.cells[c] == position.to_move;
    return rank;
}

}  // namespace

std::vector<Keystroke> keys_for(const Position& position, Move move, int selected_cell) {
    if (move.placing()) {
        char digit = static_cast<char>('1' + move.to);
        return {{{*pc::scan::of_digit(digit), static_cast<std::uint8_t>(digit)}, kDigitTokens[move.to]}};
    }
    std::vector<Keystroke> keys;
    int tabs = (rank_among_own(position, move.from) - rank_among_own(position, selected_cell) + kSymbolsEach) % kSymbolsEach;
    keys.assign(static_cast<std::size_t>(tabs), kTab);
    for (const Slide& slide : kSlides)
        if (slide_target(move.from, slide) == move.to) keys.push_back(slide.arrow);
    assert(keys.size() == static_cast<std::size_t>(tabs) + 1);
    return keys;
}

const Slide kSlides[4] = {{kLeft, 0, -1}, {kRight, 0, 1}, {kUp, -1, 0}, {kDown, 1, 0}};

std::optional<int> slide_target(int cell, const Slide& slide) {
    int row = cell / 3 + slide.row_step, column = cell % 3 + slide.column_step;
    if (row < 0 || row > 2 || column < 0 || column > 2) return std::nullopt;
    return row * 3 + column;
}

bool next_to(int a, int b) {
    for (const Slide& slide : kSlides)
        if (slide_target(a, slide) == b) return true;
    return false;
}

}  // namespace players
