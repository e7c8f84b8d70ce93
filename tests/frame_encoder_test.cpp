// The terminal's frames as bytes: only what changed, pens as the attributes that differ,
// the cursor placed only where it shows.
#include <gtest/gtest.h>

#include <string>

#include "frame_encoder.h"

using terminal::Frame;
using terminal::FrameEncoder;
using terminal::Palette;
using terminal::TerminalCodes;

namespace {

// ANSI codes in a short readable form, so the expected bytes can be read at a glance.
TerminalCodes codes() {
    TerminalCodes c;
    c.move_to = [](int row, int column) { return "<" + std::to_string(row) + "," + std::to_string(column) + ">"; };
    c.move_right = [](int count) { return "<+" + std::to_string(count) + ">"; };
    c.foreground = [](int colour) { return "f" + std::to_string(colour); };
    c.background = [](int colour) { return "b" + std::to_string(colour); };
    c.plain = "P";
    c.bold = "B";
    c.blink = "K";
    c.reverse = "R";
    c.clear = "C";
    c.hide_cursor = "H";
    c.normal_cursor = "N";
    c.block_cursor = "V";
    c.margins_off = "[";
    c.margins_on = "]";
    c.utf8 = false;
    return c;
}

using Page = std::array<std::uint8_t, pc::kVideoBytes>;

Page blank(std::uint8_t attribute = 0x07) {
    Page page{};
    for (std::size_t at = 0; at < page.size(); at += 2) {
        page[at] = ' ';
        page[at + 1] = attribute;
    }
    return page;
}

void put(Page& page, int row, int column, char character, std::uint8_t attribute) {
    auto at = static_cast<std::size_t>((row * pc::kScreenColumns + column) * 2);
    page[at] = static_cast<std::uint8_t>(character);
    page[at + 1] = attribute;
}

constexpr pc::Cursor kHidden{0, 0, pc::Cursor::hidden};

// The theme's sixteen colours: colour numbers stay small (PC light grey is 7, blue 4).
FrameEncoder encoder() { return FrameEncoder(codes(), Palette(Palette::Kind::sixteen)); }

TEST(FrameEncoder, TheFirstFrameDrawsAllAndAnUnchangedOneSendsNothing) {
    FrameEncoder e = encoder();
    Page page = blank();
    std::string first = e.encode(Frame{page, -1, kHidden});
    // Hidden, plain, cleared, one pen, then every row, each but the first after a move
    // (a terminal's cursor at the margin is not to be trusted).
    std::string expected = "HPCf7b0";
    for (int row = 0; row < pc::kScreenRows; ++row)
        expected += (row ? "<" + std::to_string(row) + ",0>" : "") + std::string(80, ' ');
    EXPECT_EQ(first, expected);
    EXPECT_EQ(e.encode(Frame{page, -1, kHidden}), "");
    // Where a hidden cursor sits does not show.
    EXPECT_EQ(e.encode(Frame{page, -1, pc::Cursor{5, 5, pc::Cursor::hidden}}), "");
    e.forget();
    EXPECT_EQ(e.encode(Frame{page, -1, kHidden}), expected);
}

TEST(FrameEncoder, ChangedCellsCostAMoveAPenDifferenceAndTheirGlyphs) {
    const std::uint8_t yellow_on_black = 0x0E, yellow_on_blue = 0x1E, blinking = 0x8E,
                       bright_white_on_blue = 0x1F;
    struct Case {
        const char* name;
        void (*change)(Page&);
        std::string bytes;
        void (*before)(Page&) = nullptr;  // the screen already drawn, if not blank
    } cases[] = {
        {"one cell, same pen", [](Page& p) { put(p, 12, 39, 'x', 0x07); }, "<12,39>x"},
        {"one cell, a new foreground", [](Page& p) { put(p, 12, 39, 'x', yellow_on_black); }, "<12,39>f11x"},
        {"one cell, both colours", [](Page& p) { put(p, 1, 2, 'x', yellow_on_blue); }, "<1,2>f11b4x"},
        {"blink on is one code", [](Page& p) { put(p, 0, 0, 'x', blinking); }, "<0,0>Kf11x"},
        {"two cells side by side: one move", [](Page& p) { put(p, 3, 4, 'a', 0x07); put(p, 3, 5, 'b', 0x07); },
         "<3,4>ab"},
        {"a gap in the same pen is written again",
         [](Page& p) { put(p, 3, 4, 'a', 0x07); put(p, 3, 6, 'b', 0x07); }, "<3,4>a b"},
        {"a wide gap is a move along the row",
         [](Page& p) { put(p, 3, 4, 'a', 0x07); put(p, 3, 40, 'b', 0x07); }, "<3,4>a<+35>b"},
        {"a gap in another pen is a move",
         [](Page& p) { put(p, 3, 4, 'a', 0x07); put(p, 3, 5, ' ', bright_white_on_blue); put(p, 3, 6, 'b', 0x07); },
         "<3,4>af15b4 f7b0b"},
        {"an unchanged gap cell in another pen is moved over, not written in this one",
         [](Page& p) { put(p, 3, 4, 'a', 0x07); put(p, 3, 6, 'b', 0x07); }, "<3,4>a<+1>b",
         [](Page& p) { put(p, 3, 5, 'g', bright_white_on_blue); }},
    };
    for (const Case& c : cases) {
        FrameEncoder e = encoder();
        Page page = blank();
        if (c.before) c.before(page);
        e.encode(Frame{page, -1, kHidden});
        c.change(page);
        EXPECT_EQ(e.encode(Frame{page, -1, kHidden}), c.bytes) << c.name;
    }
}

TEST(FrameEncoder, AnAttributeTurnedOffStartsFromPlain) {
    FrameEncoder e = encoder();
    Page page = blank();
    e.encode(Frame{page, -1, kHidden});
    put(page, 5, 0, 'y', 0x8E);  // blinking yellow
    put(page, 5, 1, 'z', 0x0E);  // steady yellow
    EXPECT_EQ(e.encode(Frame{page, -1, kHidden}), "<5,0>Kf11yPf11b0z");
}

// Blink off alone is SGR 25 only where sgr0 and blink are ECMA-48's, read as terminfo has
// them (these are Debian's entries): a VT100 needs padding and predates SGR 25; `ansi`'s
// sgr0 sets more than plain.
TEST(FrameEncoder, BlinkTurnsOffAloneOnlyWhereTerminfoIsEcma48s) {
    struct Case {
        const char* terminal;
        std::string sgr0, blink, blink_off;
    } cases[] = {
        {"xterm-256color", "\x1b(B\x1b[m", "\x1b[5m", "\x1b[25m"},
        {"linux, screen, tmux", "\x1b[m\x0f", "\x1b[5m", "\x1b[25m"},
        {"vt220", "\x1b[m\x1b(B", "\x1b[5m", "\x1b[25m"},
        {"SGR 0 spelled out", "\x1b[0m", "\x1b[5m", "\x1b[25m"},
        {"vt100", "\x1b[m\x0f$<2>", "\x1b[5m$<2>", ""},
        {"ansi", "\x1b[0;10m", "\x1b[5m", ""},
        {"sun (no blink)", "\x1b[m", "", ""},
        {"a charset designation alone", "\x1b(B", "\x1b[5m", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(terminal::ecma48_blink_off(c.sgr0, c.blink), c.blink_off) << c.terminal;
}

// On xterm's codes: a blinking cell, then a steady one of another background. Where blink
// goes off alone the foreground is not set again; elsewhere everything is, after plain. The
// pen's codes go as one SGR sequence either way.
TEST(FrameEncoder, BlinkOffCostsOnlyWhatChangedOnAnEcma48Terminal) {
    TerminalCodes xterm = codes();
    xterm.foreground = [](int colour) { return "\x1b[38;5;" + std::to_string(colour) + "m"; };
    xterm.background = [](int colour) { return "\x1b[48;5;" + std::to_string(colour) + "m"; };
    xterm.plain = "\x1b(B\x1b[m";
    xterm.blink = "\x1b[5m";
    struct Case {
        std::string blink_off, bytes;
    } cases[] = {
        {"\x1b[25m", "<5,0>\x1b[5;38;5;11my\x1b[25;48;5;4mz"},
        {"", "<5,0>\x1b[5;38;5;11my\x1b(B\x1b[m\x1b[38;5;11;48;5;4mz"},
    };
    for (const Case& c : cases) {
        xterm.blink_off = c.blink_off;
        FrameEncoder e(xterm, Palette(Palette::Kind::sixteen));
        Page page = blank();
        e.encode(Frame{page, -1, kHidden});
        put(page, 5, 0, 'y', 0x8E);  // blinking yellow on black
        put(page, 5, 1, 'z', 0x1E);  // steady yellow on blue
        EXPECT_EQ(e.encode(Frame{page, -1, kHidden}), c.bytes) << "blink off " << c.blink_off.size() << " bytes";
    }
}

TEST(FrameEncoder, AVisibleCursorIsPlacedAfterTheCellsAndShownOnce) {
    FrameEncoder e = encoder();
    Page page = blank();
    e.encode(Frame{page, -1, kHidden});
    EXPECT_EQ(e.encode(Frame{page, -1, pc::Cursor{2, 14, pc::Cursor::normal}}), "<2,14>N");
    EXPECT_EQ(e.encode(Frame{page, -1, pc::Cursor{2, 14, pc::Cursor::normal}}), "");
    put(page, 2, 14, 'k', 0x07);  // typed at the cursor: it stands after the letter, then goes back
    EXPECT_EQ(e.encode(Frame{page, -1, pc::Cursor{2, 15, pc::Cursor::normal}}), "k");
    EXPECT_EQ(e.encode(Frame{page, -1, pc::Cursor{2, 15, pc::Cursor::block}}), "V");
    put(page, 9, 9, 'q', 0x07);
    EXPECT_EQ(e.encode(Frame{page, -1, kHidden}), "H<9,9>q");
}

TEST(FrameEncoder, ThePointerIsItsCellInReverse) {
    FrameEncoder e = encoder();
    Page page = blank();
    e.encode(Frame{page, -1, kHidden});
    EXPECT_EQ(e.encode(Frame{page, 85, kHidden}), "<1,5>R ");
    // The old cell plain again, then the new one.
    EXPECT_EQ(e.encode(Frame{page, 86, kHidden}), "<1,5>Pf7b0 R ");
}

TEST(FrameEncoder, TheCornerThatWouldScrollIsWrittenWithoutMarginsOrLeftAlone) {
    Page page = blank();
    put(page, 24, 79, 'z', 0x07);
    {
        FrameEncoder e = encoder();
        e.encode(Frame{blank(), -1, kHidden});
        Frame frame{page, -1, kHidden};
        frame.corner_scrolls = true;
        EXPECT_EQ(e.encode(frame), "<24,79>[z]");
    }
    {
        TerminalCodes without = codes();
        without.margins_off.clear();
        FrameEncoder e(without, Palette(Palette::Kind::sixteen));
        e.encode(Frame{blank(), -1, kHidden});
        Frame frame{page, -1, kHidden};
        frame.corner_scrolls = true;
        EXPECT_EQ(e.encode(frame), "");
    }
}

}  // namespace
