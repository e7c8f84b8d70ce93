#include "window_manager.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace window {

bool has_window_manager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem != SDL_SYSWM_X11) return true;
    // SDL has opened Xlib for its own use; its functions are taken from there, so the module
    // needs no link to it and never loads it where SDL did not.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                      unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto intern_atom = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
    auto get_property = reinterpret_cast<GetWindowProperty>(dlsym(xlib, "XGetWindowProperty"));
    auto free = reinterpret_cast<Free>(dlsym(xlib, "XFree"));
    bool managed = true;
    if (intern_atom && get_property && free) {
        Display* display = info.info.x11.display;
        // A manager that follows the desktop conventions names its own window on the root;
        // where no one ever made the atom, no such manager ran.
        Atom check = intern_atom(display, "_NET_SUPPORTING_WM_CHECK", True);
        managed = false;
        if (check != None) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            Window root = DefaultRootWindow(display);
            if (get_property(display, root, check, 0, 1, False, AnyPropertyType, &type, &format, &items, &after,
                             &data) == Success) {
                managed = items == 1;
                if (data) free(data);
            }
        }
    }
    dlclose(xlib);
    return managed;
#else
    return true;
#endif
}

}  // namespace window
