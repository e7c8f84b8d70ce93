#include "picture_changes.h"

#include <algorithm>

namespace host {

namespace {

bool cursor_shown(const render::TextScreen& screen) { return screen.cursor_shape != render::CursorShape::hidden; }

// The attribute's top bit: the character blinks.
bool characters_blink(const render::TextScreen& screen) {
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
    do {
        at = render::next_blink_change(at);
    } while (!cursor && render::characters_visible(at) == render::characters_visible(display_ms));
    return at;
}

}  // namespace host
