#include "refusal_reasons.h"

#include "keystrokes.h"
#include "scan_codes.h"
#include "screen_words.h"

namespace players {

namespace {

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
        if (key.scan != slide.arrow.key.scan) continue;
        auto to = slide_target(from, slide);
        if (!to) {
            std::string way(slide.arrow.token);
            way[0] = static_cast<char>(way[0] - 'A' + 'a');
            return cell_number(from) + " cannot slide " + way + ": the board ends there";
        }
        if (!asked.cells[*to] || free_cell(asked, *to)) return {};
        return "cell " + cell_number(*to) + " is taken";
    }
    return {};
}

}  // namespace players
