// The PC keyboard as the BIOS reports it, for hosts that see physical keys (a window, a web
// page). A host maps its own key codes to PhysicalKey with a table of its own; what the PC
// makes of a press (scan code, character code, or the break and print-screen keys) is
// decided here once, so every such host types the same keys.
#pragma once

#include <cstdint>
#include <optional>

#include "keyboard.h"

namespace keyboard {

// The keys of the 105-key PC keyboard, by where they sit (as the US layout labels them),
// not by what a layout makes them type. Names follow the key names browsers and USB use.
enum class PhysicalKey : std::uint8_t {
    none,
    // the main block, row by row
    escape,
    digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9, digit0,
    minus, equal, backspace, tab,
    q, w, e, r, t, y, u, i, o, p, bracket_left, bracket_right, enter,
    a, s, d, f, g, h, j, k, l, semicolon, quote, backquote, backslash,
    z, x, c, v, b, n, m, comma, period, slash,
    space,
    intl_backslash,  // the extra key left of Z on 102/105-key keyboards
    shift_left, shift_right, control_left, control_right, alt_left, alt_right, caps_lock,
    // the function keys and the keys above the cursor block
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    print_screen, scroll_lock, pause,
    // the grey cursor block
    insert, home, page_up, del, end, page_down, arrow_up, arrow_left, arrow_down, arrow_right,
    // the numeric keypad
    num_lock, numpad_divide, numpad_multiply, numpad_subtract, numpad_add, numpad_enter,
    numpad7, numpad8, numpad9, numpad4, numpad5, numpad6, numpad1, numpad2, numpad3,
    numpad0, numpad_decimal,
};

// The modifier keys held and the lock states at the moment of the press.
struct KeyState {
    bool shift = false, ctrl = false, alt = false;
    bool num_lock = false, caps_lock = false;
};

// What a press does on the PC.
struct Effect {
    enum class Kind {
        nothing,       // a modifier or lock key, or a combination the BIOS ignores
        key,           // `key` goes into the BIOS buffer
        break_key,     // Ctrl+C or Ctrl+Break: the program is stopped
        print_screen,  // the print-screen service runs
    };
    Kind kind = Kind::nothing;
    pc::Key key{};
    friend bool operator==(const Effect&, const Effect&) = default;
};

// The BIOS's answer to pressing `key` in `state`. `typed` is the character the host's
// keyboard layout produced for this press (already in code page 437), if the host knows one:
// it replaces the US layout's character on keys that type text, when neither Ctrl nor Alt is
// held, so a French or German layout types its own letters under the PC scan codes of the
// keys pressed. Keys whose character does not depend on the layout (the keypad, Enter, Tab,
// ...) ignore it.
Effect press(PhysicalKey key, KeyState state, std::optional<std::uint8_t> typed = std::nullopt);

// Whether a host should wait for its layout's character before calling press() for this key
// in this state: true for the keys that type text without Ctrl or Alt.
bool types_layout_text(PhysicalKey key, KeyState state);

}  // namespace keyboard
