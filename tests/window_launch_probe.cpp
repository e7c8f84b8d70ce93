// Compiled as the executable's side of the window is compiled, this must fail: it opens the
// window through the SDL module's table and never sees the module's SDL window itself.
#include "window_host.h"
#include "sdl_window.h"
