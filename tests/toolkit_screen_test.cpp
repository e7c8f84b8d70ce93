// Cell, string, run, rectangle and frame output, screen reset and key reading.
#include <gtest/gtest.h>

#include "support.h"
#include "tools.h"

using testing_support::Outcome;
using testing_support::run_program;

namespace {

// Marks every cell, so that what a primitive leaves alone is visible.
void mark_screen() {
    // The 80 x 25 page takes 4000 bytes, two to a cell: the character at the even offset and its
    // attribute at the odd one after it. A cell at (row, column) therefore starts at (row * 80 +
    // column) * 2.
    for (int offset = 0; offset < 4000; offset += 2) {
        pc::vdu[offset] = '.';
        pc::vdu[offset + 1] = 0x07;
    }
}

// Counts the cells that differ from the mark in character or attribute, so it only means something
// after mark_screen. A primitive that wrote a '.' in 0x07 would go unnoticed, which is why the
// tests draw with other symbols or colours.
int cells_changed(const Outcome& out) {
    int n = 0;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) n += out.ch(row, column) != '.' || out.attr(row, column) != 0x07;
    return n;
}

// The attribute holds the foreground in bits 0-3, the background from bit 4 up and blink in bit 7:
// background 1 and foreground 14 give 0x10 + 0x0E = 0x1E, and blink adds 0x80 for 0x9E. A blink of
// 5 must come out the same as 1, and background 10 reaches bit 7 by itself, giving 0xAA with blink
// 0.
TEST(Write2vdu, AttributeByteFromTheTriple) {
    struct Case {
        std::int16_t bg, fg, blink;
        std::uint8_t attr;
    } cases[] = {{1, 14, 0, 0x1E}, {1, 14, 1, 0x9E}, {0, 7, 5, 0x87}, {4, 14, 0, 0x4E}, {10, 10, 0, 0xAA}};
    for (const Case& c : cases) {
        auto out = run_program("", [&] { EXPECT_EQ(pc::write2vdu(0, 0, 'A', c.bg, c.fg, c.blink), 0); });
        EXPECT_EQ(out.video[0], 0x41);
        EXPECT_EQ(out.video[1], c.attr) << c.bg << "," << c.fg << "," << c.blink;
    }
    // The last cell of the page: (24 * 80 + 79) * 2 = 3998, with its attribute in the final byte.
    auto corner = run_program("", [] { pc::write2vdu(24, 79, 'Z', 0, 7, 0); });
    EXPECT_EQ(corner.video[3998], 'Z');
    EXPECT_EQ(corner.video[3999], 0x07);
}

TEST(Write2vdu, LeavesTheCursorAlone) {
    auto out = run_program("", [] { pc::write2vdu(5, 5, 'x', 0, 7, 0); });
    EXPECT_EQ(out.cursor.row, 0);
    EXPECT_EQ(out.cursor.column, 0);
}

TEST(Print2vdu, StartsOneColumnRightAndWrapsBeforeColumn79) {
    auto text36 = run_program("", [] {
        mark_screen();
        pc::print2vdu(3, 21, "123456789012345678901234567890123456", 1, 14, 0);
    });
    EXPECT_EQ(text36.text(3, 22, 57), "123456789012345678901234567890123456");
    EXPECT_EQ(cells_changed(text36), 36);

    // From column 76 the text begins at 77, so A and B fill 77 and 78, and C goes to column 0 of
    // the next row. Column 79 keeps its mark.
    auto wrapped = run_program("", [] {
        mark_screen();
        pc::print2vdu(5, 76, "ABCDE", 1, 14, 0);
    });
    EXPECT_EQ(wrapped.text(5, 77, 78), "AB");
    EXPECT_EQ(wrapped.ch(5, 79), '.');
    EXPECT_EQ(wrapped.text(6, 0, 2), "CDE");
    EXPECT_EQ(cells_changed(wrapped), 5);

    // The first cell would be column 79, which is never written here, so even the first character
    // moves down to row 3.
    auto from78 = run_program("", [] { pc::print2vdu(2, 78, "Q", 0, 7, 0); });
    EXPECT_EQ(from78.ch(3, 0), 'Q');
}

TEST(Print2vdu, EdgeStartsAsTheLoopGivesThem) {
    auto empty = run_program("", [] {
        mark_screen();
        pc::print2vdu(0, 0, "", 1, 14, 0);
    });
    EXPECT_EQ(empty.ch(0, 1), 0);  // one cell holding code 0
    EXPECT_EQ(cells_changed(empty), 1);

    // Starting on column 79 puts X at the start of the next row and then stops: one changed cell
    // means that Y and Z are not drawn anywhere.
    auto from79 = run_program("", [] {
        mark_screen();
        pc::print2vdu(0, 79, "XYZ", 1, 14, 0);
    });
    EXPECT_EQ(from79.ch(1, 0), 'X');
    EXPECT_EQ(cells_changed(from79), 1);

    // A start past the last column draws nothing at all, unlike a start on column 79.
    auto from80 = run_program("", [] {
        mark_screen();
        pc::print2vdu(0, 80, "XYZ", 1, 14, 0);
    });
    EXPECT_EQ(cells_changed(from80), 0);
}

TEST(Runs, CountsOfZeroWriteNothingAndRunsGoTheirWay) {
    // The third call has a negative count, which must behave like zero and not run backwards or
    // wrap to a huge length.
    auto none = run_program("", [] {
        mark_screen();
        pc::hskin(3, 3, '#', 0, 1, 1, 0);
        pc::vskin(3, 3, '#', 0, 1, 1, 0);
        pc::hskin(3, 3, '#', -4, 1, 1, 0);
    });
    EXPECT_EQ(cells_changed(none), 0);

    // Four cells go right from column 10 and three go down from row 5, seven in all with no
    // overlap. The blinking grey run has attribute 0x80 + 0x07 = 0x87.
    auto runs = run_program("", [] {
        mark_screen();
        pc::hskin(2, 10, '-', 4, 0, 7, 1);
        pc::vskin(5, 10, '|', 3, 0, 7, 0);
    });
    EXPECT_EQ(runs.text(2, 10, 13), "----");
    EXPECT_EQ(runs.attr(2, 13), 0x87);
    for (int row = 5; row <= 7; ++row) EXPECT_EQ(runs.ch(row, 10), '|');
    EXPECT_EQ(cells_changed(runs), 7);
}

TEST(Fillcolor, CoversTheRectangleInclusive) {
    // Both corners belong to the rectangle, so 0,0 to 24,79 is 25 * 80 = 2000 cells. Blue on blue
    // gives 0x11.
    auto whole = run_program("", [] {
        mark_screen();
        pc::fillcolor(0, 0, 24, 79, ' ', 1, 1, 0);
    });
    EXPECT_EQ(cells_changed(whole), 2000);
    for (int offset = 1; offset < 4000; offset += 2) ASSERT_EQ(whole.video[static_cast<std::size_t>(offset)], 0x11);

    // A top row below the bottom row draws nothing; the two are not swapped.
    auto upside_down = run_program("", [] {
        mark_screen();
        pc::fillcolor(5, 0, 4, 79, ' ', 1, 1, 0);
    });
    EXPECT_EQ(cells_changed(upside_down), 0);
}

TEST(DrawBox, CornersTakeTheVerticalSymbol) {
    // The first colour triple is for the horizontal symbol (0x1E) and the second for the vertical
    // one: blink 0x80, background 4 and foreground 14 make 0xCE. Corners must take both symbol and
    // colour from the vertical set.
    auto out = run_program("", [] {
        mark_screen();
        pc::draw_box(10, 20, 13, 39, '-', '|', 1, 14, 0, 4, 14, 1);
    });
    for (int row : {10, 13}) {
        EXPECT_EQ(out.ch(row, 20), '|');
        EXPECT_EQ(out.ch(row, 39), '|');
        EXPECT_EQ(out.attr(row, 20), 0xCE);
        for (int column = 21; column <= 38; ++column) EXPECT_EQ(out.ch(row, column), '-');
        EXPECT_EQ(out.attr(row, 21), 0x1E);
    }
    for (int row : {11, 12}) {
        EXPECT_EQ(out.ch(row, 20), '|');
        EXPECT_EQ(out.ch(row, 39), '|');
        for (int column = 21; column <= 38; ++column) EXPECT_EQ(out.ch(row, column), '.');
    }
    // Two full rows of 20 cells and two side cells in each of the two rows between: 44. More would
    // mean the inside was painted.
    EXPECT_EQ(cells_changed(out), 2 * 20 + 2 * 2);
}

// A box of one row or one column is still drawn, with the vertical symbol at its ends: |---|
// across, and nothing but vertical symbols down.
TEST(DrawBox, DegenerateRowAndColumn) {
    auto row = run_program("", [] {
        mark_screen();
        pc::draw_box(4, 10, 4, 14, '-', '|', 0, 7, 0, 0, 7, 0);
    });
    EXPECT_EQ(row.text(4, 10, 14), "|---|");
    EXPECT_EQ(cells_changed(row), 5);

    auto column = run_program("", [] {
        mark_screen();
        pc::draw_box(4, 10, 7, 10, '-', '|', 0, 7, 0, 0, 7, 0);
    });
    for (int r = 4; r <= 7; ++r) EXPECT_EQ(column.ch(r, 10), '|');
    EXPECT_EQ(cells_changed(column), 4);
}

TEST(Setdefaultcolor, GreyOnBlackWholeWindowNormalCursor) {
    // Everything the call has to restore is first set to something else: a small window, a blue
    // background, another cursor shape and a page full of 0xDB in characters and attributes alike.
    auto out = run_program("", [] {
        pc::window(10, 10, 20, 20);
        pc::textbackground(1);
        pc::_setcursortype(0);
        for (int offset = 0; offset < 4000; ++offset) pc::vdu[offset] = 0xDB;
        pc::setdefaultcolor();
    });
    for (int offset = 1; offset < 4000; offset += 2) ASSERT_EQ(out.video[static_cast<std::size_t>(offset)], 7);
    EXPECT_EQ(out.ch(0, 0), ' ');                // cleared
    EXPECT_EQ(out.console.left, 1);
    EXPECT_EQ(out.console.bottom, 25);
    EXPECT_EQ(out.console.attribute, 0x17);     // the library's colours stay
    EXPECT_EQ(out.cursor.shape, pc::Cursor::normal);
    EXPECT_EQ(out.cursor.row, 0);
}

// The first two cases share scan code 2 with different characters, so the character must not
// matter. Scan code 200 is above 127 and must come back positive, not sign-extended to -56.
TEST(Getkey, ReturnsTheScanCodeWhateverTheCharacter) {
    struct Case {
        const char* key;
        std::int16_t scan;
    } cases[] = {{"1", 2}, {"key:2:33", 2}, {"Esc", 1}, {"F1", 59}, {"Up", 72}, {"key:200:0", 200}};
    for (const Case& c : cases) {
        std::int16_t got = -1;
        run_program(c.key, [&] { got = pc::getkey(); });
        EXPECT_EQ(got, c.scan) << c.key;
    }
}

// An arrow key reaches getch as two codes, 0 and then its scan code. The first getch takes the 0
// and leaves 77 pending in the library, outside the BIOS buffer, so getkey returns 6 for the 5 key
// and the 77 is still there for the last getch.
TEST(Getkey, BiosReadWaitsPastAPendingCode) {
    std::int16_t scan = -1;
    int later = -1;
    run_program("Right 5", [&] {
        pc::getch();
        scan = pc::getkey();  // kbhit sees the pending 77, the BIOS read waits for 5
        later = pc::getch();
    });
    EXPECT_EQ(scan, 6);
    EXPECT_EQ(later, 77);
}

TEST(Gotorc, PassesRowAndColumnThroughTheBios) {
    auto out = run_program("", [] { EXPECT_EQ(pc::gotorc(12, 40), 0); });
    EXPECT_EQ(out.cursor.row, 12);
    EXPECT_EQ(out.cursor.column, 40);
}

}  // namespace
