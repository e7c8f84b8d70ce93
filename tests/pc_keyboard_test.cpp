// The PC keyboard as hosts with physical keys type it: a table of presses and the BIOS's
// (scan, character) answer, and the keyboard's repeat on a fake clock.
#include <gtest/gtest.h>

#include "pc_keyboard.h"
#include "typematic.h"

namespace {

using keyboard::Effect;
using keyboard::KeyState;
using keyboard::PhysicalKey;
using P = PhysicalKey;

constexpr KeyState kPlain{};
constexpr KeyState kShift{.shift = true};
constexpr KeyState kCtrl{.ctrl = true};
constexpr KeyState kAlt{.alt = true};
constexpr KeyState kNumLock{.num_lock = true};
constexpr KeyState kCaps{.caps_lock = true};

struct Case {
    const char* what;
    PhysicalKey key;
    KeyState state;
    int scan, character;  // -1 scan: the press puts nothing in the buffer
};

class BiosKeys : public testing::TestWithParam<Case> {};

TEST_P(BiosKeys, GiveTheBiosCodes) {
    const Case& c = GetParam();
    Effect effect = keyboard::press(c.key, c.state);
    if (c.scan < 0) {
        EXPECT_EQ(effect.kind, Effect::Kind::nothing) << c.what;
        return;
    }
    ASSERT_EQ(effect.kind, Effect::Kind::key) << c.what;
    EXPECT_EQ(effect.key.scan, c.scan) << c.what;
    EXPECT_EQ(effect.key.character, c.character) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, BiosKeys, testing::Values(
    // letters with each modifier, and Caps Lock turning Shift around
    Case{"a", P::a, kPlain, 30, 'a'}, Case{"Shift+A", P::a, kShift, 30, 'A'},
    Case{"Ctrl+A", P::a, kCtrl, 30, 1}, Case{"Ctrl+Z", P::z, kCtrl, 44, 26}, Case{"Alt+Q", P::q, kAlt, 16, 0},
    Case{"Caps m", P::m, kCaps, 50, 'M'}, Case{"Caps Shift+M", P::m, KeyState{.shift = true, .caps_lock = true}, 50, 'm'},
    Case{"Caps 1", P::digit1, kCaps, 2, '1'},
    // the top row
    Case{"1", P::digit1, kPlain, 2, '1'}, Case{"Shift+1", P::digit1, kShift, 2, '!'}, Case{"Alt+1", P::digit1, kAlt, 120, 0},
    Case{"Alt+0", P::digit0, kAlt, 129, 0}, Case{"Ctrl+2", P::digit2, kCtrl, 3, 0}, Case{"Ctrl+1", P::digit1, kCtrl, -1, 0},
    Case{"Alt+-", P::minus, kAlt, 130, 0}, Case{"Alt+=", P::equal, kAlt, 131, 0},
    // F1..F12 with each modifier
    Case{"F1", P::f1, kPlain, 59, 0}, Case{"F10", P::f10, kPlain, 68, 0}, Case{"Shift+F1", P::f1, kShift, 84, 0},
    Case{"Shift+F10", P::f10, kShift, 93, 0}, Case{"Ctrl+F1", P::f1, kCtrl, 94, 0}, Case{"Ctrl+F10", P::f10, kCtrl, 103, 0},
    Case{"Alt+F1", P::f1, kAlt, 104, 0}, Case{"Alt+F10", P::f10, kAlt, 113, 0}, Case{"F11", P::f11, kPlain, 133, 0},
    Case{"F12", P::f12, kPlain, 134, 0}, Case{"Shift+F11", P::f11, kShift, 135, 0}, Case{"Shift+F12", P::f12, kShift, 136, 0},
    Case{"Ctrl+F11", P::f11, kCtrl, 137, 0}, Case{"Ctrl+F12", P::f12, kCtrl, 138, 0}, Case{"Alt+F11", P::f11, kAlt, 139, 0},
    Case{"Alt+F12", P::f12, kAlt, 140, 0},
    // the keypad with Num Lock on and off, Shift turning it around
    Case{"kp7 Num Lock", P::numpad7, kNumLock, 71, '7'}, Case{"kp7", P::numpad7, kPlain, 71, 0},
    Case{"kp0 Num Lock", P::numpad0, kNumLock, 82, '0'}, Case{"kp. Num Lock", P::numpad_decimal, kNumLock, 83, '.'},
    Case{"kp5", P::numpad5, kPlain, 76, 0}, Case{"kp3 Num Lock", P::numpad3, kNumLock, 81, '3'},
    Case{"Shift+kp8 Num Lock", P::numpad8, KeyState{.shift = true, .num_lock = true}, 72, 0},
    Case{"Shift+kp8", P::numpad8, kShift, 72, '8'}, Case{"Ctrl+kp4", P::numpad4, kCtrl, 115, 0},
    Case{"Alt+kp4", P::numpad4, kAlt, -1, 0}, Case{"kp-", P::numpad_subtract, kPlain, 74, '-'},
    Case{"kp+ Num Lock", P::numpad_add, kNumLock, 78, '+'}, Case{"kp*", P::numpad_multiply, kPlain, 55, '*'},
    Case{"kp/", P::numpad_divide, kPlain, 53, '/'}, Case{"kp Enter", P::numpad_enter, kPlain, 28, 13},
    // the grey cursor keys: character 0 whatever Num Lock says
    Case{"Up", P::arrow_up, kNumLock, 72, 0}, Case{"Down", P::arrow_down, kPlain, 80, 0},
    Case{"Left", P::arrow_left, kShift, 75, 0}, Case{"Right", P::arrow_right, kPlain, 77, 0},
    Case{"Ctrl+Left", P::arrow_left, kCtrl, 115, 0}, Case{"Alt+Up", P::arrow_up, kAlt, 152, 0},
    Case{"Home", P::home, kPlain, 71, 0}, Case{"Ctrl+End", P::end, kCtrl, 117, 0}, Case{"Del", P::del, kPlain, 83, 0},
    Case{"Ctrl+PgUp", P::page_up, kCtrl, 132, 0}, Case{"Alt+Ins", P::insert, kAlt, 162, 0},
    // Enter, Esc, Tab, Backspace
    Case{"Enter", P::enter, kPlain, 28, 13}, Case{"Ctrl+Enter", P::enter, kCtrl, 28, 10},
    Case{"Alt+Enter", P::enter, kAlt, 28, 0}, Case{"Esc", P::escape, kPlain, 1, 27},
    Case{"Shift+Esc", P::escape, kShift, 1, 27}, Case{"Tab", P::tab, kPlain, 15, 9},
    Case{"Shift+Tab", P::tab, kShift, 15, 0}, Case{"Ctrl+Tab", P::tab, kCtrl, 148, 0},
    Case{"Backspace", P::backspace, kPlain, 14, 8}, Case{"Ctrl+Backspace", P::backspace, kCtrl, 14, 0x7F},
    Case{"Space", P::space, kPlain, 57, ' '}, Case{"Ctrl+[", P::bracket_left, kCtrl, 26, 0x1B},
    Case{"Ctrl+PrtSc", P::print_screen, kCtrl, 114, 0},
    // keys that put nothing in the buffer
    Case{"Shift", P::shift_left, kPlain, -1, 0}, Case{"Num Lock", P::num_lock, kPlain, -1, 0},
    Case{"Caps Lock", P::caps_lock, kPlain, -1, 0}, Case{"Pause", P::pause, kPlain, -1, 0},
    Case{"none", P::none, kPlain, -1, 0}));

TEST(PcKeyboard, BreakAndPrintScreenAreServicesNotKeys) {
    EXPECT_EQ(keyboard::press(P::c, kCtrl).kind, Effect::Kind::break_key);
    EXPECT_EQ(keyboard::press(P::pause, kCtrl).kind, Effect::Kind::break_key);
    EXPECT_EQ(keyboard::press(P::scroll_lock, kCtrl).kind, Effect::Kind::break_key);
    EXPECT_EQ(keyboard::press(P::print_screen, kPlain).kind, Effect::Kind::print_screen);
    EXPECT_EQ(keyboard::press(P::print_screen, kShift).kind, Effect::Kind::print_screen);
    EXPECT_EQ(keyboard::press(P::print_screen, kAlt).kind, Effect::Kind::nothing);  // System Request
}

TEST(PcKeyboard, LayoutCharacterRidesOnThePhysicalKeysScanCode) {
    // A French layout types 'a' on the key where the US layout has Q, and e-acute (82h in
    // code page 437) on the top-row 2.
    EXPECT_EQ(keyboard::press(P::q, kPlain, 'a').key, (pc::Key{16, 'a'}));
    EXPECT_EQ(keyboard::press(P::digit2, kPlain, 0x82).key, (pc::Key{3, 0x82}));
    EXPECT_TRUE(keyboard::types_layout_text(P::q, kShift));
    // With Ctrl or Alt, and on keys that type the same everywhere, the layout has no say.
    EXPECT_EQ(keyboard::press(P::q, kCtrl, 'a').key, (pc::Key{16, 17}));
    EXPECT_EQ(keyboard::press(P::q, kAlt, 'a').key, (pc::Key{16, 0}));
    EXPECT_EQ(keyboard::press(P::numpad1, kNumLock, '&').key, (pc::Key{79, '1'}));
    EXPECT_FALSE(keyboard::types_layout_text(P::q, kCtrl));
    EXPECT_FALSE(keyboard::types_layout_text(P::numpad1, kNumLock));
    EXPECT_FALSE(keyboard::types_layout_text(P::enter, kPlain));
}

TEST(Typematic, RepeatsTheLastKeyHeldAtThePcsPace) {
    keyboard::Typematic typematic;
    const pc::Key x{45, 'x'}, y{21, 'y'};
    typematic.press(P::x, x, 1000);
    EXPECT_EQ(typematic.deadline(), 1500u);
    EXPECT_FALSE(typematic.next_repeat(1499));
    EXPECT_EQ(typematic.next_repeat(1500), x);
    EXPECT_FALSE(typematic.next_repeat(1500));
    // A late look collects every repeat that fell due meanwhile.
    int repeats = 0;
    while (typematic.next_repeat(1500 + 3 * keyboard::Typematic::kIntervalMs)) ++repeats;
    EXPECT_EQ(repeats, 3);
    // A second key takes over; releasing the first no longer stops anything.
    typematic.press(P::y, y, 2000);
    typematic.release(P::x);
    EXPECT_EQ(typematic.next_repeat(2500), y);
    typematic.release(P::y);
    EXPECT_FALSE(typematic.next_repeat(9000));
    EXPECT_FALSE(typematic.deadline());
}

}  // namespace
