// What the window front end is asked for, in terms free of SDL: the options the SDL
// module's window slot opens a window with (see sdl_module.h).
#pragma once

namespace window {

struct WindowOptions {
    int scale = 0;       // the picture's size, 1 to 4 times 720 x 400; 0 picks the largest that fits
    bool smooth = false; // the picture fitted to the window and filtered, not by whole pixels
    bool strip = false;  // room below the picture for the strip of words from the start (hints)
};

// What a window front end returns when no window opened: not an exit status (those are
// 0 to 255).
inline constexpr int kNoWindow = -1;

}  // namespace window
