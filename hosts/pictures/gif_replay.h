// The whole run as an animated GIF on the virtual clock: the page as the program leaves it
// each time it hands control to the host, and every blink and cursor phase in between.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "frame_timeline.h"
#include "gif_file.h"
#include "renderer.h"

namespace pictures {

class GifReplay {
public:
    // The GIF stops, closed as a whole file, with the first frame that takes it to `limit`
    // bytes; the run goes on without it.
    GifReplay(GifFile file, int scale, std::uint64_t limit);
    GifReplay(const GifReplay&) = delete;
    GifReplay& operator=(const GifReplay&) = delete;

    // The screen as it shows from `t` on.
    void sample(std::uint64_t t, const render::TextScreen& screen);
    // The run ended at `t`: the last frame is written and the file finished.
    void finish(std::uint64_t t);
    const std::optional<std::string>& error() const { return error_; }
    // Where the GIF stopped at its limit: the moment of its last picture.
    const std::optional<std::uint64_t>& stopped_at() const { return stopped_at_; }

private:
    // A copy of what the adapter shows, so a later page can be told apart from it.
    struct Shown {
        std::array<std::uint8_t, render::kPageBytes> page;
        int cursor_row, cursor_column;
        render::CursorShape cursor_shape;
        std::optional<std::pair<int, int>> mouse_cell;
        friend bool operator==(const Shown&, const Shown&) = default;
        render::TextScreen view() const {
            return {page, cursor_row, cursor_column, cursor_shape, mouse_cell};
        }
    };
    static Shown copy(const render::TextScreen& screen);
    // Whether the picture depends on the blink phases at all.
    static bool blinks(const Shown& shown);
    // The phase changes of the current screen after the last picture and before `t`.
    void show_phases_before(std::uint64_t t);
    void write(const IndexedImage& picture, int delay_cs);

    GifFile file_;
    int scale_;
    std::uint64_t limit_;
    std::uint64_t last_picture_at_ = 0;
    std::optional<std::uint64_t> stopped_at_;
    FrameTimeline timeline_;
    std::optional<Shown> current_;
    std::uint64_t rendered_at_ = 0;
    std::optional<std::string> error_;
};

}  // namespace pictures
