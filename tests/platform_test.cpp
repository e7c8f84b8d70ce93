// The emulated PC: video page bounds, keyboard and getch, console library, BIOS services.
#include <gtest/gtest.h>

#include "machine.h"
#include "pc.h"
#include "support.h"

using testing_support::run_program;

namespace {

// The page is 80 by 25 cells of two bytes, so 3999 is the last offset. Writes on either side are
// dropped and reads there give 0; the count shows that no other byte was changed.
TEST(VideoPage, WritesOutsideThePageTouchNothing) {
    pc::VideoBuffer video;
    video.write(-1, 0xAA);
    video.write(4000, 0xAA);
    video.write(3999, 0x42);
    EXPECT_EQ(video.read(3999), 0x42);
    EXPECT_EQ(video.read(4000), 0);
    EXPECT_EQ(video.read(-2), 0);
    int touched = 0;
    for (auto b : video.bytes()) touched += b != 0;
    EXPECT_EQ(touched, 1);
}

// The starting value of -1 tells "never set" from the 0 that announces an extended key. The second
// half, scan code 72, counts as a waiting key for `kbhit`.
TEST(Keyboard, ExtendedKeyComesInTwoPartsThroughGetch) {
    int first = -1, waiting = -1, second = -1;
    auto out = run_program("Up", [&] {
        first = pc::getch();
        waiting = pc::kbhit();
        second = pc::getch();
    });
    EXPECT_EQ(first, 0);
    EXPECT_NE(waiting, 0);
    EXPECT_EQ(second, 72);
    EXPECT_FALSE(out.pending_scan);
}

// Service 0 of interrupt 0x16 reads a whole key, scan code in AH and character in AL. The
// half-read Left key belongs to `getch` alone, so the BIOS passes over it and returns the next
// key.
TEST(Keyboard, BiosReadSkipsThePendingCodeAndLeavesItForGetch) {
    pc::REGS regs{};
    int later = -1;
    run_program("Left a", [&] {
        pc::getch();  // 0; scan code 75 now pending
        pc::REGS in{};
        in.h.ah = 0;
        pc::int86(0x16, &in, &regs);
        later = pc::getch();
    });
    EXPECT_EQ(regs.h.ah, 30);   // the a key, read by the BIOS
    EXPECT_EQ(regs.h.al, 'a');
    EXPECT_EQ(later, 75);       // the pending code was kept
}

TEST(Keyboard, KeysTypedAheadAreReadOldestFirst) {
    std::vector<int> got;
    auto out = run_program("[ 1 2 3 Esc ]", [&] {
        for (int n = 0; n < 4; ++n) got.push_back(pc::getch());
    });
    EXPECT_EQ(got, (std::vector<int>{'1', '2', '3', 27}));
    EXPECT_EQ(out.keys_left, 0u);
}

TEST(Keyboard, FlushingStandardInputKeepsWaitingKeys) {
    int got = -1;
    run_program("[ x ]", [&] {
        // The loop makes sure that the key has arrived before the flush; otherwise the flush could
        // run on an empty keyboard and prove nothing.
        while (!pc::kbhit()) {
        }
        pc::fflush(pc::stdin);
        got = pc::getch();
    });
    EXPECT_EQ(got, 'x');
}

// `kbhit` ends the program when it finds Ctrl+C, with status 130, but `getch` hands it over as
// character 3 and the program runs on to a normal exit.
TEST(Keyboard, BreakKeyEndsTheProgramOnlyWhenAPollFindsIt) {
    auto polled = run_program("C-c", [] {
        while (!pc::kbhit()) {
        }
        ADD_FAILURE() << "kbhit returned with Ctrl+C waiting";
    });
    EXPECT_EQ(polled.result.cause, pc::Halt::Cause::break_key);
    EXPECT_EQ(polled.runner_status, 130);

    int read = -1;
    auto taken = run_program("C-c", [&] { read = pc::getch(); });
    EXPECT_EQ(read, 3);
    EXPECT_EQ(taken.result.cause, pc::Halt::Cause::exit);
}

TEST(Console, TextColourAndBackgroundKeepEachOther) {
    std::uint8_t after_bg = 0, after_fg = 0, with_blink = 0;
    run_program("", [&] {
        // Only three bits hold the background, so 10 becomes 2. The colour 14 then fills the low
        // four bits to give 0x2E, and adding 128 sets the blink bit: 0xAE.
        pc::textbackground(10);
        after_bg = pc::machine().console.attribute;
        pc::textcolor(14);
        after_fg = pc::machine().console.attribute;
        pc::textcolor(14 + 128);
        with_blink = pc::machine().console.attribute;
    });
    EXPECT_EQ(after_bg >> 4, 2);  // 10 modulo 8
    EXPECT_EQ(after_fg, 0x2E);
    EXPECT_EQ(with_blink, 0xAE);
}

TEST(Console, CprintfWritesAtTheCursorInTheConsoleAttribute) {
    auto out = run_program("", [] {
        pc::textcolor(14);
        pc::textbackground(1);
        // Service 2 of interrupt 0x10 places the cursor, row in DH and column in DL, both from
        // zero. The ten characters of text fill columns 3 to 12, the glyph takes 13, and the
        // cursor rests at 14.
        pc::REGS regs{};
        regs.h.ah = 2;
        regs.h.dh = 1;
        regs.h.dl = 3;
        pc::int86(0x10, &regs, &regs);
        pc::cprintf("PLAYER 1: %c", 2);
    });
    EXPECT_EQ(out.text(1, 3, 12), "PLAYER 1: ");
    EXPECT_EQ(out.ch(1, 13), 2);  // a glyph, not a control
    for (int column = 3; column <= 13; ++column) EXPECT_EQ(out.attr(1, column), 0x1E) << column;
    EXPECT_EQ(out.ch(1, 14), ' ');
    EXPECT_EQ(out.cursor.row, 1);
    EXPECT_EQ(out.cursor.column, 14);
}

// Five letters fill a row of the window. The tenth wraps past the bottom row, so the window
// scrolls by one and the tab lands in its first column. Column 9 lies outside and must stay blank.
TEST(Console, CprintfWrapsAndScrollsWithinTheWindow) {
    auto out = run_program("", [] {
        pc::window(11, 3, 15, 4);  // columns 10..14, rows 2..3
        pc::textcolor(7);
        pc::textbackground(0);
        pc::clrscr();
        pc::cprintf("abcdefghij\tZ");
    });
    // "abcde" scrolled away, "fghij" moved up, tab written as a glyph, then Z.
    EXPECT_EQ(out.text(2, 10, 14), "fghij");
    EXPECT_EQ(out.ch(3, 10), '\t');
    EXPECT_EQ(out.ch(3, 11), 'Z');
    EXPECT_EQ(out.ch(2, 9), ' ');
    EXPECT_EQ(out.cursor.row, 3);
    EXPECT_EQ(out.cursor.column, 12);
}

TEST(Console, PrintfKeepsAttributesExpandsTabsAndWraps) {
    auto out = run_program("", [] {
        // Odd offsets are the attribute bytes. `printf` writes only characters, so the colour set
        // here must survive it.
        for (int offset = 1; offset < 4000; offset += 2) pc::vdu[offset] = 0x1E;
        pc::printf("\nab\tc");
        pc::printf("\n%080d", 0);  // exactly one full row, then the cursor wraps
        pc::printf("x");
    });
    EXPECT_EQ(out.text(1, 0, 8), "ab      c");
    EXPECT_EQ(out.attr(1, 0), 0x1E);
    EXPECT_EQ(out.ch(2, 79), '0');
    EXPECT_EQ(out.ch(3, 0), 'x');
}

TEST(Console, PrintfScrollsTheWholeScreenAtTheBottom) {
    auto out = run_program("", [] {
        pc::printf("top");
        // The first 24 newlines reach row 24 and the 25th scrolls the screen, which takes "top"
        // off it.
        for (int n = 0; n < 25; ++n) pc::printf("\n");
        pc::printf("end");
    });
    EXPECT_EQ(out.text(0, 0, 2), "   ");  // the first row scrolled off
    EXPECT_EQ(out.text(24, 0, 2), "end");
}

TEST(Console, WindowAndClrscrCountFromOne) {
    auto out = run_program("", [] {
        pc::textbackground(4);
        // Left, top, right and bottom count from one, so this is columns 1 to 3 and rows 2 to 4
        // from zero. The checks take two opposite corners and one cell just outside on each of two
        // sides.
        pc::window(2, 3, 4, 5);
        pc::clrscr();
    });
    EXPECT_EQ(out.attr(2, 1), 0x47);  // the start-up attribute's grey on red
    EXPECT_EQ(out.attr(4, 3), 0x47);
    EXPECT_EQ(out.attr(1, 1), 0x07);
    EXPECT_EQ(out.attr(2, 4), 0x07);
    EXPECT_EQ(out.cursor.row, 2);
    EXPECT_EQ(out.cursor.column, 1);
}

// Asking for 18 Hz leaves no line at all. Only `delay` moves the clock here, so the change to 500
// and the silence share t=200, and repeating a pitch or a silence adds nothing.
TEST(Speaker, ChangesArePitchOnlyAndLowFrequenciesDoNothing) {
    auto out = run_program("", [] {
        pc::sound(18);
        pc::sound(400);
        pc::delay(200);
        pc::sound(400);  // no change, no line
        pc::sound(500);
        pc::nosound();
        pc::nosound();
    });
    EXPECT_EQ(out.tones(), (std::vector<std::string>{"tone t=0 hz=400", "tone t=200 hz=500", "tone t=200 off"}));
}

TEST(Runtime, ToupperAndExit) {
    EXPECT_EQ(pc::toupper('y'), 'Y');
    EXPECT_EQ(pc::toupper('Y'), 'Y');
    // 135 less 256 is -121; a negative value must come back unchanged.
    EXPECT_EQ(pc::toupper(-121), -121);  // a key of 135 read as a signed byte
    EXPECT_EQ(pc::strlen("PLAYER 1"), 8u);
    auto out = run_program("", [] { pc::exit(0x1234); });
    EXPECT_EQ(out.result.cause, pc::Halt::Cause::exit);
    // Only the low byte of the exit code reaches the status.
    EXPECT_EQ(out.runner_status, 0x34);
}

TEST(Bios, SetModeBlanksTheScreenAndCursorMoves) {
    auto out = run_program("", [] {
        pc::vdu[0] = 'X';
        pc::vdu[1] = 0x4E;
        pc::REGS regs{};
        regs.h.ah = 0;
        regs.h.al = 3;
        pc::int86(0x10, &regs, &regs);
        // The same registers served as output of the call before, so the service number is set
        // again.
        regs.h.ah = 2;
        regs.h.bh = 0;
        regs.h.dh = 24;
        regs.h.dl = 79;
        pc::int86(0x10, &regs, &regs);
    });
    EXPECT_EQ(out.ch(0, 0), ' ');
    EXPECT_EQ(out.attr(0, 0), 0x07);
    EXPECT_EQ(out.cursor.row, 24);
    EXPECT_EQ(out.cursor.column, 79);
}

TEST(Regs, ByteViewLiesOverTheWordsLowByteFirst) {
    pc::REGS regs{};
    regs.x.ax = 0x1234;
    regs.x.dx = 0xABCD;
    EXPECT_EQ(regs.h.al, 0x34);
    EXPECT_EQ(regs.h.ah, 0x12);
    EXPECT_EQ(regs.h.dl, 0xCD);
    EXPECT_EQ(regs.h.dh, 0xAB);
}

}  // namespace
