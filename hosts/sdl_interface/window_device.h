// A window as the window host sees it, in terms free of SDL: a picture to present and the
// events that come from it. The SDL module makes one (sdl_window.h); the host, the machine
// and the program stay in the executable, which owns them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pc_keyboard.h"
#include "renderer.h"

namespace window {

// One thing that happened at the window.
struct WindowEvent {
    enum class Kind {
        close,         // the window was closed
        focus_lost,    // keys held are let go as far as the PC knows
        repaint,       // the picture was lost or the window's size changed
        pointer_left,  // the pointer left the window
        key_down,
        key_up,
        pointer,       // the pointer moved, with `buttons` held
        button,        // `buttons` (one bit) went down (`down`) or up, at the pointer
    };
    Kind kind = Kind::repaint;
    keyboard::PhysicalKey key = keyboard::PhysicalKey::none;
    keyboard::KeyState state{};
    bool repeat = false;             // the system's own repeat of a held key
    std::optional<char32_t> text;    // the character the desktop's layout typed with the press
    int x = 0, y = 0;                // the pointer, in window points
    unsigned buttons = 0;            // as the mouse driver's bits: 0 left, 1 right, 2 middle
    bool down = false;
    std::uint64_t received = 0;      // the device's counter when it came (counter())
};

class WindowDevice {
public:
    virtual ~WindowDevice() = default;

    // Shows `screen` as it is at `display_ms`, if anything shown changed; whether it drew.
    virtual bool present(const render::TextScreen& screen, std::uint64_t display_ms) = 0;
    // The next present() draws, whatever it shows.
    virtual void invalidate() = 0;
    virtual void toggle_fullscreen() = 0;
    // The cell (row, column) under the window point (x, y); nothing over the bars.
    virtual std::optional<std::pair<int, int>> cell_at(int x, int y) const = 0;
    // The system's pointer over the window, shown or hidden.
    virtual void show_system_pointer(bool shown) = 0;
    // Where the pointer is, in window points.
    virtual std::pair<int, int> pointer_position() const = 0;
    // The next event, waiting for it up to `timeout_ms` (negative: for as long as it takes;
    // 0: only what has already come).
    virtual std::optional<WindowEvent> next_event(int timeout_ms) = 0;
    // A fine clock for measuring (the bench's key-to-picture latency).
    virtual std::uint64_t counter() const = 0;
    // The strip of words below the picture (UTF-8), shown from the next present on.
    virtual void show_strip(std::string_view text) = 0;
    // The window's title: the one text of it a screen reader reads.
    virtual void set_title(const std::string& title) = 0;
};

}  // namespace window
