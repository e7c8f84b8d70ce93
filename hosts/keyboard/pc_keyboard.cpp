#include "pc_keyboard.h"

#include <array>

#include "scan_codes.h"

namespace keyboard {

namespace {

namespace scan = pc::scan;
using Key = std::optional<pc::Key>;

constexpr Key none = std::nullopt;
constexpr pc::Key extended(std::uint8_t code) { return {code, 0}; }

// How the BIOS treats a key.
enum class Group : std::uint8_t {
    inert,     // types nothing: modifiers, locks
    text,      // types a character; the layout may change which
    letter,    // text, and Caps Lock swaps its case
    fixed,     // types the same character on every layout (Esc, Tab, Enter, Backspace)
    cursor,    // a grey cursor key: character 0 in every state
    numpad,    // a keypad digit key: a digit with Num Lock, a cursor key without
    function,  // F1..F12: a code of its own for each modifier
    special,   // print screen, pause, scroll lock: services rather than keys
};

// One key of the table: what it gives plain, with Shift, with Ctrl and with Alt. A missing
// entry is a combination the BIOS drops. For keypad keys `shifted` is the digit Num Lock
// gives.
struct Entry {
    PhysicalKey key;
    Group group;
    std::uint8_t scan;  // the code a character typed through the layout goes out under
    Key plain, shifted, ctrl, alt;
};

constexpr pc::Key k(std::uint8_t code, char c) { return {code, static_cast<std::uint8_t>(c)}; }

// A letter key: Ctrl gives its place in the alphabet, Alt gives character 0.
constexpr Entry letter(PhysicalKey key, char lower) {
    std::uint8_t code = *scan::of_letter(lower);
    return {key, Group::letter, code, k(code, lower), k(code, static_cast<char>(lower - 'a' + 'A')),
            k(code, static_cast<char>(lower - 'a' + 1)), extended(code)};
}

// A top-row digit: Alt+1..Alt+0 have codes of their own (120..129); of the digits only
// Ctrl+2 (NUL) and Ctrl+6 (RS) type anything.
constexpr Entry digit(PhysicalKey key, char c, char shifted, Key ctrl) {
    std::uint8_t code = *scan::of_digit(c);
    auto alt = static_cast<std::uint8_t>(c == '0' ? scan::alt_digit0 : scan::alt_digit1 + (c - '1'));
    return {key, Group::text, code, k(code, c), k(code, shifted), ctrl, extended(alt)};
}

// Punctuation of the main block: Alt gives character 0 under the key's own code.
constexpr Entry punctuation(PhysicalKey key, std::uint8_t code, char c, char shifted, Key ctrl) {
    return {key, Group::text, code, k(code, c), k(code, shifted), ctrl, extended(code)};
}

// F1..F10 are 59..68, Shift 84..93, Ctrl 94..103, Alt 104..113; F11 and F12 are 133/134,
// Shift 135/136, Ctrl 137/138, Alt 139/140.
constexpr Entry function_key(PhysicalKey key, int n) {
    if (n <= 10) {
        auto i = static_cast<std::uint8_t>(n - 1);
        return {key, Group::function, static_cast<std::uint8_t>(scan::f1 + i), extended(scan::f1 + i),
                extended(scan::shift_f1 + i), extended(scan::ctrl_f1 + i), extended(scan::alt_f1 + i)};
    }
    auto i = static_cast<std::uint8_t>(n - 11);
    return {key, Group::function, static_cast<std::uint8_t>(scan::f11 + i), extended(scan::bios_f11 + i),
            extended(scan::shift_f11 + i), extended(scan::ctrl_f11 + i), extended(scan::alt_f11 + i)};
}

// A grey cursor key: the keypad's code with character 0, Shift changes nothing.
constexpr Entry cursor(PhysicalKey key, std::uint8_t make, std::uint8_t ctrl, std::uint8_t alt) {
    return {key, Group::cursor, make, extended(make), extended(make), extended(ctrl), extended(alt)};
}

// A keypad digit key. Alt with a keypad digit starts the BIOS's character entry, which
// puts nothing in the buffer at the press, so Alt gives nothing here.
constexpr Entry numpad(PhysicalKey key, std::uint8_t make, char digit, std::uint8_t ctrl) {
    return {key, Group::numpad, make, extended(make), k(make, digit), extended(ctrl), none};
}

constexpr Entry inert(PhysicalKey key, std::uint8_t make) { return {key, Group::inert, make, none, none, none, none}; }

using P = PhysicalKey;

constexpr Entry kTable[] = {
    {P::none, Group::inert, 0, none, none, none, none},
    {P::escape, Group::fixed, scan::esc, k(scan::esc, 27), k(scan::esc, 27), k(scan::esc, 27), extended(scan::esc)},
    digit(P::digit1, '1', '!', none),
    digit(P::digit2, '2', '@', extended(3)),
    digit(P::digit3, '3', '#', none),
    digit(P::digit4, '4', '$', none),
    digit(P::digit5, '5', '%', none),
    digit(P::digit6, '6', '^', k(7, 0x1E)),
    digit(P::digit7, '7', '&', none),
    digit(P::digit8, '8', '*', none),
    digit(P::digit9, '9', '(', none),
    digit(P::digit0, '0', ')', none),
    {P::minus, Group::text, scan::minus, k(scan::minus, '-'), k(scan::minus, '_'), k(scan::minus, 0x1F),
     extended(scan::alt_minus)},
    {P::equal, Group::text, scan::equals, k(scan::equals, '='), k(scan::equals, '+'), none,
     extended(scan::alt_equals)},
    {P::backspace, Group::fixed, scan::backspace, k(scan::backspace, 8), k(scan::backspace, 8),
     k(scan::backspace, 0x7F), extended(scan::backspace)},
    {P::tab, Group::fixed, scan::tab, k(scan::tab, 9), extended(scan::tab), extended(scan::ctrl_tab), extended(165)},
    letter(P::q, 'q'), letter(P::w, 'w'), letter(P::e, 'e'), letter(P::r, 'r'), letter(P::t, 't'),
    letter(P::y, 'y'), letter(P::u, 'u'), letter(P::i, 'i'), letter(P::o, 'o'), letter(P::p, 'p'),
    punctuation(P::bracket_left, scan::left_bracket, '[', '{', k(scan::left_bracket, 0x1B)),
    punctuation(P::bracket_right, scan::right_bracket, ']', '}', k(scan::right_bracket, 0x1D)),
    {P::enter, Group::fixed, scan::enter, k(scan::enter, 13), k(scan::enter, 13), k(scan::enter, 10),
     extended(scan::enter)},
    letter(P::a, 'a'), letter(P::s, 's'), letter(P::d, 'd'), letter(P::f, 'f'), letter(P::g, 'g'),
    letter(P::h, 'h'), letter(P::j, 'j'), letter(P::k, 'k'), letter(P::l, 'l'),
    punctuation(P::semicolon, scan::semicolon, ';', ':', none),
    punctuation(P::quote, scan::apostrophe, '\'', '"', none),
    punctuation(P::backquote, scan::grave, '`', '~', none),
    punctuation(P::backslash, scan::backslash, '\\', '|', k(scan::backslash, 0x1C)),
    letter(P::z, 'z'), letter(P::x, 'x'), letter(P::c, 'c'), letter(P::v, 'v'), letter(P::b, 'b'),
    letter(P::n, 'n'), letter(P::m, 'm'),
    punctuation(P::comma, scan::comma, ',', '<', none),
    punctuation(P::period, scan::period, '.', '>', none),
    punctuation(P::slash, scan::slash, '/', '?', none),
    // Space types a space with Ctrl and Alt as well.
    {P::space, Group::text, scan::space, k(scan::space, ' '), k(scan::space, ' '), k(scan::space, ' '),
     k(scan::space, ' ')},
    // The 102nd key has no place in the US BIOS's tables; it types what the layout makes
    // it type, under its own make code.
    punctuation(P::intl_backslash, 86, '\\', '|', none),
    inert(P::shift_left, scan::left_shift), inert(P::shift_right, scan::right_shift),
    inert(P::control_left, scan::left_ctrl), inert(P::control_right, scan::left_ctrl),
    inert(P::alt_left, scan::left_alt), inert(P::alt_right, scan::left_alt), inert(P::caps_lock, scan::caps_lock),
    function_key(P::f1, 1), function_key(P::f2, 2), function_key(P::f3, 3), function_key(P::f4, 4),
    function_key(P::f5, 5), function_key(P::f6, 6), function_key(P::f7, 7), function_key(P::f8, 8),
    function_key(P::f9, 9), function_key(P::f10, 10), function_key(P::f11, 11), function_key(P::f12, 12),
    {P::print_screen, Group::special, scan::keypad_star, none, none, extended(scan::ctrl_print_screen), none},
    {P::scroll_lock, Group::special, scan::scroll_lock, none, none, none, none},
    {P::pause, Group::special, 69, none, none, none, none},
    cursor(P::insert, scan::insert, scan::ctrl_insert, scan::alt_insert),
    cursor(P::home, scan::home, scan::ctrl_home, scan::alt_home),
    cursor(P::page_up, scan::page_up, scan::ctrl_page_up, scan::alt_page_up),
    cursor(P::del, scan::del, scan::ctrl_del, scan::alt_del),
    cursor(P::end, scan::end, scan::ctrl_end, scan::alt_end),
    cursor(P::page_down, scan::page_down, scan::ctrl_page_down, scan::alt_page_down),
    cursor(P::arrow_up, scan::up, scan::ctrl_up, scan::alt_up),
    cursor(P::arrow_left, scan::left, scan::ctrl_left, scan::alt_left),
    cursor(P::arrow_down, scan::down, scan::ctrl_down, scan::alt_down),
    cursor(P::arrow_right, scan::right, scan::ctrl_right, scan::alt_right),
    inert(P::num_lock, scan::num_lock),
    // The keypad's operator keys type their sign whatever Num Lock says. The enhanced
    // keyboard's / and Enter report the codes of the main block's / and Enter.
    {P::numpad_divide, Group::fixed, scan::slash, k(scan::slash, '/'), k(scan::slash, '/'), extended(149),
     extended(164)},
    {P::numpad_multiply, Group::fixed, scan::keypad_star, k(scan::keypad_star, '*'), k(scan::keypad_star, '*'),
     extended(150), extended(scan::keypad_star)},
    {P::numpad_subtract, Group::fixed, scan::keypad_minus, k(scan::keypad_minus, '-'), k(scan::keypad_minus, '-'),
     extended(scan::ctrl_keypad_minus), extended(scan::keypad_minus)},
    {P::numpad_add, Group::fixed, scan::keypad_plus, k(scan::keypad_plus, '+'), k(scan::keypad_plus, '+'),
     extended(scan::ctrl_keypad_plus), extended(scan::keypad_plus)},
    {P::numpad_enter, Group::fixed, scan::enter, k(scan::enter, 13), k(scan::enter, 13), k(scan::enter, 10),
     extended(166)},
    numpad(P::numpad7, scan::keypad7, '7', scan::ctrl_home),
    numpad(P::numpad8, scan::keypad8, '8', scan::ctrl_up),
    numpad(P::numpad9, scan::keypad9, '9', scan::ctrl_page_up),
    numpad(P::numpad4, scan::keypad4, '4', scan::ctrl_left),
    numpad(P::numpad5, scan::keypad5, '5', scan::ctrl_keypad5),
    numpad(P::numpad6, scan::keypad6, '6', scan::ctrl_right),
    numpad(P::numpad1, scan::keypad1, '1', scan::ctrl_end),
    numpad(P::numpad2, scan::keypad2, '2', scan::ctrl_down),
    numpad(P::numpad3, scan::keypad3, '3', scan::ctrl_page_down),
    numpad(P::numpad0, scan::keypad0, '0', scan::ctrl_insert),
    numpad(P::numpad_decimal, scan::keypad_period, '.', scan::ctrl_del),
};

constexpr bool table_in_enum_order() {
    for (std::size_t i = 0; i < std::size(kTable); ++i)
        if (static_cast<std::size_t>(kTable[i].key) != i) return false;
    return static_cast<std::size_t>(PhysicalKey::numpad_decimal) + 1 == std::size(kTable);
}
static_assert(table_in_enum_order(), "kTable lists every PhysicalKey once, in the enum's order");

const Entry& entry(PhysicalKey key) {
    auto i = static_cast<std::size_t>(key);
    return i < std::size(kTable) ? kTable[i] : kTable[0];
}

Effect as_key(const Key& key) { return key ? Effect{Effect::Kind::key, *key} : Effect{}; }

}  // namespace

bool types_layout_text(PhysicalKey key, KeyState state) {
    Group group = entry(key).group;
    return (group == Group::text || group == Group::letter) && !state.ctrl && !state.alt;
}

Effect press(PhysicalKey key, KeyState state, std::optional<std::uint8_t> typed) {
    const Entry& e = entry(key);
    switch (e.group) {
    case Group::inert: return {};
    case Group::special:
        // Ctrl+Break, on the enhanced keyboard's Pause key or the old keyboard's Scroll Lock.
        if (key != PhysicalKey::print_screen) return state.ctrl ? Effect{Effect::Kind::break_key} : Effect{};
        // Alt+Print Screen is System Request, which nothing here listens to.
        if (state.alt) return {};
        if (state.ctrl) return as_key(e.ctrl);
        return {Effect::Kind::print_screen};
    default: break;
    }
    if (state.alt) return as_key(e.alt);
    if (state.ctrl) {
        if (key == PhysicalKey::c) return {Effect::Kind::break_key};
        return as_key(e.ctrl);
    }
    if (typed && types_layout_text(key, state)) return as_key(pc::Key{e.scan, *typed});
    switch (e.group) {
    case Group::letter: return as_key(state.shift != state.caps_lock ? e.shifted : e.plain);
    // Shift turns Num Lock around for the keypad, as it did on the PC.
    case Group::numpad: return as_key(state.shift != state.num_lock ? e.shifted : e.plain);
    default: return as_key(state.shift ? e.shifted : e.plain);
    }
}

}  // namespace keyboard
