// The machine's screen on the page's canvas: rendered by the pixel renderer, and only the
// pixel rows that changed since the last picture are handed to the page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "machine.h"
#include "renderer.h"

namespace web {

class CanvasDisplay {
public:
    CanvasDisplay();

    // Shows the machine's screen as it looks at `display_ms` on the display's clock. Does
    // nothing when neither the screen nor a blink phase it uses has changed.
    void present(const pc::Machine& machine, std::uint64_t display_ms);

    // When the last picture presented next changes by itself (something on it blinks);
    // nothing when it stays as it is until the machine changes it.
    std::optional<std::uint64_t> next_change(std::uint64_t display_ms) const;

private:
    // Everything the picture depends on, to tell cheaply whether it changed.
    struct Shown {
        std::array<std::uint8_t, render::kPageBytes> page{};
        int cursor_row = -1, cursor_column = -1;
        render::CursorShape cursor_shape = render::CursorShape::hidden;
        std::optional<std::pair<int, int>> mouse_cell;
        bool characters_visible = true, cursor_visible = true;
        bool operator==(const Shown&) const = default;
    };

    std::optional<Shown> shown_;
    bool blinks_ = false;         // something on the picture blinks
    bool cursor_blinks_ = false;  // the cursor shows, and blinks
    std::vector<std::uint8_t> indexed_, previous_;
    std::vector<std::uint32_t> rgba_;
};

}  // namespace web
