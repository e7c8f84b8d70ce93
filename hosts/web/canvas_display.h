// The machine's screen on the page's canvas: rendered by the pixel renderer, and only the
// text rows that changed since the last picture are drawn and handed to the page.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "machine.h"
#include "picture_changes.h"

namespace web {

class CanvasDisplay {
public:
    CanvasDisplay();

    // Shows the machine's screen as it looks at `display_ms` on the display's clock. Does
    // nothing when neither the screen nor a blink phase it shows has changed.
    void present(const pc::Machine& machine, std::uint64_t display_ms);

private:
    std::optional<host::PictureState> shown_;
    std::vector<std::uint8_t> indexed_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace web
