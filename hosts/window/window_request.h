// What the window front end is asked to do, in terms free of SDL: the SDL module's window
// slot takes one of these (see sdl_module.h).
//
// The machine and the program stay on the program's side of the module: the window gets a
// function that builds the machine on the host the window offers and runs the program on
// it. So the program's services and the machine they act on are the executable's own, and
// the module only ever touches the machine through the Machine& each host call hands it.
#pragma once

#include <functional>
#include <string>

#include "machine.h"

namespace window {

struct WindowOptions {
    int scale = 0;       // the picture's size, 1 to 4 times 720 x 400; 0 picks the largest that fits
    bool mute = false;   // no sound at all
    bool strip = false;  // room below the picture for the strip of words from the start (hints)
};

// Builds the machine on `front_end` (with any players seated), runs the program to its end
// and says how it ended.
using RunMachine = std::function<pc::RunResult(pc::Host& front_end)>;

struct WindowRequest {
    WindowOptions options;
    RunMachine run;
    std::string* why_not = nullptr;  // receives the reason when no window opens
};

// What a window front end returns when no window opened: not an exit status (those are
// 0 to 255).
inline constexpr int kNoWindow = -1;

}  // namespace window
