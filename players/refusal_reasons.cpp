#include "refusal_reasons.h"

#include "scan_codes.h"

namespace players {

namespace {

std::string cell_number(int cell) { return std::to_string(cell + 1); }

struct Slide {
    std::uint8_t scan;
    const char* name;
    int row_step, column_step;
};
constexpr Slide kSlides[] = {{pc::scan::left, "left", 0, -1},
                             {pc::scan::right, "right", 0, 1},
                             {pc::scan::up, "up", -1, 0},
                             {pc::scan::down, "down", 1, 0}};

bool free_cell(const ScreenView& view, int cell) { return view.cells[cell] == Player::none; }

}  // namespace

std::optional<int> placement_cell(pc::Key key) {
    using namespace pc::scan;
    if (key.scan >= digit1 && key.scan < digit1 + 9) return key.scan - digit1;
    // The keypad's digits in the order of their scan codes: 7 8 9 - 4 5 6 + 1 2 3.
    constexpr int kKeypad[] = {6, 7, 8, -1, 3, 4, 5, -1, 0, 1, 2};
    if (key.scan >= keypad7 && key.scan <= keypad3 && kKeypad[key.scan - keypad7] >= 0) return kKeypad[key.scan - keypad7];
    return std::nullopt;
}

// The program reads keys by their scan codes alone (the keypad's 4 is Left as well), and so
// does this.
std::string refusal_reason(const ScreenView& asked, pc::Key key) {
    if (asked.kind != ScreenView::Kind::board || asked.box || !asked.turn) return {};
    if (asked.prompt == ScreenView::Prompt::place) {
        if (key.scan == pc::scan::esc) return {};
        auto cell = placement_cell(key);
        if (!cell) return "that key is no cell: 1 to 9 place a symbol";
        if (!asked.cells[*cell] || free_cell(asked, *cell)) return {};
        return "cell " + cell_number(*cell) + " is taken";
    }
    if (asked.prompt != ScreenView::Prompt::move || !asked.selected_cell) return {};
    int from = *asked.selected_cell;
    for (const Slide& slide : kSlides) {
        if (key.scan != slide.scan) continue;
        int row = from / 3 + slide.row_step, column = from % 3 + slide.column_step;
        if (row < 0 || row > 2 || column < 0 || column > 2)
            return cell_number(from) + " cannot slide " + slide.name + ": the board ends there";
        int to = row * 3 + column;
        if (!asked.cells[to] || free_cell(asked, to)) return {};
        return "cell " + cell_number(to) + " is taken";
    }
    return {};
}

}  // namespace players
