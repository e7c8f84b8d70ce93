// Compiled as the SDL module is compiled, this must fail: the module makes the window as a
// device and never sees the window host or the machine it runs, which are the executable's.
#include "sdl_window.h"
#include "window_host.h"
