#include "canvas_display.h"

#include <array>
#include <span>

#include "browser.h"
#include "machine_screen.h"
#include "renderer.h"

namespace web {

namespace {

// A moment of each blink phase on the display's clock, in the page's order: both shown,
// the cursor hidden, the characters hidden, both hidden (the cursor flips twice as fast).
std::array<std::uint64_t, 4> phase_moments() {
    std::array<std::uint64_t, 4> moments{};
    for (std::size_t phase = 1; phase < moments.size(); ++phase)
        moments[phase] = render::next_blink_change(moments[phase - 1]);
    return moments;
}

}  // namespace

CanvasDisplay::CanvasDisplay() : indexed_(render::kIndexedBytes), rgba_(render::kRgbaBytes) {}

void CanvasDisplay::present(const pc::Machine& machine) { present(host::screen_of(machine)); }

void CanvasDisplay::present(const render::TextScreen& screen) {
    // The state at the display's start: every phase's picture follows from it alone.
    host::PictureState now = host::picture_state(screen, 0);
    if (shown_ == now) return;
    // Only the band of rows that differs is drawn and goes to the canvases.
    host::RowBand band = shown_ ? host::changed_rows(*shown_, now) : host::RowBand{};
    shown_ = now;
    const int first_row = band.first * render::kCellHeight, rows = band.count * render::kCellHeight;
    auto begin = static_cast<std::size_t>(first_row) * render::kImageWidth;
    auto pixels = static_cast<std::size_t>(rows) * render::kImageWidth;
    static const std::array<std::uint64_t, 4> kMoments = phase_moments();
    for (std::size_t phase = 0; phase < kMoments.size(); ++phase) {
        render::render_indexed_rows(screen, kMoments[phase], band.first, band.count,
                                    std::span<std::uint8_t, render::kIndexedBytes>(indexed_));
        render::indexed_to_rgba(std::span(indexed_).subspan(begin, pixels),
                                std::span(rgba_).subspan(begin * 4, pixels * 4));
        show_rows(rgba_, first_row, rows, static_cast<int>(phase));
    }
    // The cursor flips every quarter of the cycle, the characters every half.
    std::optional<std::uint64_t> change = host::next_picture_change(screen, 0);
    int quarters = !change ? 0 : *change < kMoments[2] ? 1 : 2;
    if (quarters != blink_quarters_) blink_every(quarters);
    blink_quarters_ = quarters;
}

}  // namespace web
