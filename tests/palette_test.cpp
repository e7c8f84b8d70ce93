// The terminal's palette: which colours a terminal gets for the PC's sixteen, and how an
// attribute byte maps onto colour pairs.
#include <gtest/gtest.h>

#include "palette.h"

using terminal::ColourCapabilities;
using terminal::ColourOption;
using terminal::Palette;

namespace {

TEST(Palette, ChoiceFollowsTheTerminalAndTheOption) {
    using Kind = Palette::Kind;
    struct Case {
        const char* name;
        ColourCapabilities terminal;
        ColourOption option;
        Kind expected;
    } cases[] = {
        {"monochrome", {0, 0, false}, ColourOption::pc, Kind::none},
        {"eight colours", {8, 64, false}, ColourOption::pc, Kind::eight},
        {"eight colours, theme", {8, 64, false}, ColourOption::terminal, Kind::eight},
        {"sixteen colours: no fixed ones to be had", {16, 256, false}, ColourOption::pc, Kind::sixteen},
        {"sixteen colours, theme", {16, 256, false}, ColourOption::terminal, Kind::sixteen},
        {"sixteen colours, too few pairs", {16, 100, false}, ColourOption::pc, Kind::eight},
        {"88 colours: not the 256 cube", {88, 7744, false}, ColourOption::pc, Kind::sixteen},
        {"256 colours", {256, 65536, false}, ColourOption::pc, Kind::fixed256},
        {"256 colours, theme", {256, 65536, false}, ColourOption::terminal, Kind::sixteen},
        {"256 colours, too few pairs", {256, 64, false}, ColourOption::pc, Kind::eight},
        {"direct colour", {0x1000000, 0x10000, true}, ColourOption::pc, Kind::direct},
        // Direct-colour entries keep only 0..7 for the theme; 8..15 would be near-black RGB.
        {"direct colour, theme", {0x1000000, 0x10000, true}, ColourOption::terminal, Kind::eight},
    };
    for (const Case& c : cases) EXPECT_EQ(terminal::choose_palette(c.terminal, c.option), c.expected) << c.name;
}

TEST(Palette, EachKindNamesItsColoursForTheBoardAndTheSymbols) {
    using Kind = Palette::Kind;
    constexpr int kBlue = 1, kYellow = 14;
    struct Case {
        Kind kind;
        int blue, yellow;
    } cases[] = {
        {Kind::eight, 4, 3},  // yellow falls on brown, made bright by bold
        {Kind::sixteen, 4, 11},
        {Kind::fixed256, 19, 227},
        {Kind::direct, 0x0000AA, 0xFFFF55},
    };
    for (const Case& c : cases) {
        Palette palette(c.kind);
        EXPECT_EQ(palette.colour(kBlue), c.blue) << static_cast<int>(c.kind);
        EXPECT_EQ(palette.colour(kYellow), c.yellow) << static_cast<int>(c.kind);
        auto style = palette.style(0x1E);  // yellow on blue
        int fg = 0, bg = 0;
        palette.pair_colors(style.pair, fg, bg);
        EXPECT_EQ(fg, c.yellow);
        EXPECT_EQ(bg, c.blue);
        EXPECT_EQ(style.bold, c.kind == Kind::eight);
        EXPECT_LT(style.pair, palette.pairs());
    }
}

TEST(Palette, FixedColoursAreWithinTenOfTheVgaValues) {
    // The VGA palette, and the xterm 256-colour table: a 6 x 6 x 6 cube from 16, then greys.
    constexpr int kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    auto xterm = [](int index) {
        if (index >= 232) {
            int grey = 8 + (index - 232) * 10;
            return grey << 16 | grey << 8 | grey;
        }
        constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
        int i = index - 16;
        return kLevel[i / 36] << 16 | kLevel[i / 6 % 6] << 8 | kLevel[i % 6];
    };
    Palette fixed(Palette::Kind::fixed256), direct(Palette::Kind::direct);
    for (int pc = 0; pc < 16; ++pc) {
        for (int palette_rgb : {xterm(fixed.colour(pc)), direct.colour(pc)}) {
            for (int shift : {16, 8, 0}) {
                int want = kVga[pc] >> shift & 255, got = palette_rgb >> shift & 255;
                EXPECT_LE(std::abs(want - got), 10) << "PC colour " << pc;
            }
        }
    }
}

TEST(Palette, BlinkIsTheTopBitAndBackgroundsAreTheDarkEight) {
    Palette sixteen(Palette::Kind::sixteen);
    auto style = sixteen.style(0xAA);  // background 10: shows as green with a blinking foreground
    int fg = 0, bg = 0;
    sixteen.pair_colors(style.pair, fg, bg);
    EXPECT_EQ(fg, 10);
    EXPECT_EQ(bg, 2);
    EXPECT_TRUE(style.blink);
    EXPECT_FALSE(style.bold);
    // PC order: black, blue, green, cyan, red, magenta, brown, grey; curses counts red first.
    const short expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(terminal::curses_color(pc), expected[pc]) << pc;
}

}  // namespace
