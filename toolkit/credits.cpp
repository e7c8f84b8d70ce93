// The closing credits: brick wall, closing curtain with a falling tone, typed credit lines.
#include "tools.h"

namespace pc {

namespace {

const char kThanks[] = "THANG YOU FOR INTERESTING THIS PROGRAM";
const char kDeveloper[] = "THIS PROGRAM IS DEVELOPED BY VORENTAL";
const char kInvitation[] = "YOUR SUGGESSIONS AND COMMENTS FEEL FREE CONTACT ME AT";
const char kContact[] = "vorental@example.org";

}  // namespace

void displaybrick(std::int16_t row, std::int16_t column,
                  std::int16_t bgclr, std::int16_t fgclr, std::int16_t blink) {
    for (std::int16_t n = 0; n < 5; ++n)
        write2vdu(row, static_cast<std::int16_t>(column + n), ' ', bgclr, fgclr, blink);
}

std::int16_t fillbricks(std::int16_t b1clr, std::int16_t b2clr) {
    setdefaultcolor();
    for (std::int16_t r = 0; r < kScreenRows; ++r) {
        // Sixteen bricks of five cells fill the 80 columns. The parity of r + b shifts the pattern
        // by one brick each row: row 0 starts with b1clr, row 1 with b2clr.
        for (std::int16_t b = 0; b < 16; ++b) {
            std::int16_t c = (r + b) % 2 == 0 ? b1clr : b2clr;
            displaybrick(r, static_cast<std::int16_t>(5 * b), c, c, 0);
        }
    }
    return 0;
}

void dispinfo(std::int16_t row, std::int16_t column, const char* string,
              std::int16_t bgclr, std::int16_t fgclr, std::int16_t blink) {
    auto len = static_cast<std::int16_t>(strlen(string));
    for (std::int16_t n = 0; n < len; ++n) {
        auto at = static_cast<std::int16_t>(column + n);
        // Once a key waits, the rest of the text appears at once.
        if (!kbhit()) {
            // Each place shows the two slashes for 20 ms apiece before its character lands, so
            // text types at about 40 ms a character.
            write2vdu(row, at, '\\', 4, fgclr, 0);
            delay(20);
            write2vdu(row, at, '/', 4, fgclr, 0);
            delay(20);
        }
        write2vdu(row, at, string[n], bgclr, fgclr, blink);
    }
}

std::int16_t The_end() {
    std::int16_t b1 = 1, b2 = 0, curtainclr = 10, txtbgclr = 0, txtfgclr = 14;

    fillbricks(b1, b2);

    // The curtain closes from all four edges; a waiting key stops it after the pass under way.
    std::int16_t i = 0, j = 24, k = 0, l = 79;
    // i + j stays 24, so top and bottom meet at row 12 on the 13th pass. By then k has covered
    // columns 0 to 38 and l 79 to 41; the full-width rows fill the two between.
    while (i < 13) {
        if (kbhit()) break;
        hskin(i, 0, ' ', 80, curtainclr, curtainclr, 0);
        for (int n = 0; n < 3; ++n) vskin(i, k++, ' ', j, curtainclr, curtainclr, 0);
        // The tone falls with j, from 2400 Hz on the first pass to 1200 Hz on the last.
        sound(static_cast<unsigned>(j * 100));
        delay(250);
        hskin(j, 0, ' ', 80, curtainclr, curtainclr, 0);
        for (int n = 0; n < 3; ++n) vskin(i, l--, ' ', j, curtainclr, curtainclr, 0);
        --j;
        ++i;
    }
    // A tone sounds until it is stopped, so this serves both ways out of the loop.
    nosound();

    print2vdu(0, 20, kThanks, curtainclr, curtainclr, 0);
    dispinfo(10, 15, kDeveloper, txtbgclr, txtfgclr, 0);
    dispinfo(12, 15, kInvitation, txtbgclr, txtfgclr, 0);
    dispinfo(14, 15, kContact, txtbgclr, txtfgclr, 0);
    // kbhit leaves its key waiting, so one pressed during the curtain also hurries the credits and
    // is taken here.
    getch();
    return 1;
}

}  // namespace pc
