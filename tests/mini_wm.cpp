// The least window manager the window's end-to-end test needs in a bare X server: it maps
// and places windows as they ask, and honours the full-screen request (_NET_WM_STATE), which
// without a window manager nobody answers. Prints "ready" once it manages the screen.
// Assumes a 24-bit TrueColor screen, as the tests start Xvfb with.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <map>

namespace {

struct Geometry {
    int x, y;
    unsigned width, height;
};

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "mini_wm: cannot open the display\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);

    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom both[] = {state, fullscreen};
    XChangeProperty(display, root, supported, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(both), 2);
    Window self = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    for (Window w : {root, self})
        XChangeProperty(display, w, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&self), 1);
    // A plain grey desktop, so a window's edges show on a screenshot of the screen.
    XSetWindowBackground(display, root, 0x5A6470);
    XClearWindow(display, root);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    const int screen = DefaultScreen(display);
    std::map<Window, Geometry> before_fullscreen;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case MapRequest: XMapWindow(display, event.xmaprequest.window); break;
        case ConfigureRequest: {
            const XConfigureRequestEvent& request = event.xconfigurerequest;
            XWindowChanges changes{request.x, request.y, request.width, request.height, request.border_width,
                                   request.above, request.detail};
            XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask), &changes);
            break;
        }
        case ClientMessage: {
            const XClientMessageEvent& message = event.xclient;
            if (message.message_type != state) break;
            if (static_cast<Atom>(message.data.l[1]) != fullscreen && static_cast<Atom>(message.data.l[2]) != fullscreen) break;
            Window w = message.window;
            bool is_full = before_fullscreen.count(w) != 0;
            long action = message.data.l[0];  // 0 remove, 1 add, 2 toggle
            bool want = action == 1 || (action == 2 && !is_full);
            if (want && !is_full) {
                XWindowAttributes a;
                XGetWindowAttributes(display, w, &a);
                before_fullscreen[w] = {a.x, a.y, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height)};
                XMoveResizeWindow(display, w, 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                                  static_cast<unsigned>(DisplayHeight(display, screen)));
                XChangeProperty(display, w, state, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&fullscreen), 1);
            } else if (!want && is_full) {
                Geometry g = before_fullscreen[w];
                before_fullscreen.erase(w);
                XMoveResizeWindow(display, w, g.x, g.y, g.width, g.height);
                XChangeProperty(display, w, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
            }
            break;
        }
        case DestroyNotify: before_fullscreen.erase(event.xdestroywindow.window); break;
        default: break;
        }
    }
}
