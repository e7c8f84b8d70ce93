#include "sdl_keys.h"

#include <algorithm>
#include <array>

namespace window {

namespace {

using P = keyboard::PhysicalKey;

struct Mapping {
    SDL_Scancode scancode;
    P key;
};

// SDL's scancodes are the USB keyboard usages, which name keys by place as the PC's scan
// codes do, so the table is one to one.
constexpr Mapping kKeys[] = {
    {SDL_SCANCODE_ESCAPE, P::escape},
    {SDL_SCANCODE_1, P::digit1}, {SDL_SCANCODE_2, P::digit2}, {SDL_SCANCODE_3, P::digit3},
    {SDL_SCANCODE_4, P::digit4}, {SDL_SCANCODE_5, P::digit5}, {SDL_SCANCODE_6, P::digit6},
    {SDL_SCANCODE_7, P::digit7}, {SDL_SCANCODE_8, P::digit8}, {SDL_SCANCODE_9, P::digit9},
    {SDL_SCANCODE_0, P::digit0}, {SDL_SCANCODE_MINUS, P::minus}, {SDL_SCANCODE_EQUALS, P::equal},
    {SDL_SCANCODE_BACKSPACE, P::backspace}, {SDL_SCANCODE_TAB, P::tab},
    {SDL_SCANCODE_Q, P::q}, {SDL_SCANCODE_W, P::w}, {SDL_SCANCODE_E, P::e}, {SDL_SCANCODE_R, P::r},
    {SDL_SCANCODE_T, P::t}, {SDL_SCANCODE_Y, P::y}, {SDL_SCANCODE_U, P::u}, {SDL_SCANCODE_I, P::i},
    {SDL_SCANCODE_O, P::o}, {SDL_SCANCODE_P, P::p}, {SDL_SCANCODE_LEFTBRACKET, P::bracket_left},
    {SDL_SCANCODE_RIGHTBRACKET, P::bracket_right}, {SDL_SCANCODE_RETURN, P::enter},
    {SDL_SCANCODE_A, P::a}, {SDL_SCANCODE_S, P::s}, {SDL_SCANCODE_D, P::d}, {SDL_SCANCODE_F, P::f},
    {SDL_SCANCODE_G, P::g}, {SDL_SCANCODE_H, P::h}, {SDL_SCANCODE_J, P::j}, {SDL_SCANCODE_K, P::k},
    {SDL_SCANCODE_L, P::l}, {SDL_SCANCODE_SEMICOLON, P::semicolon}, {SDL_SCANCODE_APOSTROPHE, P::quote},
    {SDL_SCANCODE_GRAVE, P::backquote}, {SDL_SCANCODE_BACKSLASH, P::backslash},
    // Some keyboards report the key beside Enter of the ISO layout as this one.
    {SDL_SCANCODE_NONUSHASH, P::backslash},
    {SDL_SCANCODE_Z, P::z}, {SDL_SCANCODE_X, P::x}, {SDL_SCANCODE_C, P::c}, {SDL_SCANCODE_V, P::v},
    {SDL_SCANCODE_B, P::b}, {SDL_SCANCODE_N, P::n}, {SDL_SCANCODE_M, P::m}, {SDL_SCANCODE_COMMA, P::comma},
    {SDL_SCANCODE_PERIOD, P::period}, {SDL_SCANCODE_SLASH, P::slash}, {SDL_SCANCODE_SPACE, P::space},
    {SDL_SCANCODE_NONUSBACKSLASH, P::intl_backslash},
    {SDL_SCANCODE_LSHIFT, P::shift_left}, {SDL_SCANCODE_RSHIFT, P::shift_right},
    {SDL_SCANCODE_LCTRL, P::control_left}, {SDL_SCANCODE_RCTRL, P::control_right},
    {SDL_SCANCODE_LALT, P::alt_left}, {SDL_SCANCODE_RALT, P::alt_right}, {SDL_SCANCODE_CAPSLOCK, P::caps_lock},
    {SDL_SCANCODE_F1, P::f1}, {SDL_SCANCODE_F2, P::f2}, {SDL_SCANCODE_F3, P::f3}, {SDL_SCANCODE_F4, P::f4},
    {SDL_SCANCODE_F5, P::f5}, {SDL_SCANCODE_F6, P::f6}, {SDL_SCANCODE_F7, P::f7}, {SDL_SCANCODE_F8, P::f8},
    {SDL_SCANCODE_F9, P::f9}, {SDL_SCANCODE_F10, P::f10}, {SDL_SCANCODE_F11, P::f11}, {SDL_SCANCODE_F12, P::f12},
    {SDL_SCANCODE_PRINTSCREEN, P::print_screen}, {SDL_SCANCODE_SYSREQ, P::print_screen},
    {SDL_SCANCODE_SCROLLLOCK, P::scroll_lock}, {SDL_SCANCODE_PAUSE, P::pause},
    {SDL_SCANCODE_INSERT, P::insert}, {SDL_SCANCODE_HOME, P::home}, {SDL_SCANCODE_PAGEUP, P::page_up},
    {SDL_SCANCODE_DELETE, P::del}, {SDL_SCANCODE_END, P::end}, {SDL_SCANCODE_PAGEDOWN, P::page_down},
    {SDL_SCANCODE_UP, P::arrow_up}, {SDL_SCANCODE_LEFT, P::arrow_left}, {SDL_SCANCODE_DOWN, P::arrow_down},
    {SDL_SCANCODE_RIGHT, P::arrow_right},
    {SDL_SCANCODE_NUMLOCKCLEAR, P::num_lock}, {SDL_SCANCODE_KP_DIVIDE, P::numpad_divide},
    {SDL_SCANCODE_KP_MULTIPLY, P::numpad_multiply}, {SDL_SCANCODE_KP_MINUS, P::numpad_subtract},
    {SDL_SCANCODE_KP_PLUS, P::numpad_add}, {SDL_SCANCODE_KP_ENTER, P::numpad_enter},
    {SDL_SCANCODE_KP_7, P::numpad7}, {SDL_SCANCODE_KP_8, P::numpad8}, {SDL_SCANCODE_KP_9, P::numpad9},
    {SDL_SCANCODE_KP_4, P::numpad4}, {SDL_SCANCODE_KP_5, P::numpad5}, {SDL_SCANCODE_KP_6, P::numpad6},
    {SDL_SCANCODE_KP_1, P::numpad1}, {SDL_SCANCODE_KP_2, P::numpad2}, {SDL_SCANCODE_KP_3, P::numpad3},
    {SDL_SCANCODE_KP_0, P::numpad0}, {SDL_SCANCODE_KP_PERIOD, P::numpad_decimal},
};

// Indexed by scancode, so a press costs one look-up.
constexpr auto kByScancode = [] {
    std::array<P, SDL_NUM_SCANCODES> table{};
    for (const Mapping& m : kKeys) table[m.scancode] = m.key;
    return table;
}();

}  // namespace

keyboard::PhysicalKey physical_key(SDL_Scancode scancode) {
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? kByScancode[scancode] : P::none;
}

keyboard::KeyState key_state(Uint16 modifiers) {
    return {.shift = (modifiers & KMOD_SHIFT) != 0,
            .ctrl = (modifiers & KMOD_CTRL) != 0,
            .alt = (modifiers & KMOD_ALT) != 0,
            .num_lock = (modifiers & KMOD_NUM) != 0,
            .caps_lock = (modifiers & KMOD_CAPS) != 0};
}

}  // namespace window
