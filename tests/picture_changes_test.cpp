// When a pixel front end must redraw: equal picture states draw equal pixels, and an
// unchanged screen changes by itself only at the flips of a blink phase it shows.
#include <gtest/gtest.h>

#include <array>

#include "picture_changes.h"

namespace {

using render::CursorShape;

// A blank page; `blinking` puts one blinking character at the top left.
struct Screen {
    // Cells are character and attribute byte pairs, hence the step of two. Bit 7 of an attribute
    // is the blink bit: 0x87 is 0x07 with it set.
    explicit Screen(bool blinking, CursorShape cursor) {
        for (std::size_t i = 0; i < page.size(); i += 2) page[i] = ' ', page[i + 1] = 0x07;
        if (blinking) page[0] = 'A', page[1] = 0x87;
        screen.cursor_shape = cursor;
    }
    // `screen` looks at `page` and does not hold its own bytes, so `page` is declared first, and a
    // test can change it after construction and see the change through `screen`.
    std::array<std::uint8_t, render::kPageBytes> page{};
    render::TextScreen screen{page, 0, 0, CursorShape::normal, std::nullopt};
};

// The renderer's phases flip at whole 70 Hz frames: the cursor every 8, the characters every 16.
constexpr std::uint64_t kCursorFlip = 115, kCharacterFlip = 229;

TEST(PictureChanges, NothingBlinkingNeverChangesByItself) {
    Screen still(false, CursorShape::hidden);
    EXPECT_EQ(host::next_picture_change(still.screen, 0), std::nullopt);
    EXPECT_EQ(host::picture_state(still.screen, 0), host::picture_state(still.screen, kCharacterFlip));
}

// Sixteen frames at 70 Hz last 228.57 ms, rounded up to 229; eight last 114.29 ms, rounded up to
// 115. At 115 only the cursor's phase has flipped, and with the cursor hidden the state must stay
// equal.
TEST(PictureChanges, BlinkingCharactersWakeOnlyForTheirOwnPhase) {
    Screen blinking(true, CursorShape::hidden);
    EXPECT_EQ(host::next_picture_change(blinking.screen, 0), kCharacterFlip);
    EXPECT_EQ(host::picture_state(blinking.screen, 0), host::picture_state(blinking.screen, kCursorFlip));
    EXPECT_NE(host::picture_state(blinking.screen, 0), host::picture_state(blinking.screen, kCharacterFlip));
}

TEST(PictureChanges, AShownCursorWakesAtEveryCursorFlip) {
    Screen cursor(false, CursorShape::normal);
    EXPECT_EQ(host::next_picture_change(cursor.screen, 0), kCursorFlip);
    // The cursor's second flip comes at frame 16, the same moment as the characters' first, so the
    // character constant serves here too.
    EXPECT_EQ(host::next_picture_change(cursor.screen, kCursorFlip), kCharacterFlip);
    EXPECT_NE(host::picture_state(cursor.screen, 0), host::picture_state(cursor.screen, kCursorFlip));
}

TEST(PictureChanges, TheMousePointerAndTheCursorPlaceAreThePicture) {
    Screen a(false, CursorShape::hidden), b(false, CursorShape::hidden);
    b.screen.mouse_cell = std::pair{3, 4};
    EXPECT_NE(host::picture_state(a.screen, 0), host::picture_state(b.screen, 0));
    b.screen.mouse_cell.reset();
    // The cursor is hidden in both screens, yet its place still counts: the state may differ where
    // the pixels do not.
    b.screen.cursor_column = 5;
    EXPECT_NE(host::picture_state(a.screen, 0), host::picture_state(b.screen, 0));
}

// The band a front end redraws: every row whose pixels differ, and no more.
TEST(PictureChanges, TheChangedBandHoldsEveryRowThatDiffers) {
    // `before` is taken at 0 ms and `after` at `then_ms`. A band is its first row and its number
    // of rows, so changes in rows 3 and 7 give {3, 5}. Equal states give the whole page, {0, 25}.
    struct Case {
        const char* name;
        void (*change)(Screen&);
        std::uint64_t then_ms;
        host::RowBand band;
    } cases[] = {
        {"one cell", [](Screen& s) { s.page[2 * (10 * 80 + 4)] = 'x'; }, 0, {10, 1}},
        {"two rows apart", [](Screen& s) { s.page[2 * (3 * 80)] = 'x'; s.page[2 * (7 * 80 + 79) + 1] = 0x1F; }, 0, {3, 5}},
        {"the blink flips: its row alone", [](Screen& s) { s.page[2 * (12 * 80 + 1) + 1] = 0x8E; }, kCharacterFlip, {0, 13}},
        {"the cursor moves: both its rows, shown or not", [](Screen& s) { s.screen.cursor_row = 20; }, 0, {0, 21}},
        {"the pointer comes", [](Screen& s) { s.screen.mouse_cell = std::pair{6, 2}; }, 0, {6, 1}},
        {"nothing of the page: all", [](Screen&) {}, 0, {0, 25}},
    };
    for (const Case& c : cases) {
        // Both pages blink at the top left, so a case that crosses a character flip also changes
        // row 0: with the new blinking cell in row 12 the band is {0, 13}.
        Screen before(true, CursorShape::hidden), after(true, CursorShape::hidden);
        c.change(after);
        EXPECT_EQ(host::changed_rows(host::picture_state(before.screen, 0), host::picture_state(after.screen, c.then_ms)),
                  c.band)
            << c.name;
    }
}

// The earliest time wins: 229 for the blink beats 500, and 100 beats 229. An empty time sets no
// bound, and when all are empty there is no wake time.
TEST(PictureChanges, AWaitEndsAtTheFirstOfThePictureAndTheOthers) {
    Screen blinking(true, CursorShape::hidden), still(false, CursorShape::hidden);
    EXPECT_EQ(host::wake_time(blinking.screen, 0, {std::nullopt, 500}), kCharacterFlip);
    EXPECT_EQ(host::wake_time(blinking.screen, 0, {100, std::nullopt}), 100u);
    EXPECT_EQ(host::wake_time(still.screen, 0, {std::nullopt, 40}), 40u);
    EXPECT_EQ(host::wake_time(still.screen, 0, {std::nullopt, std::nullopt}), std::nullopt);
}

}  // namespace
