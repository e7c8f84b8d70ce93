// The printer services: port initialisation, file printing and print screen.
#include "tools.h"

namespace pc {

namespace {
constexpr std::int16_t kLinesPerSheet = 50;
}

std::int16_t initprinter(std::int16_t no) {
    REGS in{}, out{};
    in.h.ah = 1;
    in.x.dx = static_cast<std::uint16_t>(no);
    int86(0x17, &in, &out);
    return out.h.ah;
}

std::int16_t fprint(const char* fname) {
    File* fp = fopen(fname, "r");
    if (fp == nullptr) {
        printf("\n\t\tCANNOT OPEN FILE!!!");
        return 0;
    }
    std::int16_t linecount = 0;
    int ch;
    while ((ch = fgetc(fp)) != kEndOfFile) {
        if (ch == '\n') ++linecount;
        // The sheet is full: the line feed that ends its last line goes after the key.
        if (linecount == kLinesPerSheet) {
            printf("\nPlace Next Sheet And Press Any Key...");
            getch();
            linecount = 0;
        }
        fputc(ch, stdprn);
    }
    fclose(fp);
    return 1;
}

void printscreen() {
    REGS in{}, out{};
    int86(5, &in, &out);
}

}  // namespace pc
