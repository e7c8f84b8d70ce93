#include "palette.h"

namespace terminal {

namespace {

// The xterm 256-colour cube and grey ramp hold a fixed colour within 10 of each VGA value in
// every channel; unlike colours 0..15 they are not part of a theme.
constexpr int kFixed256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// The VGA palette as 0xRRGGBB. terminfo's direct-colour entries keep the numbers under 8 for
// the theme's own eight, so black is asked for as the nearest value they leave alone.
constexpr int kVga[16] = {0x010101, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                          0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

constexpr int kPairsFor16 = 129;  // 16 foregrounds x 8 backgrounds, after pair 0
constexpr int kPairsFor8 = 64;    // pair 0 is one of them: black on black

}  // namespace

Palette::Kind choose_palette(const ColourCapabilities& terminal, ColourOption option) {
    if (terminal.colours < 8 || terminal.pairs < kPairsFor8) return Palette::Kind::none;
    if (terminal.pairs < kPairsFor16) return Palette::Kind::eight;
    if (terminal.direct) {
        // Above 7 the colour numbers are red-green-blue values, not the theme's bright half.
        return option == ColourOption::pc ? Palette::Kind::direct : Palette::Kind::eight;
    }
    if (terminal.colours >= 256 && option == ColourOption::pc) return Palette::Kind::fixed256;
    if (terminal.colours >= 16) return Palette::Kind::sixteen;
    return Palette::Kind::eight;
}

int Palette::pairs() const {
    switch (kind_) {
    case Kind::none: return 0;
    case Kind::eight: return kPairsFor8;
    default: return kPairsFor16;
    }
}

int Palette::colour(int pc) const {
    switch (kind_) {
    case Kind::eight: return curses_color(pc & 7);
    case Kind::fixed256: return kFixed256[pc & 15];
    case Kind::direct: return kVga[pc & 15];
    default: return curses_color(pc & 15);
    }
}

// With eight colours, pair bg * 8 + fg, where pair 0 (black on black) is the terminal's
// default pair set to those colours; otherwise pair 1 + bg * 16 + fg.
void Palette::pair_colors(int n, int& fg, int& bg) const {
    if (kind_ == Kind::eight) {
        fg = colour(n & 7);
        bg = colour((n >> 3) & 7);
    } else {
        int index = n - 1;
        fg = colour(index & 15);
        bg = colour((index >> 4) & 7);
    }
}

CellStyle Palette::style(std::uint8_t attribute) const {
    int fg = attribute & 15;
    int bg = (attribute >> 4) & 7;  // bit 7 is blink, so only the dark eight are backgrounds
    bool blink = (attribute & 0x80) != 0;
    switch (kind_) {
    case Kind::none: return {0, fg >= 8, blink};
    case Kind::eight: return {static_cast<short>(bg * 8 + (fg & 7)), fg >= 8, blink};
    default: return {static_cast<short>(1 + bg * 16 + fg), false, blink};
    }
}

}  // namespace terminal
