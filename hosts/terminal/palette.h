// The PC's sixteen colours on a curses terminal: which terminal colours stand for them, and
// how one attribute byte is shown.
#pragma once

#include <cstdint>

namespace terminal {

// Curses colour number of PC colour `pc` (0..15) among the terminal's own sixteen; the dark
// eight in PC order are black, blue, green, cyan, red, magenta, brown, light grey, where
// curses counts red first.
constexpr short curses_color(int pc) {
    constexpr short kDark[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return static_cast<short>(kDark[pc & 7] + ((pc & 8) ? 8 : 0));
}

// --colours: the PC's fixed colours where the terminal has them, or the theme's sixteen.
enum class ColourOption { pc, terminal };

// What terminfo says about colour.
struct ColourCapabilities {
    int colours = 0;      // max_colors
    int pairs = 0;        // max_pairs
    bool direct = false;  // RGB: colour numbers are 24-bit red-green-blue values
};

// How one attribute byte is shown: a colour pair and whether bold and blink are needed.
struct CellStyle {
    short pair;
    bool bold;
    bool blink;
};

class Palette {
public:
    enum class Kind {
        none,      // no colour at all
        eight,     // the theme's eight; bright foregrounds as bold
        sixteen,   // the theme's sixteen
        fixed256,  // the 256-colour cube's fixed colours nearest the VGA values
        direct,    // the VGA values themselves
    };
    explicit Palette(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    // Number of pairs the palette defines, pair 0 included.
    int pairs() const;
    // The terminal colour number that shows PC colour `pc` (0..15); with eight colours the
    // bright half falls on the dark one.
    int colour(int pc) const;
    // Foreground and background of pair n (n < pairs()), as terminal colour numbers.
    void pair_colors(int n, int& fg, int& bg) const;
    CellStyle style(std::uint8_t attribute) const;

private:
    Kind kind_;
};

// The palette for a terminal. Sixteen foregrounds on eight backgrounds need 128 pairs, a
// terminal short of them gets the eight-colour palette's 64. `--colours terminal` keeps the
// theme's colours even where fixed ones exist.
Palette::Kind choose_palette(const ColourCapabilities& terminal, ColourOption option);

}  // namespace terminal
