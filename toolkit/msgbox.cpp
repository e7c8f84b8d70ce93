// The modal message box and the screen save and restore under it.
#include "tools.h"

namespace pc {

namespace {

// The save buffer is 1000 bytes: 250 cells. A box of 4 rows by width + 8 columns fits it up
// to a width of 54.
constexpr std::int16_t kImageInts = 500;
constexpr std::int16_t kWidestMessage = 54;
// The prompt always ends 19 columns from the box's left edge, so narrower boxes would
// leave it outside the saved rectangle.
constexpr std::int16_t kNarrowestMessage = 12;
const char kPrompt[] = "Press Any Key... ";

}  // namespace

namespace {

// The cells of a rectangle, row by row, each addressed as the 16-bit hardware computes it.
// The bounds are wider than 16 bits so that a rectangle reaching row or column 32767 still
// ends, and one whose far edge lies past it saves as many cells as the box draws.
template <typename Visit>
void each_cell(int toprow, int leftcolumn, int bottomrow, int rightcolumn, Visit visit) {
    for (int row = toprow; row <= bottomrow; ++row)
        for (int column = leftcolumn; column <= rightcolumn; ++column)
            visit(cell_offset(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)));
}

void capture(int toprow, int leftcolumn, int bottomrow, int rightcolumn, std::int16_t* image) {
    int index = 0;
    each_cell(toprow, leftcolumn, bottomrow, rightcolumn, [&](std::int16_t offset) {
        image[index++] = static_cast<std::int8_t>(static_cast<std::uint8_t>(vdu[offset]));
        image[index++] = static_cast<std::int8_t>(static_cast<std::uint8_t>(vdu[offset + 1]));
    });
}

void restore(int toprow, int leftcolumn, int bottomrow, int rightcolumn, const std::int16_t* image) {
    int index = 0;
    each_cell(toprow, leftcolumn, bottomrow, rightcolumn, [&](std::int16_t offset) {
        vdu[offset] = static_cast<std::uint8_t>(image[index++]);
        vdu[offset + 1] = static_cast<std::uint8_t>(image[index++]);
    });
}

}  // namespace

void captur_image(std::int16_t toprow, std::int16_t leftcolumn, std::int16_t bottomrow,
                  std::int16_t rightcolumn, std::int16_t* image) {
    capture(toprow, leftcolumn, bottomrow, rightcolumn, image);
}

void put_image(std::int16_t toprow, std::int16_t leftcolumn, std::int16_t bottomrow,
               std::int16_t rightcolumn, const std::int16_t* image) {
    restore(toprow, leftcolumn, bottomrow, rightcolumn, image);
}

std::int16_t messagebox(std::int16_t row, std::int16_t column, const char* message,
                        const char* heading, char symb, std::int16_t borderclr,
                        std::int16_t bg_color, std::int16_t fg_color, std::int16_t blink) {
    std::int16_t image[kImageInts];

    // Texts are cut to what the box can hold, and the box is never narrower than the
    // prompt, so every cell drawn lies inside the saved rectangle and the buffer.
    char text[kWidestMessage + 1];
    std::int16_t len = 0;
    while (len < kWidestMessage && message[len] != '\0') {
        text[len] = message[len];
        ++len;
    }
    text[len] = '\0';
    std::int16_t width = len < kNarrowestMessage ? kNarrowestMessage : len;

    char title[kWidestMessage + 6];
    std::int16_t heading_len = 0;
    while (heading_len < width + 5 && heading[heading_len] != '\0') {
        title[heading_len] = heading[heading_len];
        ++heading_len;
    }
    title[heading_len] = '\0';

    // Wide, so the saved rectangle is always 4 rows by width + 8 columns, within the buffer.
    int bottom = row + 3;
    int right = column + width + 7;

    capture(row, column, bottom, right, image);
    draw_box(row, column, static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right), symb, symb,
             borderclr, 14, blink, borderclr, 14, blink);
    fillcolor(static_cast<std::int16_t>(row + 1), static_cast<std::int16_t>(column + 1),
              static_cast<std::int16_t>(row + 2), static_cast<std::int16_t>(right - 1),
              ' ', bg_color, bg_color, 0);
    print2vdu(static_cast<std::int16_t>(row + 1), static_cast<std::int16_t>(column + 2), text,
              bg_color, fg_color, blink);
    print2vdu(static_cast<std::int16_t>(row + 2), static_cast<std::int16_t>(column + 2), kPrompt,
              bg_color, fg_color, blink);
    print2vdu(row, static_cast<std::int16_t>(column + 1), title, borderclr, fg_color, blink);

    sound(400);
    delay(200);
    nosound();

    fflush(stdin);
    auto key = static_cast<char>(getch());
    restore(row, column, bottom, right, image);
    return static_cast<std::int8_t>(key);
}

}  // namespace pc
