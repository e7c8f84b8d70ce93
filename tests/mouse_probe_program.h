// A small program that resets the mouse driver, shows its pointer and writes what
// getmousepos reports at the top of the screen until a key is pressed, so a test can
// move a host's mouse and read the result back.
#pragma once

namespace probe {

void mouse_probe();

}  // namespace probe
