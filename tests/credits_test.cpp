// The closing credits: wall, curtain and its tone, typed lines, and how a key cuts them short.
#include <gtest/gtest.h>

#include <string>

#include "support.h"
#include "tools.h"

using testing_support::Outcome;
using testing_support::parse_transcript;
using testing_support::run_program;

namespace {

const std::string kLine2 = "THIS PROGRAM IS DEVELOPED BY VORENTAL";
const std::string kLine3 = "YOUR SUGGESSIONS AND COMMENTS FEEL FREE CONTACT ME AT";
const std::string kLine4 = "vorental@example.org";
// The curtain closes in 13 passes of 250 ms, 3250 ms in all.
constexpr int kCurtainMs = 13 * 250;
// This must stay below the three strings: constants set at run time within one file are
// initialized in order of definition, and the sizes are read here. They are 37 + 53 + 20 = 110
// characters.
const int kTypedChars = static_cast<int>(kLine2.size() + kLine3.size() + kLine4.size());

// Marks the cells that hold credits text, including the spaces between words, so that the wall and
// curtain checks can pass over them. The heading on row 0 is 38 cells wide, columns 21 to 58; the
// typed lines start at column 15.
bool is_text_cell(int row, int column) {
    if (row == 0) return column >= 21 && column <= 58;
    if (row == 10) return column >= 15 && column < 15 + static_cast<int>(kLine2.size());
    if (row == 12) return column >= 15 && column < 15 + static_cast<int>(kLine3.size());
    if (row == 14) return column >= 15 && column < 15 + static_cast<int>(kLine4.size());
    return false;
}

// The last argument of text is the last column included, hence 14 + size for a line that starts at
// column 15: 53 characters end at column 67.
void expect_lines(const Outcome& out) {
    EXPECT_EQ(out.text(0, 21, 58), "THANG YOU FOR INTERESTING THIS PROGRAM");
    EXPECT_EQ(out.text(10, 15, 14 + static_cast<int>(kLine2.size())), kLine2);
    EXPECT_EQ(out.text(12, 15, 67), kLine3);
    EXPECT_EQ(out.text(14, 15, 14 + static_cast<int>(kLine4.size())), kLine4);
}

TEST(Credits, FullRunCurtainEverywhereAndTheFallingTone) {
    std::int16_t result = 0;
    auto out = run_program("x", [&] { result = pc::The_end(); });
    EXPECT_EQ(result, 1);
    expect_lines(out);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            if (is_text_cell(row, column)) {
                // The curtain recolours row 0 but leaves its letters, so the heading ends with the
                // curtain's attribute, while the lines typed afterwards are yellow on black.
                EXPECT_EQ(out.attr(row, column), row == 0 ? 0xAA : 0x0E) << row << "," << column;
            } else {
                ASSERT_EQ(out.ch(row, column), ' ') << row << "," << column;
                ASSERT_EQ(out.attr(row, column), 0xAA) << row << "," << column;
            }
        }
    std::vector<std::string> expected;
    // The tone drops 100 Hz a pass, from 2400 Hz at 0 ms to 1200 Hz at 3000 ms, and goes off when
    // the last pass ends at 3250 ms.
    for (int pass = 0; pass < 13; ++pass)
        expected.push_back("tone t=" + std::to_string(pass * 250) + " hz=" + std::to_string((24 - pass) * 100));
    expected.push_back("tone t=" + std::to_string(kCurtainMs) + " off");
    EXPECT_EQ(out.tones(), expected);  // no gap: one off, at the very end
    // Each typed character costs two 20 ms pauses; then getch waits for the x.
    EXPECT_EQ(out.end_ms, static_cast<std::uint64_t>(kCurtainMs + 40 * kTypedChars));
    EXPECT_EQ(out.cursor.row, 0);
    EXPECT_EQ(out.cursor.shape, pc::Cursor::normal);
}

TEST(Credits, AKeyWaitingAtTheStartGivesTheWallAndNoTone) {
    auto out = run_program("[ x ]", [] {
        // kbhit only looks and leaves the key waiting, so The_end finds it there before its first
        // pass.
        while (!pc::kbhit()) {
        }
        pc::The_end();
    });
    EXPECT_TRUE(out.tones().empty());
    EXPECT_EQ(out.end_ms, 0u);
    expect_lines(out);
    EXPECT_EQ(out.attr(4, 0), 0x11);  // the wall itself, untouched by any curtain
    // A brick is dark when row + column / 5 is odd: 5 + 0 = 5 here, and 24 + 79 / 5 = 39 in the
    // last corner.
    EXPECT_EQ(out.attr(5, 0), 0x00);
    EXPECT_EQ(out.attr(24, 79), 0x00);
}

TEST(Credits, AKeyDuringPassNLeavesThePartialCurtain) {
    for (int n : {0, 5, 11}) {
        // The key arrives in the middle of pass n's pause.
        std::string script = "wait:" + std::to_string(n * 250 + 100) + " x";
        auto out = run_program(script, [] { pc::The_end(); });
        // A key does not break into a pause; it is noticed when the pause ends. For n = 5 it
        // arrives at 1350 ms and the program ends at 1500 ms, with the text written in no time.
        EXPECT_EQ(out.end_ms, static_cast<std::uint64_t>((n + 1) * 250)) << n;
        auto tones = out.tones();
        // Passes 0 to n give n + 1 tones, and the final off makes n + 2 entries.
        ASSERT_EQ(tones.size(), static_cast<std::size_t>(n + 2)) << n;
        EXPECT_EQ(tones.back(), "tone t=" + std::to_string((n + 1) * 250) + " off");
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                if (is_text_cell(row, column)) continue;
                // Each pass brings the curtain in by one row from the top and bottom and three
                // columns from each side. After pass 5 it covers rows 0 to 5 and 19 to 24, and
                // columns 0 to 17 and 62 to 79. After pass 12 the top and bottom parts meet on row
                // 12.
                bool curtain = row <= n || row >= 24 - n || column <= 3 * n + 2 || column >= 77 - 3 * n;
                std::uint8_t wall = ((row + column / 5) % 2 == 0) ? 0x11 : 0x00;
                ASSERT_EQ(out.attr(row, column), curtain ? 0xAA : wall) << n << ": " << row << "," << column;
            }
        expect_lines(out);
    }
}

TEST(Credits, AKeyWhileTypingWritesTheRestAtOnce) {
    // Ten characters of the second line take 400 ms after the curtain.
    auto out = run_program("wait:" + std::to_string(kCurtainMs + 390) + " x", [] { pc::The_end(); });
    // The key comes at 390 ms into the typing, during the second pause of the tenth character, so
    // that character still finishes at 400 ms. The other hundred cost nothing.
    EXPECT_EQ(out.end_ms, static_cast<std::uint64_t>(kCurtainMs + 400));
    expect_lines(out);
    EXPECT_EQ(out.keys_left, 0u);  // the final getch took the key
}

TEST(Credits, TypewriterSpinsOnARedBackground) {
    auto out = run_program("snap wait:30 x", [] { pc::dispinfo(3, 7, "AB", 0, 14, 0); });
    auto snaps = parse_transcript(out.transcript).snaps;
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(snaps[0].ch(3, 7), '/');   // 30 ms in: the slash of the first character
    // 0x4E is a red background, 4, under yellow, 14.
    EXPECT_EQ(snaps[0].attr(3, 7), 0x4E);
    EXPECT_EQ(out.text(3, 7, 8), "AB");  // the key came: the second went out at once
    // The key at 30 ms lets the first character finish its two 20 ms pauses; the second adds no
    // time.
    EXPECT_EQ(out.end_ms, 40u);
}

TEST(Credits, EmptyLineWritesNothingAndTakesNoTime) {
    auto out = run_program("", [] {
        // A marker in the top left cell: writing even a blank there would wipe it out.
        pc::vdu[0] = 'k';
        pc::dispinfo(0, 0, "", 0, 14, 0);
    });
    EXPECT_EQ(out.ch(0, 0), 'k');
    EXPECT_EQ(out.end_ms, 0u);
}

TEST(BrickWall, CheckerboardOfFiveCellBricks) {
    auto out = run_program("", [] { pc::fillbricks(1, 0); });
    struct Cell {
        int row, column;
        std::uint8_t attr;
    } cells[] = {{0, 0, 0x11}, {0, 5, 0x00}, {1, 0, 0x00}, {1, 5, 0x11}, {24, 0, 0x11}, {24, 75, 0x00}, {24, 79, 0x00}, {0, 4, 0x11}};
    for (const Cell& c : cells) {
        EXPECT_EQ(out.attr(c.row, c.column), c.attr) << c.row << "," << c.column;
        EXPECT_EQ(out.ch(c.row, c.column), ' ');
    }
    EXPECT_EQ(out.cursor.shape, pc::Cursor::normal);
}

TEST(BrickWall, LastBrickEndsAtColumn79) {
    auto out = run_program("", [] {
        pc::displaybrick(3, 75, 4, 4, 0);
        pc::write2vdu(4, 0, 'k', 0, 7, 0);
    });
    for (int column = 75; column <= 79; ++column) EXPECT_EQ(out.attr(3, column), 0x44);
    EXPECT_EQ(out.ch(4, 0), 'k');
}

}  // namespace
