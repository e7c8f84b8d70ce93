// The PC as the program sees it: the colour text page, the software-interrupt call, the
// console library, the speaker and timer, and the few runtime calls the program uses.
//
// The program (toolkit and game) is written inside namespace pc, so an unqualified
// printf, exit or toupper there means the PC's console library, never the host's C library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "regs.h"
#include "video.h"

// Marks the program's globals. Every thread that runs a machine has its own copy of them,
// at the values the program starts with, so a server can run one game per thread (one per
// room); a process that runs one game on one thread sees the plain globals it always had.
#define PC_STATE thread_local

namespace pc {

// --- the colour text page at B800h -------------------------------------------------------
// vdu[offset] reads and writes one byte of the page directly, as a far pointer to B800:0000
// would; offsets outside 0..3999 touch nothing.
namespace detail {
// The page of the machine running on this thread, set by the machine while it runs. Read
// inline: the program writes the page a byte at a time, tens of thousands a game.
inline constinit thread_local VideoBuffer* running_page = nullptr;
}  // namespace detail

class VideoByte {
public:
    explicit constexpr VideoByte(int offset) : offset_(offset) {}
    operator std::uint8_t() const { return detail::running_page->read(offset_); }
    VideoByte& operator=(std::uint8_t value) {
        detail::running_page->write(offset_, value);
        return *this;
    }
    VideoByte& operator=(const VideoByte& other) { return *this = static_cast<std::uint8_t>(other); }

private:
    int offset_;
};

struct VideoPort {
    constexpr VideoByte operator[](int offset) const { return VideoByte(offset); }
};
inline constexpr VideoPort vdu{};

// --- console library ---------------------------------------------------------------------
// Non-zero when a key waits, without taking it. Ctrl+C found waiting ends the program.
int kbhit();
// Waits for a key and returns its character; for an extended key 0, then its scan code.
int getch();
// window() counts from 1; it moves the cursor to the window's top-left cell.
void window(int left, int top, int right, int bottom);
void clrscr();
void textcolor(int color);
void textbackground(int color);
// Formatted output into the window at the cursor, in the console attribute.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Standard output on the console: teletype output that keeps the cells' attributes.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void _setcursortype(int shape);

// The program's standard input. Only its own buffer exists (one for each PC, as with the
// program's globals), and nothing is read through it, so fflush(stdin) resets that and
// leaves the keyboard alone. A stream here names a device, and is constant, shared by every PC
// of a process; what it holds is kept apart.
struct Stream {};
extern const Stream* const stdin;
int fflush(const Stream* stream);

// --- files and the printer device ----------------------------------------------------------
// Text files read as DOS reads them in text mode: carriage returns dropped, the first
// Ctrl-Z ends the file. Only reading ("r") is offered.
struct File;
inline constexpr int kEndOfFile = -1;
File* fopen(const char* name, const char* mode);
int fgetc(File* file);  // the next byte, 0..255, or kEndOfFile
int fclose(File* file);
// The standard printer device: bytes unchanged and unbuffered, one write each.
extern const Stream* const stdprn;
int fputc(int c, const Stream* stream);

// --- speaker and timer --------------------------------------------------------------------
void sound(unsigned frequency);
void nosound();
void delay(unsigned milliseconds);

// --- runtime -------------------------------------------------------------------------------
int toupper(int c);
std::size_t strlen(const char* text);
// Ends the program with the low 8 bits of status; the screen stays as it is.
[[noreturn]] void exit(int status);

}  // namespace pc
