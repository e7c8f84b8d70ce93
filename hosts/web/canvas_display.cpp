#include "canvas_display.h"

#include <algorithm>
#include <span>

#include "browser.h"
#include "machine_screen.h"
#include "renderer.h"

namespace web {

CanvasDisplay::CanvasDisplay() : indexed_(render::kIndexedBytes), rgba_(render::kRgbaBytes) {}

void CanvasDisplay::present(const pc::Machine& machine, std::uint64_t display_ms) {
    present(host::screen_of(machine), display_ms);
}

void CanvasDisplay::present(const render::TextScreen& screen, std::uint64_t display_ms) {
    host::PictureState now = host::picture_state(screen, display_ms);
    if (shown_ == now) return;
    // Only the band of rows that differs is drawn and goes to the canvas: at a blink change
    // that is the row or two that blink, not the page.
    host::RowBand band = shown_ ? host::changed_rows(*shown_, now) : host::RowBand{};
    shown_ = now;
    render::render_indexed_rows(screen, display_ms, band.first, band.count,
                                std::span<std::uint8_t, render::kIndexedBytes>(indexed_));
    const int first_row = band.first * render::kCellHeight, rows = band.count * render::kCellHeight;
    auto begin = static_cast<std::size_t>(first_row) * render::kImageWidth;
    auto pixels = static_cast<std::size_t>(rows) * render::kImageWidth;
    render::indexed_to_rgba(std::span(indexed_).subspan(begin, pixels), std::span(rgba_).subspan(begin * 4, pixels * 4));
    show_rows(rgba_, first_row, rows);
}

std::optional<std::uint64_t> CanvasDisplay::next_change(const pc::Machine& machine, std::uint64_t display_ms) const {
    return next_change(host::screen_of(machine), display_ms);
}

std::optional<std::uint64_t> CanvasDisplay::next_change(const render::TextScreen& screen,
                                                        std::uint64_t display_ms) const {
    return host::next_picture_change(screen, display_ms);
}

}  // namespace web
