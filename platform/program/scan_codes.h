// The PC keyboard's scan codes (set 1, as the BIOS reports them in AH), named once for the
// program, the key decoders and the script language. Keys with a modifier held that the
// BIOS reports under codes of their own (Shift+F1 = 84, ...) follow after the plain keys.
#pragma once

#include <cstdint>
#include <optional>

namespace pc::scan {

// --- the main block -------------------------------------------------------------------------
inline constexpr std::uint8_t esc = 1;
inline constexpr std::uint8_t digit1 = 2;  // 2..10 are 1..9, 11 is 0
inline constexpr std::uint8_t digit0 = 11;
inline constexpr std::uint8_t minus = 12, equals = 13, backspace = 14, tab = 15;
inline constexpr std::uint8_t left_bracket = 26, right_bracket = 27, enter = 28, left_ctrl = 29;
inline constexpr std::uint8_t semicolon = 39, apostrophe = 40, grave = 41, left_shift = 42;
inline constexpr std::uint8_t backslash = 43, comma = 51, period = 52, slash = 53;
inline constexpr std::uint8_t right_shift = 54, keypad_star = 55, left_alt = 56, space = 57;
inline constexpr std::uint8_t caps_lock = 58;
inline constexpr std::uint8_t f1 = 59;  // 59..68 are F1..F10
inline constexpr std::uint8_t f10 = 68;
inline constexpr std::uint8_t num_lock = 69, scroll_lock = 70;

// --- the keypad, which doubles as the cursor keys ---------------------------------------------
// The grey cursor keys of the enhanced keyboard report the same codes as the keypad keys
// they copy; only the character code (0 for the grey keys and with Num Lock off) tells
// them apart.
inline constexpr std::uint8_t home = 71, up = 72, page_up = 73, keypad_minus = 74;
inline constexpr std::uint8_t left = 75, keypad5 = 76, right = 77, keypad_plus = 78;
inline constexpr std::uint8_t end = 79, down = 80, page_down = 81, insert = 82, del = 83;
inline constexpr std::uint8_t keypad7 = home, keypad8 = up, keypad9 = page_up;
inline constexpr std::uint8_t keypad4 = left, keypad6 = right;
inline constexpr std::uint8_t keypad1 = end, keypad2 = down, keypad3 = page_down;
inline constexpr std::uint8_t keypad0 = insert, keypad_period = del;
inline constexpr std::uint8_t f11 = 87, f12 = 88;  // as make codes; the BIOS reports 133/134

// --- codes the BIOS gives to keys with a modifier ---------------------------------------------
inline constexpr std::uint8_t shift_f1 = 84;   // 84..93 Shift+F1..F10
inline constexpr std::uint8_t ctrl_f1 = 94;    // 94..103 Ctrl+F1..F10
inline constexpr std::uint8_t alt_f1 = 104;    // 104..113 Alt+F1..F10
inline constexpr std::uint8_t ctrl_print_screen = 114;
inline constexpr std::uint8_t ctrl_left = 115, ctrl_right = 116, ctrl_end = 117;
inline constexpr std::uint8_t ctrl_page_down = 118, ctrl_home = 119;
inline constexpr std::uint8_t alt_digit1 = 120;  // 120..128 Alt+1..Alt+9, 129 Alt+0
inline constexpr std::uint8_t alt_digit0 = 129, alt_minus = 130, alt_equals = 131;
inline constexpr std::uint8_t ctrl_page_up = 132;
inline constexpr std::uint8_t bios_f11 = 133, bios_f12 = 134;
inline constexpr std::uint8_t shift_f11 = 135, shift_f12 = 136, ctrl_f11 = 137, ctrl_f12 = 138;
inline constexpr std::uint8_t alt_f11 = 139, alt_f12 = 140;
inline constexpr std::uint8_t ctrl_up = 141, ctrl_keypad_minus = 142, ctrl_keypad5 = 143;
inline constexpr std::uint8_t ctrl_keypad_plus = 144, ctrl_down = 145, ctrl_insert = 146;
inline constexpr std::uint8_t ctrl_del = 147, ctrl_tab = 148;
inline constexpr std::uint8_t alt_home = 151, alt_up = 152, alt_page_up = 153;
inline constexpr std::uint8_t alt_left = 155, alt_right = 157, alt_end = 159, alt_down = 160;
inline constexpr std::uint8_t alt_page_down = 161, alt_insert = 162, alt_del = 163;

// The scan code of a letter key, either case; nothing for anything else.
constexpr std::optional<std::uint8_t> of_letter(char c) {
    // a..z in alphabetical order, as they sit on the three letter rows.
    constexpr std::uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
    return std::nullopt;
}

// The scan code of a top-row digit key.
constexpr std::optional<std::uint8_t> of_digit(char c) {
    if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(digit1 + (c - '1'));
    if (c == '0') return digit0;
    return std::nullopt;
}

}  // namespace pc::scan
