#include "palette.h"

namespace terminal {

// With sixteen colours, pair 1 + bg * 16 + fg; with eight, pair bg * 8 + fg, where pair 0
// (black on black) is the terminal's default pair set to those colours.
void Palette::pair_colors(int n, short& fg, short& bg) const {
    if (depth_ == Depth::sixteen) {
        int index = n - 1;
        fg = curses_color(index & 15);
        bg = curses_color((index >> 4) & 7);
    } else {
        fg = curses_color(n & 7);
        bg = curses_color((n >> 3) & 7);
    }
}

CellStyle Palette::style(std::uint8_t attribute) const {
    int fg = attribute & 15;
    int bg = (attribute >> 4) & 7;  // bit 7 is blink, so only the dark eight are backgrounds
    bool blink = (attribute & 0x80) != 0;
    switch (depth_) {
    case Depth::sixteen: return {static_cast<short>(1 + bg * 16 + fg), false, blink};
    case Depth::eight: return {static_cast<short>(bg * 8 + (fg & 7)), fg >= 8, blink};
    case Depth::none: break;
    }
    return {0, fg >= 8, blink};
}

}  // namespace terminal
