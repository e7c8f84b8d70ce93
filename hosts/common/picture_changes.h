// When a pixel front end's picture changes: everything the renderer's picture of a screen
// depends on at a moment, so a front end that redraws only on change can tell cheaply
// whether it must, and when an unchanged screen next changes by itself (the blink).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

#include "renderer.h"

namespace host {

// The picture of `screen` at one moment, as far as it can differ from another: equal
// states render to equal pixels. A blink phase counts only while something on the screen
// follows it.
struct PictureState {
    std::array<std::uint8_t, render::kPageBytes> page{};
    int cursor_row = 0, cursor_column = 0;
    render::CursorShape cursor_shape = render::CursorShape::hidden;
    std::optional<std::pair<int, int>> mouse_cell;
    bool characters_visible = true, cursor_visible = true;
    friend bool operator==(const PictureState&, const PictureState&) = default;
};

PictureState picture_state(const render::TextScreen& screen, std::uint64_t display_ms);

// The first moment after `display_ms` at which the picture of the unchanged `screen`
// changes; nothing while nothing on it blinks. Flips of a phase the screen does not show
// (the cursor's, while it is hidden) are skipped.
std::optional<std::uint64_t> next_picture_change(const render::TextScreen& screen, std::uint64_t display_ms);

// A run of text rows: the part of the picture a front end redraws.
struct RowBand {
    int first = 0, count = render::kRows;
    friend bool operator==(const RowBand&, const RowBand&) = default;
};

// The text rows whose pixels differ between the pictures of two states: the rows whose
// cells changed or blink through a flipped phase, the cursor's old and new rows, the
// pointer's. All rows where nothing of the page, the cursor or the pointer differs (a
// front end that lost its picture draws it whole).
RowBand changed_rows(const PictureState& before, const PictureState& now);

// When a front end waiting on `screen` must wake: the earliest of the picture's next change
// and `others` (the end of a delay, the next key repeat); nothing when none is due.
std::optional<std::uint64_t> wake_time(const render::TextScreen& screen, std::uint64_t now_ms,
                                       std::initializer_list<std::optional<std::uint64_t>> others);

}  // namespace host
