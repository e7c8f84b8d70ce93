// The browser's key events as the BIOS reports them: KeyboardEvent.code picks the PC key,
// KeyboardEvent.key the layout's character, and the keypad keeps codes of its own.
#include <gtest/gtest.h>

#include "browser_keys.h"

namespace {

using keyboard::Effect;

struct Held {
    bool shift = false, ctrl = false, alt = false, num_lock = false;
};

struct Case {
    const char* code;
    const char* key;
    Held held;
    Effect::Kind kind;
    int scan = 0, character = 0;
};

constexpr auto kKey = Effect::Kind::key;
constexpr Held kPlain{}, kShift{.shift = true}, kCtrl{.ctrl = true}, kAlt{.alt = true};
constexpr Held kNumLock{.num_lock = true};

class BrowserKeys : public testing::TestWithParam<Case> {};

TEST_P(BrowserKeys, BecomeTheBiosCodes) {
    const Case& c = GetParam();
    web::KeyEvent event{c.code, c.key, c.held.shift, c.held.ctrl, c.held.alt, c.held.num_lock, false};
    Effect effect = web::pc_effect_of(event);
    ASSERT_EQ(effect.kind, c.kind) << c.code << " " << c.key;
    if (c.kind != kKey) return;
    EXPECT_EQ(effect.key.scan, c.scan) << c.code << " " << c.key;
    EXPECT_EQ(effect.key.character, c.character) << c.code << " " << c.key;
}

INSTANTIATE_TEST_SUITE_P(Table, BrowserKeys, testing::Values(
    // The keys the game reads, as a US layout types them.
    Case{"Digit1", "1", kPlain, kKey, 2, '1'}, Case{"Digit9", "9", kPlain, kKey, 10, '9'},
    Case{"KeyY", "y", kPlain, kKey, 21, 'y'}, Case{"KeyN", "N", kShift, kKey, 49, 'N'},
    Case{"Tab", "Tab", kPlain, kKey, 15, 9}, Case{"Escape", "Escape", kPlain, kKey, 1, 27},
    Case{"Enter", "Enter", kPlain, kKey, 28, 13}, Case{"F1", "F1", kPlain, kKey, 59, 0},
    Case{"F1", "F1", kShift, kKey, 84, 0},
    Case{"ArrowUp", "ArrowUp", kPlain, kKey, 72, 0}, Case{"ArrowLeft", "ArrowLeft", kPlain, kKey, 75, 0},
    Case{"Home", "Home", kPlain, kKey, 71, 0}, Case{"PageDown", "PageDown", kPlain, kKey, 81, 0},
    // The keypad by its own codes: digits with Num Lock, cursor keys without.
    Case{"Numpad8", "8", kNumLock, kKey, 72, '8'}, Case{"Numpad8", "ArrowUp", kPlain, kKey, 72, 0},
    Case{"Numpad1", "1", kNumLock, kKey, 79, '1'}, Case{"Numpad0", "Insert", kPlain, kKey, 82, 0},
    // Another layout's letters go out under the scan code of the key pressed.
    Case{"KeyQ", "a", kPlain, kKey, 16, 'a'}, Case{"Digit2", "\xC3\xA9", kPlain, kKey, 3, 0x82},
    Case{"KeyE", "\xE2\x82\xAC", kPlain, Effect::Kind::nothing},  // the euro sign: not in the code page
    // Ctrl and Alt: the BIOS's own codes, whatever the layout types.
    Case{"KeyX", "x", kAlt, kKey, 45, 0}, Case{"KeyA", "a", kCtrl, kKey, 30, 1},
    Case{"KeyC", "c", kCtrl, Effect::Kind::break_key},
    // Modifiers alone and keys the PC lacks type nothing.
    Case{"ShiftLeft", "Shift", kShift, Effect::Kind::nothing},
    Case{"MediaPlayPause", "MediaPlayPause", kPlain, Effect::Kind::nothing},
    Case{"", "Unidentified", kPlain, Effect::Kind::nothing}));

}  // namespace
