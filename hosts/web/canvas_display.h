// The machine's screen on the page's canvas: rendered by the pixel renderer, and only the
// text rows that changed since the last picture are drawn and handed to the page.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "machine.h"
#include "picture_changes.h"
#include "renderer.h"

namespace web {

class CanvasDisplay {
public:
    CanvasDisplay();

    // Shows the machine's screen as it looks at `display_ms` on the display's clock. Does
    // nothing when neither the screen nor a blink phase it shows has changed.
    void present(const pc::Machine& machine, std::uint64_t display_ms);
    // The same for a screen that is not this page's machine (a room's, sent over the
    // network).
    void present(const render::TextScreen& screen, std::uint64_t display_ms);

    // When the machine's unchanged screen next looks different (something on it blinks);
    // nothing when it stays as it is until the program changes it.
    std::optional<std::uint64_t> next_change(const pc::Machine& machine, std::uint64_t display_ms) const;
    std::optional<std::uint64_t> next_change(const render::TextScreen& screen, std::uint64_t display_ms) const;

private:
    std::optional<host::PictureState> shown_;
    std::vector<std::uint8_t> indexed_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace web
