// The emulated PC: video page, keyboard buffer, console library state, cursor and speaker.
// It is plain state plus the rules of the services; all contact with the world goes
// through its Host.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "host.h"
#include "keyboard.h"
#include "peripherals.h"
#include "video.h"

namespace pc {

// The console library's text window (counted from 1, as the library counts) and the
// attribute that clrscr and cprintf use.
struct ConsoleState {
    int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
    std::uint8_t attribute = 0x07;
};

// The hardware cursor of page 0. Shapes as _setcursortype takes them.
struct Cursor {
    enum Shape : std::uint8_t { hidden = 0, block = 1, normal = 2 };
    int row = 0, column = 0;
    Shape shape = normal;
};

struct RunResult {
    Halt::Cause cause;
    int status;
};

class Machine {
public:
    explicit Machine(Host& host);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Runs `program` on this machine until it ends, however it ends. While it runs, the
    // free functions of pc.h act on this machine. One machine runs at a time.
    RunResult run(const std::function<void()>& program);

    Host& host() { return host_; }

    // --- services the free functions of pc.h are built on ---------------------------------
    // kbhit: non-zero when a key (or a pending second code) waits. Polling again and again
    // with nothing waiting is how the program waits, so the second empty poll in a row (no
    // time passed, no key read between them) blocks in the host. A break key found as the
    // oldest key ends the run.
    bool key_waiting();
    // Blocks until the BIOS buffer holds a key and takes it (the pending code stays).
    Key read_key();
    // getch: character code, or 0 then the scan code for an extended key.
    std::uint8_t read_character();
    void pass_time(unsigned ms);
    void set_speaker(unsigned hz);
    // Print screen (interrupt 5, and the Print Screen key): the 25 rows as text lines to the
    // printer, ending in CR LF; code 0 goes out as a space.
    void print_screen();

    VideoBuffer video;
    KeyboardBuffer keyboard;
    ConsoleState console;
    Cursor cursor;
    unsigned speaker_hz = 0;  // 0 while the speaker is off
    MouseDriver mouse;
    PrinterPort printer;

private:
    Host& host_;
    int empty_polls_ = 0;
};

namespace detail {
// The machine running on this thread (each room of a server runs its own on its own thread):
// set by Machine::run alone.
inline constinit thread_local Machine* running = nullptr;
// Bytes read ahead into the program's standard input (console.cpp): the program's own, kept
// for each PC as its globals are.
extern thread_local std::size_t stdin_buffered;
}  // namespace detail

// The machine the program is running on. Only valid inside Machine::run. Inline: the
// program's every byte written to the page goes through it.
inline Machine& machine() {
    assert(detail::running && "pc services used outside Machine::run");
    return *detail::running;
}

}  // namespace pc
