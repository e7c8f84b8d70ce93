// The machine's screen on the page's canvases: one for each of the four blink phases,
// rendered by the pixel renderer, and only the text rows that changed since the last picture
// are drawn and handed to the page. The page flips between the canvases by itself, so a
// program waiting on a blinking screen sleeps until a key or the end of its delay.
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

    // Shows the machine's screen in every blink phase. Does nothing when the screen has not
    // changed. Called by the page's host whenever the program waits.
    void present(const pc::Machine& machine);
    // The same for a screen that is not this page's machine (a room's, sent over the
    // network). Called by the room client.
    void present(const render::TextScreen& screen);

private:
    std::optional<host::PictureState> shown_;
    int blink_quarters_ = -1;  // as the page was last told; unknown at first
    std::vector<std::uint8_t> indexed_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace web
