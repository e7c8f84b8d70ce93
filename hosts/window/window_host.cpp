#include "window_host.h"

#include <SDL.h>

#include <algorithm>

#include "cp437.h"
#include "pc_keyboard.h"
#include "sdl_keys.h"
#include "utf8.h"

namespace window {

namespace {

using keyboard::Effect;
using keyboard::PhysicalKey;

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

bool is_enter(PhysicalKey key) { return key == PhysicalKey::enter || key == PhysicalKey::numpad_enter; }

}  // namespace

WindowHost::WindowHost(WindowScreen& screen, audio::Speaker& speaker) : screen_(screen), speaker_(speaker) {}

std::uint64_t WindowHost::now_ms() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

void WindowHost::look_for_keys(pc::Machine& machine) { pump(machine, std::nullopt, false); }

void WindowHost::wait_for_key(pc::Machine& machine) {
    while (machine.keyboard.empty()) {
        present(machine);
        pump(machine, std::nullopt, true);
    }
}

void WindowHost::pass_time(pc::Machine& machine, unsigned ms) {
    std::uint64_t deadline = now_ms() + ms;
    do {
        present(machine);
        pump(machine, deadline, true);
    } while (now_ms() < deadline);
}

void WindowHost::speaker(pc::Machine&, unsigned hz) { speaker_.set(hz); }

// From now on the program draws its own pointer; the system's would hide the cell under it.
void WindowHost::mouse_reset(pc::Machine& machine) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    pointer(machine, x, y);
}

void WindowHost::set_strip_line(std::string_view source, std::string_view text) {
    if (strip_.set(source, text)) screen_.show_strip(strip_.text());
}

void WindowHost::present(pc::Machine& machine) {
    if (!screen_.present(machine, now_ms())) return;
    if (key_received_ && key_presented_) key_presented_(*key_received_, SDL_GetPerformanceCounter());
    key_received_.reset();
}

void WindowHost::pump(pc::Machine& machine, std::optional<std::uint64_t> deadline, bool wait) {
    SDL_Event event;
    bool got = false;
    if (wait) {
        std::uint64_t now = now_ms();
        std::optional<std::uint64_t> wake = deadline;
        for (auto other : {screen_.next_change(machine, now), typematic_.deadline()})
            if (other && (!wake || *other < *wake)) wake = other;
        if (!wake) {
            got = SDL_WaitEvent(&event) == 1;
        } else {
            int timeout = *wake > now ? static_cast<int>(std::min<std::uint64_t>(*wake - now, 1u << 30)) : 0;
            got = SDL_WaitEventTimeout(&event, timeout) == 1;
        }
    } else {
        got = SDL_PollEvent(&event) == 1;
    }
    if (got) {
        handle(machine, event);
        while (SDL_PollEvent(&event) == 1) handle(machine, event);
    }
    while (auto repeat = typematic_.next_repeat(now_ms())) type(machine, *repeat);
}

void WindowHost::handle(pc::Machine& machine, const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // Closing the window is how a window is left: the program ends there and then.
        throw pc::Halt{pc::Halt::Cause::signal, 0};
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: throw pc::Halt{pc::Halt::Cause::signal, 0};
        case SDL_WINDOWEVENT_FOCUS_LOST: typematic_.release_all(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: screen_.invalidate(); break;
        case SDL_WINDOWEVENT_LEAVE: SDL_ShowCursor(SDL_ENABLE); break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: key_down(machine, event.key); break;
    case SDL_KEYUP: typematic_.release(physical_key(event.key.keysym.scancode)); break;
    // Text that no key press came with (an input method's) has no scan code to go with it:
    // the PC never saw such keys.
    case SDL_TEXTINPUT: break;
    case SDL_MOUSEMOTION:
        buttons_ = buttons_of(event.motion.state);
        pointer(machine, event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        buttons_ |= button_bit(event.button.button);
        pointer(machine, event.button.x, event.button.y);
        break;
    case SDL_MOUSEBUTTONUP:
        buttons_ &= ~button_bit(event.button.button);
        pointer(machine, event.button.x, event.button.y);
        break;
    default: break;
    }
}

void WindowHost::key_down(pc::Machine& machine, const SDL_KeyboardEvent& event) {
    // The system's repeats are not the PC's: the typematic clock repeats instead.
    if (event.repeat) return;
    PhysicalKey key = physical_key(event.keysym.scancode);
    keyboard::KeyState state = key_state(event.keysym.mod);
    // The text a press types comes as the very next event; the key takes it along, and no
    // other press may.
    std::optional<std::uint8_t> typed;
    bool untypable = false;
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT) {
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
        if (keyboard::types_layout_text(key, state)) {
            typed = cp437::typed_code(text::first_character(next.text.text));
            untypable = !typed;
        }
    }
    // Alt+Enter switches full screen, and the program never hears of it, as on the PC.
    if (is_enter(key) && state.alt && !state.ctrl) {
        screen_.toggle_fullscreen();
        return;
    }
    // A character the layout types that the PC's code page lacks: the PC could not type it.
    if (untypable) return;
    Effect effect = keyboard::press(key, state, typed);
    switch (effect.kind) {
    case Effect::Kind::nothing: break;
    case Effect::Kind::key:
        type(machine, effect.key);
        typematic_.press(key, effect.key, now_ms());
        break;
    case Effect::Kind::break_key: throw pc::Halt{pc::Halt::Cause::break_key, 130};
    case Effect::Kind::print_screen: machine.print_screen(); break;
    }
}

void WindowHost::type(pc::Machine& machine, pc::Key key) {
    machine.keyboard.push(key);
    if (!key_received_) key_received_ = SDL_GetPerformanceCounter();
}

void WindowHost::pointer(pc::Machine& machine, int x, int y) {
    std::optional<std::pair<int, int>> cell = screen_.cell_at(x, y);
    bool program_has_mouse = machine.mouse.reset_done;
    // Over the picture the program's own pointer shows; over the bars, the system's.
    SDL_ShowCursor(program_has_mouse && cell ? SDL_DISABLE : SDL_ENABLE);
    if (cell) machine.mouse.report(cell->first, cell->second, buttons_);
}

}  // namespace window
