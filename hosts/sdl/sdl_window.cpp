#include "sdl_window.h"

#include <SDL.h>

#include "sdl_keys.h"
#include "utf8.h"

namespace window {

namespace {

// SDL's button numbers as the mouse driver's button bits.
unsigned button_bit(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

unsigned buttons_of(Uint32 state) {
    return ((state & SDL_BUTTON_LMASK) ? 1u : 0u) | ((state & SDL_BUTTON_RMASK) ? 2u : 0u) |
           ((state & SDL_BUTTON_MMASK) ? 4u : 0u);
}

}  // namespace

SdlWindow::SdlWindow(int scale, bool smooth, bool with_strip) : screen_(scale, smooth, with_strip) {}

void SdlWindow::show_system_pointer(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

std::pair<int, int> SdlWindow::pointer_position() const {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return {x, y};
}

std::uint64_t SdlWindow::counter() const { return SDL_GetPerformanceCounter(); }

std::optional<WindowEvent> SdlWindow::next_event(int timeout_ms) {
    SDL_Event event;
    for (;;) {
        bool got = timeout_ms < 0    ? SDL_WaitEvent(&event) == 1
                   : timeout_ms == 0 ? SDL_PollEvent(&event) == 1
                                     : SDL_WaitEventTimeout(&event, timeout_ms) == 1;
        if (!got) return std::nullopt;
        if (auto translated = translate(event)) return translated;
        // An event of no use to the host: what has come since still counts, no more waiting.
        timeout_ms = 0;
    }
}

std::optional<WindowEvent> SdlWindow::translate(const SDL_Event& event) {
    WindowEvent out;
    out.received = SDL_GetPerformanceCounter();
    switch (event.type) {
    case SDL_QUIT: out.kind = WindowEvent::Kind::close; return out;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.kind = WindowEvent::Kind::close; return out;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = WindowEvent::Kind::focus_lost; return out;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: out.kind = WindowEvent::Kind::repaint; return out;
        case SDL_WINDOWEVENT_LEAVE: out.kind = WindowEvent::Kind::pointer_left; return out;
        default: return std::nullopt;
        }
    case SDL_KEYDOWN: {
        out.kind = WindowEvent::Kind::key_down;
        out.key = physical_key(event.key.keysym.scancode);
        out.state = key_state(event.key.keysym.mod);
        out.repeat = event.key.repeat != 0;
        // The text a press types comes as the very next event; the key takes it along, and
        // no other press may.
        SDL_Event next;
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT) {
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
            out.text = text::first_character(next.text.text);
        }
        return out;
    }
    case SDL_KEYUP:
        out.kind = WindowEvent::Kind::key_up;
        out.key = physical_key(event.key.keysym.scancode);
        return out;
    // Text that no key press came with (an input method's) has no scan code to go with it:
    // the PC never saw such keys.
    case SDL_TEXTINPUT: return std::nullopt;
    case SDL_MOUSEMOTION:
        out.kind = WindowEvent::Kind::pointer;
        out.buttons = buttons_of(event.motion.state);
        out.x = event.motion.x;
        out.y = event.motion.y;
        return out;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.kind = WindowEvent::Kind::button;
        out.buttons = button_bit(event.button.button);
        out.down = event.type == SDL_MOUSEBUTTONDOWN;
        out.x = event.button.x;
        out.y = event.button.y;
        return out;
    default: return std::nullopt;
    }
}

}  // namespace window
