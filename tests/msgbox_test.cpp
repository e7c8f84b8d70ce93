// The message box: geometry, beep, key result, and the screen put back exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support.h"
#include "tools.h"

using testing_support::Outcome;
using testing_support::parse_transcript;
using testing_support::run_program;

namespace {

// Every byte value somewhere on the screen, attributes of 80h and above included.
std::array<std::uint8_t, 4000> pattern() {
    // 7 is odd, so the values repeat only after 256 offsets and each such run holds all 256 bytes.
    // The size is 25 rows of 80 cells, two bytes each: character, then attribute.
    std::array<std::uint8_t, 4000> bytes{};
    for (int offset = 0; offset < 4000; ++offset) bytes[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(offset * 7 + 3);
    return bytes;
}

void pattern_screen() {
    auto bytes = pattern();
    for (int offset = 0; offset < 4000; ++offset) pc::vdu[offset] = bytes[static_cast<std::size_t>(offset)];
}

// Colours 4 and 14 give the frame attribute 0x4E (4 * 16 + 14); 0 and 14 give the message its
// 0x0E. The tests below rely on both values.
std::int16_t game_box(std::int16_t row, std::int16_t column, const char* message, const char* heading) {
    return pc::messagebox(row, column, message, heading, ' ', 4, 0, 14, 0);
}

// The last row and column are inclusive: row + 3, and column + message length + 7.
struct Geometry {
    const char* message;
    const char* heading;
    int row, column;
    int last_row, last_column;
};

class BoxGeometry : public ::testing::TestWithParam<Geometry> {};

TEST_P(BoxGeometry, DrawsItsPartsAndRestoresEveryByte) {
    const Geometry g = GetParam();
    auto out = run_program("snap x", [&] {
        pattern_screen();
        game_box(static_cast<std::int16_t>(g.row), static_cast<std::int16_t>(g.column), g.message, g.heading);
    });
    auto transcript = parse_transcript(out.transcript);
    // The script asks for one snapshot, with the box open; the second shows the screen after the
    // box has closed.
    ASSERT_EQ(transcript.snaps.size(), 2u);
    const auto& open = transcript.snaps[0];
    const auto& closed = transcript.snaps[1];

    int len = static_cast<int>(std::string(g.message).size());
    // Checks the table's own numbers before the loops use them: 16 characters at column 20 end at
    // 20 + 16 + 7 = 43.
    ASSERT_EQ(g.last_column, g.column + len + 7);
    // The frame, a solid band of red with a yellow foreground.
    for (int column = g.column; column <= g.last_column; ++column) {
        // The bottom row carries no heading, so its whole width can be checked for blanks.
        EXPECT_EQ(open.attr(g.row + 3, column), 0x4E) << column;
        EXPECT_EQ(open.ch(g.row + 3, column), ' ');
    }
    // Only the left edge is checked on all rows. With a 12-character message the prompt covers one
    // cell of the right edge.
    for (int row = g.row; row <= g.last_row; ++row) EXPECT_EQ(open.attr(row, g.column), 0x4E);
    // The end column is inclusive: a 7-character heading in a box at column 20 fills columns 22 to
    // 28.
    EXPECT_EQ(open.text(g.row, g.column + 2, g.column + 1 + static_cast<int>(std::string(g.heading).size())), g.heading);
    EXPECT_EQ(open.text(g.row + 1, g.column + 3, g.column + 2 + len), g.message);
    EXPECT_EQ(open.attr(g.row + 1, g.column + 3), 0x0E);
    EXPECT_EQ(open.attr(g.row + 1, g.column + 1), 0x00);  // interior spaces, no foreground
    // The prompt is 17 characters with its final space, so it fills column + 3 to column + 19.
    EXPECT_EQ(open.text(g.row + 2, g.column + 3, g.column + 19), "Press Any Key... ");
    // Nothing outside the box changed.
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            bool inside = row >= g.row && row <= g.last_row && column >= g.column && column <= g.last_column;
            if (!inside) {
                ASSERT_EQ(open.attr(row, column), closed.attr(row, column)) << row << "," << column;
            }
        }
    // After the key, the page is byte for byte what it was.
    EXPECT_EQ(out.video, pattern());
}

INSTANTIATE_TEST_SUITE_P(GameBoxes, BoxGeometry,
                         ::testing::Values(Geometry{"INVALID POSITION", "INVALID", 10, 20, 13, 43},
                                           Geometry{"INVALID MOVE", "INVALID", 10, 20, 13, 39},
                                           Geometry{"ARE YOU SURE TO EXIT[Y/N] ???", "EXIT ???", 5, 10, 8, 46},
                                           Geometry{"WON BY PLAYWER 1!!!", "SUCCESS", 4, 5, 7, 31}));

// The prompt runs from column 23 to 39, and the box's right edge is also 20 + 12 + 7 = 39, so the
// final space replaces one frame cell on row 12. Row 11 keeps its frame there.
TEST(MessageBox, TwelveCharactersPutThePromptsSpaceOnTheFrame) {
    auto out = run_program("snap x", [] { game_box(10, 20, "INVALID MOVE", "INVALID"); });
    auto transcript = parse_transcript(out.transcript);
    const auto& open = transcript.snaps[0];
    EXPECT_EQ(open.ch(12, 39), ' ');
    EXPECT_EQ(open.attr(12, 39), 0x0E);  // bg_color, not the frame's red
    EXPECT_EQ(open.attr(11, 39), 0x4E);
}

TEST(MessageBox, BeepsOnceBeforeTheWait) {
    auto out = run_program("wait:1000 x", [] { game_box(10, 20, "INVALID POSITION", "INVALID"); });
    // The tone ends at 200 and the run at 1000, when the key comes, so the beep's time lies within
    // the wait and is not added to it.
    EXPECT_EQ(out.tones(), (std::vector<std::string>{"tone t=0 hz=400", "tone t=200 off"}));
    EXPECT_EQ(out.end_ms, 1000u);
}

TEST(MessageBox, ResultIsTheCharacterAsASignedByte) {
    // A key with character 0 returns 0 and leaves its scan code pending for the next read.
    // Character 135 comes back as 135 - 256 = -121.
    struct Case {
        const char* key;
        std::int16_t result;
        bool pending;
    } cases[] = {{"y", 121, false}, {"Y", 89, false}, {"Up", 0, true}, {"F1", 0, true}, {"key:0:135", -121, false}};
    for (const Case& c : cases) {
        // 99 is no case's expected result, so a result that was never assigned would show.
        std::int16_t got = 99;
        auto out = run_program(c.key, [&] { got = game_box(5, 10, "ARE YOU SURE TO EXIT[Y/N] ???", "EXIT ???"); });
        EXPECT_EQ(got, c.result) << c.key;
        EXPECT_EQ(out.pending_scan.has_value(), c.pending) << c.key;
    }
}

TEST(MessageBox, AKeyTypedAheadClosesItAtOnce) {
    int later = -1;
    auto out = run_program("[ a b ]", [&] {
        // Holds the box back until a key is already in the buffer. The box must take just one key,
        // leaving 'b' for getch.
        while (!pc::kbhit()) {
        }
        game_box(10, 20, "INVALID POSITION", "INVALID");
        later = pc::getch();
    });
    EXPECT_EQ(later, 'b');
    EXPECT_EQ(out.end_ms, 200u);  // only the beep took time
}

// 54 characters make a box of 62 columns; four such rows at two values a cell need 496 entries,
// the size SaveBuffer uses below.
TEST(MessageBox, LongMessagesAreCutToTheSaveBuffer) {
    std::string longest(54, 'M');
    std::string too_long(70, 'L');
    auto out = run_program("snap x snap y", [&] {
        pattern_screen();
        game_box(0, 0, longest.c_str(), "H");
        game_box(10, 0, too_long.c_str(), "H");
    });
    auto snaps = parse_transcript(out.transcript).snaps;
    EXPECT_EQ(snaps[0].attr(0, 61), 0x4E);  // 54 + 8 columns: 0..61
    EXPECT_EQ(snaps[1].attr(10, 61), 0x4E);  // cut to 54 characters, same box
    EXPECT_EQ(snaps[1].text(11, 3, 56), std::string(54, 'L'));
    // Column 62 still holds the pattern: offset 1725 gives 1725 * 7 + 3, whose low byte is 0x2E.
    EXPECT_NE(snaps[1].attr(10, 62), 0x4E);
    EXPECT_EQ(out.video, pattern());
}

// The 29-character heading and the 17-character prompt are both much longer than the message. Text
// written beyond the saved area would remain after closing and break the match with the pattern.
TEST(MessageBox, ShortMessagesAndLongHeadingsStayInsideTheBox) {
    auto out = run_program("x", [] {
        pattern_screen();
        game_box(10, 20, "BAD", "A HEADING FAR TOO LONG FOR IT");
    });
    EXPECT_EQ(out.video, pattern());
}

TEST(SaveBuffer, CaptureAndRestoreGiveBackEveryByte) {
    // Two values a cell for rows 3 to 6 and columns 10 to 71, both ends included.
    std::int16_t image[2 * 4 * 62];
    auto out = run_program("", [&] {
        pattern_screen();
        pc::captur_image(3, 10, 6, 71, image);
        // Overwrites the whole page, so the pattern can return only from the image.
        pc::fillcolor(0, 0, 24, 79, '#', 15, 15, 1);
        pc::put_image(3, 10, 6, 71, image);
    });
    // Widened as signed bytes: the first cell holds (3, 10) = offset 500.
    EXPECT_EQ(image[0], static_cast<std::int8_t>(static_cast<std::uint8_t>(500 * 7 + 3)));
    // Bytes of 128 and above must be stored as negative values. The first cell's 3503 has low byte
    // 175, kept as -81, and put_image must turn it back into 175.
    bool some_negative = false;
    for (auto v : image) some_negative |= v < 0;
    EXPECT_TRUE(some_negative);
    EXPECT_EQ(out.ch(3, 10), static_cast<std::uint8_t>(500 * 7 + 3));
    EXPECT_EQ(out.ch(0, 0), '#');  // outside the rectangle the fill stays
}

// Positions no caller passes, at the edge of 16-bit arithmetic. Each runs in a child with an
// alarm set, so a loop that never ends fails the test instead of hanging it.
struct FarOut {
    const char* name;
    std::int16_t row, column;
    // Lets GoogleTest print the case's name in messages instead of the raw bytes of the struct.
    friend void PrintTo(const FarOut& far, std::ostream* os) { *os << far.name; }
};

class FarOutBox : public ::testing::TestWithParam<FarOut> {};

TEST_P(FarOutBox, EndsAndPutsBackEveryByte) {
    const FarOut& far = GetParam();
    // The child reports through its exit status, 0 only when the page matches the pattern. If the
    // alarm fires, its signal kills the child, which does not count as exiting with 0.
    EXPECT_EXIT(
        {
            ::alarm(10);
            auto out = run_program("x", [&] {
                pattern_screen();
                game_box(far.row, far.column, "HI", "Note");
            });
            std::exit(out.video == pattern() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The bottom row is row + 3, so 32764 reaches 32767 exactly and 32765 passes it. The prompt's last
// cell is column + 19, so 32748 reaches the same limit sideways.
INSTANTIATE_TEST_SUITE_P(MessageBox, FarOutBox,
                         ::testing::Values(FarOut{"LastRowIs32767", 32764, 0}, FarOut{"LastRowPast32767", 32765, 0},
                                           FarOut{"LastColumnIs32767", 0, 32748},
                                           FarOut{"LastColumnPast32767", 3, 32760},
                                           FarOut{"BothAtTheEdge", 32764, 32748}),
                         [](const auto& info) { return std::string(info.param.name); });

// No 16-bit counter can exceed 32767, so a loop that runs while row <= last would wrap to -32768
// and go on. Cell (24, 3) is the rectangle's last one on the visible page.
TEST(Fillcolor, DownToRow32767Ends) {
    EXPECT_EXIT(
        {
            ::alarm(10);
            auto out = run_program("", [] { pc::fillcolor(0, 0, 32767, 3, 'F', 1, 2, 0); });
            std::exit(out.ch(24, 3) == 'F' ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
