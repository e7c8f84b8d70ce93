/*
 * Reduces a screen at a given time to a comparable state, and compares two such states to find the
 * rows to redraw. A blink phase that nothing on the screen follows is recorded as visible, so its
 * flips leave the states equal. For waiting, the blink changes are searched forward from a given
 * time and the result is merged with the caller's other deadlines. Nothing is remembered between
 * calls: the caller keeps the earlier state.
 */
#include "picture_changes.h"

#include <algorithm>

namespace host {

namespace {

bool cursor_shown(const render::TextScreen& screen) { return screen.cursor_shape != render::CursorShape::hidden; }

// The attribute's top bit: the character blinks.
bool characters_blink(const render::TextScreen& screen) {
    // Each cell is a character byte followed by its attribute, so the attributes sit at the odd
    // offsets.
    for (std::size_t at = 1; at < screen.page.size(); at += 2)
        if (screen.page[at] & 0x80) return true;
    return false;
}

}  // namespace

PictureState picture_state(const render::TextScreen& screen, std::uint64_t display_ms) {
    PictureState state;
    std::copy(screen.page.begin(), screen.page.end(), state.page.begin());
    state.cursor_row = screen.cursor_row;
    state.cursor_column = screen.cursor_column;
    state.cursor_shape = screen.cursor_shape;
    state.mouse_cell = screen.mouse_cell;
    state.characters_visible = !characters_blink(screen) || render::characters_visible(display_ms);
    state.cursor_visible = !cursor_shown(screen) || render::cursor_visible(display_ms);
    return state;
}

std::optional<std::uint64_t> next_picture_change(const render::TextScreen& screen, std::uint64_t display_ms) {
    bool cursor = cursor_shown(screen);
    if (!cursor && !characters_blink(screen)) return std::nullopt;
    // Without a cursor only the characters' phase matters, which flips at every other
    // change of the cursor's.
    std::uint64_t at = display_ms;
    // At least one step is taken, so the result is a later change. With a cursor the first one
    // counts; without, the loop goes on until the characters' phase differs from that at
    // display_ms.
    do {
        at = render::next_blink_change(at);
    } while (!cursor && render::characters_visible(at) == render::characters_visible(display_ms));
    return at;
}

RowBand changed_rows(const PictureState& before, const PictureState& now) {
    // Starts as an empty band, last below first, which the first marked row replaces. Rows off the
    // page are ignored.
    int first = render::kRows, last = -1;
    auto mark = [&](int row) {
        if (row < 0 || row >= render::kRows) return;
        first = std::min(first, row);
        last = std::max(last, row);
    };
    const bool blink_flipped = before.characters_visible != now.characters_visible;
    for (int row = 0; row < render::kRows; ++row) {
        for (int column = 0; column < render::kColumns; ++column) {
            auto at = static_cast<std::size_t>(row * render::kColumns + column) * 2;
            // Testing only the new attribute for blinking is enough, since a cell whose attribute
            // changed is already caught by the comparison before it.
            if (before.page[at] != now.page[at] || before.page[at + 1] != now.page[at + 1] ||
                (blink_flipped && (now.page[at + 1] & 0x80))) {
                mark(row);
                break;
            }
        }
    }
    if (before.cursor_row != now.cursor_row || before.cursor_column != now.cursor_column ||
        before.cursor_shape != now.cursor_shape || before.cursor_visible != now.cursor_visible) {
        // The old row must be redrawn to remove the cursor and the new one to show it; when only
        // its blink flipped, both are the same row.
        mark(before.cursor_row);
        mark(now.cursor_row);
    }
    if (before.mouse_cell != now.mouse_cell) {
        if (before.mouse_cell) mark(before.mouse_cell->first);
        if (now.mouse_cell) mark(now.mouse_cell->first);
    }
    if (last < first) return {};  // nothing of ours changed: draw it all
    // One band covers everything between the outermost changes: rows 3 and 7 give first 3 and
    // count 5, so rows 4 to 6 are redrawn too.
    return {first, last - first + 1};
}

std::optional<std::uint64_t> wake_time(const render::TextScreen& screen, std::uint64_t now_ms,
                                       std::initializer_list<std::optional<std::uint64_t>> others) {
    std::optional<std::uint64_t> wake = next_picture_change(screen, now_ms);
    // Absent deadlines are skipped, and the first present one is taken if the picture never
    // changes. With a blink at 500 and a delay ending at 300, the result is 300.
    for (const auto& other : others)
        if (other && (!wake || *other < *wake)) wake = other;
    return wake;
}

}  // namespace host
