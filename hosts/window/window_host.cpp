#include "window_host.h"

#include <algorithm>

#include "cp437.h"
#include "machine_screen.h"
#include "picture_changes.h"
#include "press_effect.h"

namespace window {

namespace {

using keyboard::PhysicalKey;

bool is_enter(PhysicalKey key) { return key == PhysicalKey::enter || key == PhysicalKey::numpad_enter; }

}  // namespace

WindowHost::WindowHost(WindowDevice& window, audio::Speaker& speaker) : window_(window), speaker_(speaker) {}

std::uint64_t WindowHost::now_ms() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

void WindowHost::look_for_keys(pc::Machine& machine) { pump(machine, std::nullopt, false); }

void WindowHost::wait_for_key(pc::Machine& machine) {
    tell(narrator_.at_wait(machine.video));
    while (machine.keyboard.empty()) {
        present(machine);
        pump(machine, std::nullopt, true);
    }
}

void WindowHost::pass_time(pc::Machine& machine, unsigned ms) {
    tell(narrator_.at_delay(machine.video));
    std::uint64_t deadline = now_ms() + ms;
    do {
        present(machine);
        pump(machine, deadline, true);
    } while (now_ms() < deadline);
}

// SDL gives a window no accessibility interface, so its picture says nothing to a screen
// reader; its title does (read out when the window gains focus, and on request). It carries
// the latest sentence, after the program's name.
void WindowHost::tell(const players::Sentence& sentence) {
    if (!sentence.text.empty()) window_.set_title("tapatan: " + sentence.text);
}

void WindowHost::speaker(pc::Machine&, unsigned hz) { speaker_.set(hz); }

// From now on the program draws its own pointer; the system's would hide the cell under it.
void WindowHost::mouse_reset(pc::Machine& machine) {
    auto [x, y] = window_.pointer_position();
    pointer(machine, x, y);
}

void WindowHost::set_strip_line(std::string_view source, std::string_view text) {
    if (strip_.set(source, text)) window_.show_strip(strip_.text());
}

void WindowHost::present(pc::Machine& machine) {
    if (!window_.present(host::screen_of(machine), now_ms())) return;
    if (key_received_ && key_presented_) key_presented_(*key_received_, window_.counter());
    key_received_.reset();
}

void WindowHost::pump(pc::Machine& machine, std::optional<std::uint64_t> deadline, bool wait) {
    int timeout = 0;
    if (wait) {
        std::uint64_t now = now_ms();
        auto wake = host::wake_time(host::screen_of(machine), now, {deadline, typematic_.deadline()});
        timeout = !wake ? -1 : *wake > now ? static_cast<int>(std::min<std::uint64_t>(*wake - now, 1u << 30)) : 0;
    }
    if (auto event = window_.next_event(timeout)) {
        handle(machine, *event);
        while (auto more = window_.next_event(0)) handle(machine, *more);
    }
    while (auto repeat = typematic_.next_repeat(now_ms())) {
        type_ahead_.deliver({&*repeat, 1}, machine.keyboard);
        typed_at(window_.counter());
    }
}

void WindowHost::handle(pc::Machine& machine, const WindowEvent& event) {
    switch (event.kind) {
    // Closing the window is how a window is left: the program ends there and then.
    case WindowEvent::Kind::close: throw pc::Halt{pc::Halt::Cause::signal, 0};
    case WindowEvent::Kind::focus_lost: typematic_.release_all(); break;
    case WindowEvent::Kind::repaint: window_.invalidate(); break;
    case WindowEvent::Kind::pointer_left: window_.show_system_pointer(true); break;
    case WindowEvent::Kind::key_down: key_down(machine, event); break;
    case WindowEvent::Kind::key_up: typematic_.release(event.key); break;
    case WindowEvent::Kind::pointer:
        buttons_ = event.buttons;
        pointer(machine, event.x, event.y);
        break;
    case WindowEvent::Kind::button:
        buttons_ = event.down ? buttons_ | event.buttons : buttons_ & ~event.buttons;
        pointer(machine, event.x, event.y);
        break;
    }
}

void WindowHost::key_down(pc::Machine& machine, const WindowEvent& event) {
    // The system's repeats are not the PC's: the typematic clock repeats instead.
    if (event.repeat) return;
    const PhysicalKey key = event.key;
    const keyboard::KeyState state = event.state;
    std::optional<std::uint8_t> typed;
    bool untypable = false;
    if (event.text && keyboard::types_layout_text(key, state)) {
        typed = cp437::typed_code(*event.text);
        untypable = !typed;
    }
    // Alt+Enter switches full screen, and the program never hears of it, as on the PC.
    if (is_enter(key) && state.alt && !state.ctrl) {
        window_.toggle_fullscreen();
        return;
    }
    // A character the layout types that the PC's code page lacks: the PC could not type it.
    if (untypable) return;
    if (keyboard::carry_out(keyboard::press(key, state, typed), key, machine, type_ahead_, typematic_, now_ms()))
        typed_at(event.received);
}

void WindowHost::typed_at(std::uint64_t received) {
    if (!key_received_) key_received_ = received;
}

void WindowHost::pointer(pc::Machine& machine, int x, int y) {
    std::optional<std::pair<int, int>> cell = window_.cell_at(x, y);
    bool program_has_mouse = machine.mouse.reset_done;
    // Over the picture the program's own pointer shows; over the bars, the system's.
    window_.show_system_pointer(!(program_has_mouse && cell));
    if (cell) machine.mouse.report(cell->first, cell->second, buttons_);
}

}  // namespace window
