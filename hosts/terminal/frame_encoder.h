// Turns one text page into the bytes that bring a terminal from what it shows to that page:
// only the cells that changed, each pen change as the few attributes that differ, the
// cursor moved only where it must be seen. A pure function of the page and the codes the
// terminal answers to, so the bytes of every frame can be tested and counted.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine.h"
#include "palette.h"

namespace terminal {

// The terminal's own control strings, as terminfo gives them (padding already expanded).
// An empty string or function: the terminal does not have it.
struct TerminalCodes {
    std::function<std::string(int row, int column)> move_to;  // cup
    std::function<std::string(int count)> move_right;       // cuf; may be empty
    std::function<std::string(int colour)> foreground, background;  // setaf, setab
    std::string plain;     // sgr0
    std::string bold, blink, reverse;
    // Blink off alone, where the terminal has it (see ecma48_blink_off); empty: blink goes
    // off only with everything, from plain.
    std::string blink_off;
    std::string clear;     // clear the screen, cursor home
    std::string hide_cursor, normal_cursor, block_cursor;  // civis, cnorm, cvvis
    // Auto margins off and on again (rmam, smam), for the bottom right corner of a
    // terminal that would scroll on writing there.
    std::string margins_off, margins_on;
    std::string clear_to_end_of_line;  // el
    bool utf8 = true;
};

// SGR 25 (steady) where the terminal's sgr0 and blink, as terminfo has them, are ECMA-48's:
// sgr0 a plain SGR 0 beside nothing but the character set put back to ASCII (`\e(B`, SI; the
// frames never leave it), blink SGR 5, neither with padding (which the hardware terminals of
// before SGR 25 need). Terminfo has no capability for it; empty elsewhere.
std::string ecma48_blink_off(std::string_view sgr0, std::string_view blink);

// One frame as the terminal is to show it.
struct Frame {
    const std::array<std::uint8_t, pc::kVideoBytes>& page;
    int pointer;  // the mouse pointer's cell index (shown in reverse), -1 for none
    pc::Cursor cursor;
    // Writing the terminal's bottom right cell would scroll it: a terminal exactly 25 rows
    // by 80 columns whose auto margins wrap at once (terminfo's am without xenl).
    bool corner_scrolls = false;
};

class FrameEncoder {
public:
    FrameEncoder(TerminalCodes codes, Palette palette);

    // Called by the terminal screen once per present: the bytes to send, empty when the
    // terminal already shows `frame`. Assumes the bytes will reach the terminal; forget()
    // when they did not.
    std::string encode(const Frame& frame);
    // What the terminal shows is no longer known (a resize, a suspend, a failed write, text
    // drawn by others): the next frame clears it and draws every cell.
    void forget();
    // A row below the page (row 26 of a taller terminal, or one after it: `row` from 0) as
    // plain text: `text`, already cut to fit, then the rest of the row cleared. The cursor is
    // left on that row, so the next encode() puts it back where the page wants it.
    std::string encode_strip(const std::string& text, int width, int row = pc::kScreenRows);
    // The pen is left plain (sgr0) from here: for handing the terminal to others.
    std::string release();

private:
    // The look of one cell on the terminal.
    struct Pen {
        int foreground = -1, background = -1;  // terminal colour numbers, -1 for none
        bool bold = false, blink = false, reverse = false;
        friend bool operator==(const Pen&, const Pen&) = default;
    };
    Pen pen_for(std::uint8_t attribute, bool pointer) const;
    void set_pen(const Pen& pen, std::string& out);
    // Appends the pen's codes; consecutive ECMA-48 SGR sequences go as one (`\e[5;48;5;19m`).
    static void append_renditions(const std::vector<std::string>& codes, std::string& out);
    void move_to(int row, int column, std::string& out);
    // Moves the cursor along its row by writing the cells between again, where that is
    // shorter than a move; false where it is not.
    bool draw_over_gap(const Frame& frame, int row, int column, std::string& out);
    void append_glyph(std::uint8_t code, std::string& out) const;
    void draw_cell(const Frame& frame, int cell, std::string& out);

    TerminalCodes codes_;
    Palette palette_;
    std::array<std::uint8_t, pc::kVideoBytes> shown_{};
    bool valid_ = false;  // shown_ is what the terminal shows
    int shown_pointer_ = -1;
    std::optional<Pen> pen_;                 // unknown when empty
    std::optional<int> cursor_row_, cursor_column_;  // where the terminal's cursor is
    std::optional<pc::Cursor::Shape> visibility_;
    std::optional<pc::Cursor> placed_;  // the cursor as the last frame left it
};

}  // namespace terminal
