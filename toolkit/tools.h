// The screen and input toolkit: cell and string output straight into the text page, runs,
// rectangles and frames, cursor placement, screen reset, BIOS key reading, the message box,
// the closing credits, and the mouse and printer services.
//
// Everything comes in by argument; nothing here knows the game. Positions are (row, column),
// row 0..24 and column 0..79, and are not checked: callers keep what they draw on the page.
// Colours come as the triple (background, foreground, blink), in that order.
#pragma once

#include <cstdint>

#include "pc.h"

namespace pc {

// --- screen and keyboard primitives (screen.cpp, keys.cpp) --------------------------------
// Stores one character and the attribute built from the triple into the cell. Returns 0.
std::int16_t write2vdu(std::int16_t row, std::int16_t col, char ch,
                       std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink);
// Writes `string` from one column to the right of `col`, wrapping before column 79.
void print2vdu(std::int16_t row, std::int16_t col, const char* string,
               std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink);
// Moves the hardware cursor through the BIOS. Returns 0.
std::int16_t gotorc(std::int16_t r, std::int16_t c);
// `no` cells of `symb` rightwards from (row, column).
void hskin(std::int16_t row, std::int16_t column, char symb, std::int16_t no,
           std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink);
// `no` cells of `symb` downwards from (row, column).
void vskin(std::int16_t row, std::int16_t column, char symb, std::int16_t no,
           std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink);
// The rectangle between both corners, inclusive, filled with `symb`.
void fillcolor(std::int16_t top_row, std::int16_t left_column, std::int16_t bottom_row,
               std::int16_t right_column, char symb,
               std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink);
// The outline of the rectangle; all four corners end up holding `vsymb`.
void draw_box(std::int16_t trow, std::int16_t tcolumn, std::int16_t brow, std::int16_t bcolumn,
              char hsymb, char vsymb,
              std::int16_t hbg_color, std::int16_t hfg_color, std::int16_t hblink,
              std::int16_t vbg_color, std::int16_t vfg_color, std::int16_t vblink);
// 80 x 25 colour text mode through the BIOS; blanks the screen.
void set25x80();
// Whole-screen window, cleared, every attribute 7, normal cursor.
void setdefaultcolor();
void setdefaultmode();
// Waits for a key and returns its scan code, 0..255; the character code is dropped.
std::int16_t getkey();

// --- message box (msgbox.cpp) ---------------------------------------------------------------
// Shows `message` with `heading` in the top edge and "Press Any Key... ", beeps, waits for
// one key and puts back what the box covered. Returns the key's character code as a signed
// 8-bit value. The box is 4 rows by strlen(message) + 8 columns from (row, column).
std::int16_t messagebox(std::int16_t row, std::int16_t column, const char* message,
                        const char* heading, char symb, std::int16_t borderclr,
                        std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink);
// Copies the cells of the rectangle into `image`, two integers (character, attribute, each
// widened as a signed byte) per cell, row by row.
void captur_image(std::int16_t toprow, std::int16_t leftcolumn, std::int16_t bottomrow,
                  std::int16_t rightcolumn, std::int16_t* image);
// Puts the cells saved by captur_image back.
void put_image(std::int16_t toprow, std::int16_t leftcolumn, std::int16_t bottomrow,
               std::int16_t rightcolumn, const std::int16_t* image);

// --- closing credits (credits.cpp) ---------------------------------------------------------
// Brick wall, closing curtain with a falling tone, credit lines, one key. Returns 1.
std::int16_t The_end();
// Resets the screen and paints the two-colour brick wall. Returns 0.
std::int16_t fillbricks(std::int16_t b1clr, std::int16_t b2clr);
// One brick: five cells from (row, column).
void displaybrick(std::int16_t row, std::int16_t column,
                  std::int16_t bgclr, std::int16_t fgclr, std::int16_t blink);
// Writes `string` rightwards from (row, column) with the typewriter effect.
void dispinfo(std::int16_t row, std::int16_t column, const char* string,
              std::int16_t bgclr, std::int16_t fgclr, std::int16_t blink);

// --- mouse and printer services (mouse.cpp, printer.cpp) ------------------------------------
// The input and output register sets the mouse services share.
extern PC_STATE REGS i, o;
// Resets the mouse driver: -1 when a mouse is ready, 0 when there is none.
std::int16_t initmouse();
void showmouseptr();
// Keeps the pointer within x1..x2, y1..y2, in the driver's units (eight per cell).
void restrictmouseptr(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Buttons held and the pointer's position, in the driver's units. Returns 0.
std::int16_t getmousepos(std::int16_t* button, std::int16_t* x, std::int16_t* y);
// Initialises printer port `no` (0 the first); returns its status byte.
std::int16_t initprinter(std::int16_t no);
// Copies a text file to the printer, asking for a new sheet every 50 lines. 1 copied,
// 0 when the file cannot be opened.
std::int16_t fprint(const char* fname);
// Prints the text screen.
void printscreen();

}  // namespace pc
