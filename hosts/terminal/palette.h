// The PC's sixteen colours on a curses terminal.
#pragma once

#include <cstdint>

namespace terminal {

// Curses colour number of PC colour `pc` (0..15); the dark eight in PC order are black,
// blue, green, cyan, red, magenta, brown, light grey, where curses counts red first.
constexpr short curses_color(int pc) {
    constexpr short kDark[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return static_cast<short>(kDark[pc & 7] + ((pc & 8) ? 8 : 0));
}

// How one attribute byte is shown: a colour pair and whether bold and blink are needed.
struct CellStyle {
    short pair;
    bool bold;
    bool blink;
};

// Sixteen foregrounds on eight backgrounds need 128 pairs; a terminal of eight colours gets
// 64 and shows the bright foregrounds as bold.
class Palette {
public:
    enum class Depth { none, eight, sixteen };
    explicit Palette(Depth depth) : depth_(depth) {}

    Depth depth() const { return depth_; }
    // Number of pairs the palette defines, pair 0 included.
    int pairs() const { return depth_ == Depth::sixteen ? 129 : depth_ == Depth::eight ? 64 : 0; }
    // Foreground and background of pair n (n < pairs()), in curses colour numbers.
    void pair_colors(int n, short& fg, short& bg) const;
    CellStyle style(std::uint8_t attribute) const;

private:
    Depth depth_;
};

}  // namespace terminal
