/*
 * Turns screens sampled in time order into the frames of a GIF. When the screen changes, sample
 * first draws the blink changes the old one still owes, then the new one. The timeline hands
 * pictures back to write, which adds them to the file until an error or the size limit stops it.
 */
#include "gif_replay.h"

#include <algorithm>

namespace pictures {

// The callback keeps `this`, so the object must stay at one address; the deleted copy operations
// see to that.
GifReplay::GifReplay(GifFile file, int scale, std::uint64_t limit)
    : file_(std::move(file)), scale_(scale), limit_(limit), timeline_([this](const IndexedImage& picture, int delay_cs) {
          write(picture, delay_cs);
      }) {}

GifReplay::Shown GifReplay::copy(const render::TextScreen& screen) {
    Shown shown{{}, screen.cursor_row, screen.cursor_column, screen.cursor_shape, screen.mouse_cell};
    std::copy(screen.page.begin(), screen.page.end(), shown.page.begin());
    return shown;
}

bool GifReplay::blinks(const Shown& shown) {
    const bool cursor_on_screen = shown.cursor_shape != render::CursorShape::hidden && shown.cursor_row >= 0 &&
                                  shown.cursor_row < render::kRows && shown.cursor_column >= 0 &&
                                  shown.cursor_column < render::kColumns;
    if (cursor_on_screen) return true;
    // Odd bytes are the attributes, and bit 7 of an attribute makes its cell blink.
    for (std::size_t i = 1; i < shown.page.size(); i += 2)
        if (shown.page[i] & 0x80) return true;
    return false;
}

void GifReplay::write(const IndexedImage& picture, int delay_cs) {
    if (error_ || stopped_at_) return;
    if (!file_.add_frame(picture, delay_cs)) {
        error_ = file_.error();
        return;
    }
    if (file_.bytes_written() < limit_) return;
    // Full: closed here, as a file that shows the run up to this frame.
    stopped_at_ = last_picture_at_;
    if (!file_.close()) error_ = file_.error();
}

void GifReplay::show_phases_before(std::uint64_t t) {
    if (!current_ || !blinks(*current_)) return;
    // A change exactly at `t` is left out, since the next screen is drawn at that moment. Showing
    // a picture can reach the limit, so every round tests for it.
    for (auto change = render::next_blink_change(rendered_at_); change < t && !stopped_at_;
         change = render::next_blink_change(change)) {
        // Set before show, because write may run inside it and take this value for `stopped_at_`.
        last_picture_at_ = change;
        timeline_.show(change, render_scaled(current_->view(), change, scale_));
        rendered_at_ = change;
    }
}

void GifReplay::sample(std::uint64_t t, const render::TextScreen& screen) {
    if (stopped_at_ || error_) return;  // nothing more is written: nothing more is drawn
    Shown shown = copy(screen);
    // An unchanged screen only moves time on; its phase changes are drawn when it goes.
    if (current_ && shown == *current_) return;
    // Must come before `current_` is replaced: these pictures still show the old screen.
    show_phases_before(t);
    current_ = std::move(shown);
    rendered_at_ = t;
    last_picture_at_ = t;
    timeline_.show(t, render_scaled(current_->view(), t, scale_));
}

void GifReplay::finish(std::uint64_t t) {
    if (stopped_at_) return;
    show_phases_before(t);
    timeline_.end(t);
    if (!file_.close() && !error_) error_ = file_.error();
}

}  // namespace pictures
