#include "canvas_display.h"

#include <algorithm>
#include <span>

#include "browser.h"
#include "machine_screen.h"
#include "renderer.h"

namespace web {

CanvasDisplay::CanvasDisplay()
    : indexed_(render::kIndexedBytes), previous_(render::kIndexedBytes), rgba_(render::kRgbaBytes) {}

void CanvasDisplay::present(const pc::Machine& machine, std::uint64_t display_ms) {
    present(host::screen_of(machine), display_ms);
}

void CanvasDisplay::present(const render::TextScreen& screen, std::uint64_t display_ms) {
    host::PictureState now = host::picture_state(screen, display_ms);
    if (shown_ == now) return;
    bool first = !shown_;
    shown_ = now;

    render::render_indexed(screen, display_ms, std::span<std::uint8_t, render::kIndexedBytes>(indexed_));
    // Only the band of pixel rows that differs goes to the canvas.
    int first_row = 0, last_row = render::kImageHeight - 1;
    if (!first) {
        auto row_differs = [this](int y) {
            auto offset = static_cast<std::ptrdiff_t>(y) * render::kImageWidth;
            return !std::equal(indexed_.begin() + offset, indexed_.begin() + offset + render::kImageWidth,
                               previous_.begin() + offset);
        };
        while (first_row <= last_row && !row_differs(first_row)) ++first_row;
        while (last_row >= first_row && !row_differs(last_row)) --last_row;
    }
    if (first_row <= last_row) {
        auto begin = static_cast<std::size_t>(first_row) * render::kImageWidth;
        auto pixels = static_cast<std::size_t>(last_row + 1 - first_row) * render::kImageWidth;
        render::indexed_to_rgba(std::span(indexed_).subspan(begin, pixels), std::span(rgba_).subspan(begin * 4, pixels * 4));
        show_rows(rgba_, first_row, last_row - first_row + 1);
    }
    std::swap(indexed_, previous_);
}

std::optional<std::uint64_t> CanvasDisplay::next_change(const pc::Machine& machine, std::uint64_t display_ms) const {
    return next_change(host::screen_of(machine), display_ms);
}

std::optional<std::uint64_t> CanvasDisplay::next_change(const render::TextScreen& screen,
                                                        std::uint64_t display_ms) const {
    return host::next_picture_change(screen, display_ms);
}

}  // namespace web
