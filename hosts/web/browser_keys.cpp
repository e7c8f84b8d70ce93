/*
 * Turns one browser key event into the effect its key press has on the PC keyboard. The event's
 * code picks the physical key from a fixed table, its flags become the keyboard state, and its key
 * text supplies a typed character where the layout decides what the key types. keyboard::press
 * then combines the three. Nothing is remembered between events, so the shift and lock states have
 * to arrive with each event.
 */
#include "browser_keys.h"

#include <array>
#include <utility>

#include "cp437.h"
#include "utf8.h"

namespace web {

namespace {

using keyboard::PhysicalKey;

// KeyboardEvent.code names, as the UI Events standard gives them for the US layout's
// positions.
constexpr std::array<std::pair<std::string_view, PhysicalKey>, 104> kCodes = {{
    {"Escape", PhysicalKey::escape},
    {"Digit1", PhysicalKey::digit1}, {"Digit2", PhysicalKey::digit2}, {"Digit3", PhysicalKey::digit3},
    {"Digit4", PhysicalKey::digit4}, {"Digit5", PhysicalKey::digit5}, {"Digit6", PhysicalKey::digit6},
    {"Digit7", PhysicalKey::digit7}, {"Digit8", PhysicalKey::digit8}, {"Digit9", PhysicalKey::digit9},
    {"Digit0", PhysicalKey::digit0},
    {"Minus", PhysicalKey::minus}, {"Equal", PhysicalKey::equal}, {"Backspace", PhysicalKey::backspace},
    {"Tab", PhysicalKey::tab},
    {"KeyQ", PhysicalKey::q}, {"KeyW", PhysicalKey::w}, {"KeyE", PhysicalKey::e}, {"KeyR", PhysicalKey::r},
    {"KeyT", PhysicalKey::t}, {"KeyY", PhysicalKey::y}, {"KeyU", PhysicalKey::u}, {"KeyI", PhysicalKey::i},
    {"KeyO", PhysicalKey::o}, {"KeyP", PhysicalKey::p},
    {"BracketLeft", PhysicalKey::bracket_left}, {"BracketRight", PhysicalKey::bracket_right},
    {"Enter", PhysicalKey::enter},
    {"KeyA", PhysicalKey::a}, {"KeyS", PhysicalKey::s}, {"KeyD", PhysicalKey::d}, {"KeyF", PhysicalKey::f},
    {"KeyG", PhysicalKey::g}, {"KeyH", PhysicalKey::h}, {"KeyJ", PhysicalKey::j}, {"KeyK", PhysicalKey::k},
    {"KeyL", PhysicalKey::l},
    {"Semicolon", PhysicalKey::semicolon}, {"Quote", PhysicalKey::quote}, {"Backquote", PhysicalKey::backquote},
    {"Backslash", PhysicalKey::backslash},
    {"KeyZ", PhysicalKey::z}, {"KeyX", PhysicalKey::x}, {"KeyC", PhysicalKey::c}, {"KeyV", PhysicalKey::v},
    {"KeyB", PhysicalKey::b}, {"KeyN", PhysicalKey::n}, {"KeyM", PhysicalKey::m},
    {"Comma", PhysicalKey::comma}, {"Period", PhysicalKey::period}, {"Slash", PhysicalKey::slash},
    {"Space", PhysicalKey::space},
    {"IntlBackslash", PhysicalKey::intl_backslash},
    {"ShiftLeft", PhysicalKey::shift_left}, {"ShiftRight", PhysicalKey::shift_right},
    {"ControlLeft", PhysicalKey::control_left}, {"ControlRight", PhysicalKey::control_right},
    {"AltLeft", PhysicalKey::alt_left}, {"AltRight", PhysicalKey::alt_right},
    {"CapsLock", PhysicalKey::caps_lock},
    {"F1", PhysicalKey::f1}, {"F2", PhysicalKey::f2}, {"F3", PhysicalKey::f3}, {"F4", PhysicalKey::f4},
    {"F5", PhysicalKey::f5}, {"F6", PhysicalKey::f6}, {"F7", PhysicalKey::f7}, {"F8", PhysicalKey::f8},
    {"F9", PhysicalKey::f9}, {"F10", PhysicalKey::f10}, {"F11", PhysicalKey::f11}, {"F12", PhysicalKey::f12},
    {"PrintScreen", PhysicalKey::print_screen}, {"ScrollLock", PhysicalKey::scroll_lock},
    {"Pause", PhysicalKey::pause},
    {"Insert", PhysicalKey::insert}, {"Home", PhysicalKey::home}, {"PageUp", PhysicalKey::page_up},
    {"Delete", PhysicalKey::del}, {"End", PhysicalKey::end}, {"PageDown", PhysicalKey::page_down},
    {"ArrowUp", PhysicalKey::arrow_up}, {"ArrowLeft", PhysicalKey::arrow_left},
    {"ArrowDown", PhysicalKey::arrow_down}, {"ArrowRight", PhysicalKey::arrow_right},
    {"NumLock", PhysicalKey::num_lock},
    {"NumpadDivide", PhysicalKey::numpad_divide}, {"NumpadMultiply", PhysicalKey::numpad_multiply},
    {"NumpadSubtract", PhysicalKey::numpad_subtract}, {"NumpadAdd", PhysicalKey::numpad_add},
    {"NumpadEnter", PhysicalKey::numpad_enter},
    {"Numpad7", PhysicalKey::numpad7}, {"Numpad8", PhysicalKey::numpad8}, {"Numpad9", PhysicalKey::numpad9},
    {"Numpad4", PhysicalKey::numpad4}, {"Numpad5", PhysicalKey::numpad5}, {"Numpad6", PhysicalKey::numpad6},
    {"Numpad1", PhysicalKey::numpad1}, {"Numpad2", PhysicalKey::numpad2}, {"Numpad3", PhysicalKey::numpad3},
    {"Numpad0", PhysicalKey::numpad0}, {"NumpadDecimal", PhysicalKey::numpad_decimal},
    // Pause with Ctrl held reports itself as Cancel in some browsers: Ctrl+Break.
    {"Cancel", PhysicalKey::pause},
}};

// The character KeyboardEvent.key names when it is a single character rather than a key's
// name ("a", "é", but not "Enter" or "ArrowUp").
std::optional<char32_t> single_character(std::string_view key) {
    // Tells a character from a key's name by a round trip: decode the first character, encode it
    // again and compare with the whole text. "é" comes back as the same two bytes and passes;
    // "Enter" comes back as "E" and is refused, as is a letter followed by a separate combining
    // accent.
    char32_t u = text::first_character(key);
    std::string again;
    text::append_utf8(again, u);
    // The replacement character needs its own test, since a text made of just that character would
    // survive the round trip.
    if (u == 0xFFFD || again != key) return std::nullopt;
    return u;
}

}  // namespace

std::optional<PhysicalKey> physical_key_of(std::string_view code) {
    // Names are compared exactly, upper and lower case included. Two names may lead to one key, as
    // Pause and Cancel do, so the table cannot be used to turn a key back into a single name.
    for (const auto& [name, key] : kCodes)
        if (name == code) return key;
    return std::nullopt;
}

keyboard::Effect pc_effect_of(const KeyEvent& event) {
    auto key = physical_key_of(event.code);
    // The key has to be known before its text is looked at: a character from a key with no place
    // on the PC keyboard is dropped, since it would have no scan code to go under.
    if (!key) return {};
    // The five flags are given by position and are all of one type, so exchanging two would still
    // compile and quietly mix up the modifiers.
    keyboard::KeyState state{event.shift, event.ctrl, event.alt, event.num_lock, event.caps_lock};
    std::optional<std::uint8_t> typed;
    // Both conditions matter. A named key such as "ArrowUp" has no character to offer, and a key
    // and state that do not type layout text must not have the browser's character forced on them;
    // in both cases `typed` stays empty and press has only the key and the state to go by.
    if (auto u = single_character(event.key); u && keyboard::types_layout_text(*key, state)) {
        // "é" is in code page 437, so its code goes on to press. "€" is not, and the function
        // returns early: passing an empty `typed` to press would look the same as a key that has
        // no layout character at all.
        typed = cp437::typed_code(*u);
        // A character of the layout that the PC's code page lacks: the PC could not type it.
        if (!typed) return {};
    }
    return keyboard::press(*key, state, typed);
}

}  // namespace web
