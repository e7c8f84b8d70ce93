// Cell, string, run, rectangle and frame output, cursor placement and screen reset.
#include "tools.h"

namespace pc {

namespace {

std::uint8_t attribute_of(std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink) {
    // The background goes in the high four bits and the foreground in the low: 4 and 14 give 0x4E,
    // or 0xCE with blink, which is bit 7.
    auto attr = static_cast<std::uint8_t>(bg_color * 16 + fg_color);
    if (blink != 0) attr |= 0x80;
    return attr;
}

}  // namespace

std::int16_t write2vdu(std::int16_t row, std::int16_t col, char ch,
                       std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink) {
    std::int16_t offset = cell_offset(row, col);
    vdu[offset] = static_cast<std::uint8_t>(ch);
    vdu[offset + 1] = attribute_of(bg_color, fg_color, blink);
    return 0;
}

// col is stepped before each write, so text starts one column right of the col given: 20 puts the
// first character in column 21. The end is tested after the write, so an empty string still draws
// one cell, its closing zero.
void print2vdu(std::int16_t row, std::int16_t col, const char* string,
               std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink) {
    auto length = static_cast<std::int16_t>(strlen(string));
    std::int16_t index = 0;
    while (col < kScreenColumns) {
        // Column 79 is never written: a line goes on at column 0 of the next row.
        if (++col == kScreenColumns - 1) {
            col = 0;
            ++row;
        }
        write2vdu(row, col, string[index], bg_color, fg_color, blink);
        if (++index > length - 1) break;
    }
}

std::int16_t gotorc(std::int16_t r, std::int16_t c) {
    REGS regs{};
    // The BIOS counts rows and columns from 0 on page 0. This moves only the cursor; the routines
    // that write to vdu take their own positions.
    regs.h.ah = 0x02;
    regs.h.bh = 0;
    regs.h.dh = static_cast<std::uint8_t>(r);
    regs.h.dl = static_cast<std::uint8_t>(c);
    int86(0x10, &regs, &regs);
    return 0;
}

void hskin(std::int16_t row, std::int16_t column, char symb, std::int16_t no,
           std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink) {
    for (std::int16_t n = 0; n < no; ++n)
        write2vdu(row, static_cast<std::int16_t>(column + n), symb, bg_color, fg_color, blink);
}

void vskin(std::int16_t row, std::int16_t column, char symb, std::int16_t no,
           std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink) {
    for (std::int16_t n = 0; n < no; ++n)
        write2vdu(static_cast<std::int16_t>(row + n), column, symb, bg_color, fg_color, blink);
}

void fillcolor(std::int16_t top_row, std::int16_t left_column, std::int16_t bottom_row,
               std::int16_t right_column, char symb,
               std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink) {
    // Both edge columns count: 3 to 7 is a width of 5.
    auto width = static_cast<std::int16_t>(right_column - left_column + 1);
    // A wide counter: a rectangle down to row 32767 must still end.
    for (int row = top_row; row <= bottom_row; ++row)
        hskin(static_cast<std::int16_t>(row), left_column, symb, width, bg_color, fg_color, blink);
}

void draw_box(std::int16_t trow, std::int16_t tcolumn, std::int16_t brow, std::int16_t bcolumn,
              char hsymb, char vsymb,
              std::int16_t hbg_color, std::int16_t hfg_color, std::int16_t hblink,
              std::int16_t vbg_color, std::int16_t vfg_color, std::int16_t vblink) {
    // The horizontal runs stop one short of bcolumn, which the right-hand vertical fills: columns
    // 10 to 29 give 19 cells, 10 to 28. The verticals are drawn last, so the corners take their
    // symbol and colours.
    auto width = static_cast<std::int16_t>(bcolumn - tcolumn);
    auto height = static_cast<std::int16_t>(brow - trow + 1);
    hskin(trow, tcolumn, hsymb, width, hbg_color, hfg_color, hblink);
    hskin(brow, tcolumn, hsymb, width, hbg_color, hfg_color, hblink);
    vskin(trow, tcolumn, vsymb, height, vbg_color, vfg_color, vblink);
    vskin(trow, bcolumn, vsymb, height, vbg_color, vfg_color, vblink);
}

void set25x80() {
    REGS regs{};
    regs.h.ah = 0x00;
    regs.h.al = 3;
    int86(0x10, &regs, &regs);
}

void setdefaultcolor() {
    // conio counts window positions from 1, and clrscr clears only inside the window, so it is
    // opened to the full page first.
    window(1, 1, kScreenColumns, kScreenRows);
    clrscr();
    // Attributes sit at the odd offsets. This follows clrscr, which fills with conio's current
    // colour, and leaves every cell light grey on black.
    for (int offset = 1; offset < kVideoBytes; offset += 2) vdu[offset] = 7;
    _setcursortype(2);
}

void setdefaultmode() {
    // The mode set comes first, as it resets the page and cursor that setdefaultcolor then
    // prepares.
    set25x80();
    setdefaultcolor();
}

}  // namespace pc
