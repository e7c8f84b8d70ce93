// The console library: window, colours, cprintf and console printf, cursor shape, keys.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "machine.h"
#include "pc.h"

namespace pc {

namespace {

std::uint8_t& attribute() { return machine().console.attribute; }

void put_cell(int row, int column, std::uint8_t character, std::uint8_t attr) {
    VideoBuffer& video = machine().video;
    int offset = cell_offset(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
    video.write(offset, character);
    video.write(offset + 1, attr);
}

// Moves rows top+1..bottom of columns left..right up by one row and blanks the bottom row
// (all 0-based, inclusive) with spaces in `blank_attr`.
void scroll_up(int top, int left, int bottom, int right, std::uint8_t blank_attr) {
    VideoBuffer& video = machine().video;
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            int to = cell_offset(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
            int from = to + kRowBytes;
            video.write(to, video.read(from));
            video.write(to + 1, video.read(from + 1));
        }
    }
    for (int column = left; column <= right; ++column) put_cell(bottom, column, ' ', blank_attr);
}

std::vector<char> format_text(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return {};
    // %c with 0 yields a NUL inside the text, so the length comes from vsnprintf alone.
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.pop_back();
    return text;
}

// Console output within the window: bell, backspace, line feed and carriage return act,
// every other code is a glyph; wraps at the right edge and scrolls at the bottom.
void console_write(const std::vector<char>& text) {
    Machine& m = machine();
    const ConsoleState& w = m.console;
    int top = w.top - 1, left = w.left - 1, bottom = w.bottom - 1, right = w.right - 1;
    int row = m.cursor.row, column = m.cursor.column;
    auto next_row = [&] {
        if (row < bottom) {
            ++row;
        } else {
            scroll_up(top, left, bottom, right, attribute());
        }
    };
    for (char c : text) {
        auto code = static_cast<std::uint8_t>(c);
        switch (code) {
        case '\a':
            break;
        case '\b':
            if (column > left) --column;
            break;
        case '\n':
            next_row();
            break;
        case '\r':
            column = left;
            break;
        default:
            put_cell(row, column, code, attribute());
            if (++column > right) {
                column = left;
                next_row();
            }
        }
    }
    m.cursor.row = row;
    m.cursor.column = column;
}

// DOS standard output on the console: teletype writes, character bytes only, over the
// whole screen regardless of the console window. A line feed goes out as CR LF.
void teletype_write(const std::vector<char>& text) {
    Machine& m = machine();
    int& row = m.cursor.row;
    int& column = m.cursor.column;
    auto line_feed = [&] {
        if (row < kScreenRows - 1) {
            ++row;
        } else {
            int under_cursor = cell_offset(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)) + 1;
            scroll_up(0, 0, kScreenRows - 1, kScreenColumns - 1, m.video.read(under_cursor));
        }
    };
    auto put = [&](std::uint8_t code) {
        m.video.write(cell_offset(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)), code);
        if (++column >= kScreenColumns) {
            column = 0;
            line_feed();
        }
    };
    for (char c : text) {
        auto code = static_cast<std::uint8_t>(c);
        switch (code) {
        case '\a':
            break;
        case '\b':
            if (column > 0) --column;
            break;
        case '\n':
            column = 0;
            line_feed();
            break;
        case '\r':
            column = 0;
            break;
        case '\t':
            // The console expands a tab into spaces up to the next multiple of 8.
            do put(' '); while (column % 8 != 0);
            break;
        default:
            put(code);
        }
    }
}

// Formats, then hands the text to one of the two ways of writing it; returns its length.
int formatted_output(void (*write)(const std::vector<char>&), const char* format, va_list args) {
    std::vector<char> text = format_text(format, args);
    write(text);
    return static_cast<int>(text.size());
}

}  // namespace

int kbhit() { return machine().key_waiting() ? 1 : 0; }

int getch() { return machine().read_character(); }

void window(int left, int top, int right, int bottom) {
    Machine& m = machine();
    // Like the library, refuse a window that does not fit the screen.
    if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right || top > bottom) return;
    m.console.left = left;
    m.console.top = top;
    m.console.right = right;
    m.console.bottom = bottom;
    m.cursor.row = top - 1;
    m.cursor.column = left - 1;
}

void clrscr() {
    Machine& m = machine();
    const ConsoleState& w = m.console;
    for (int row = w.top - 1; row < w.bottom; ++row)
        for (int column = w.left - 1; column < w.right; ++column) put_cell(row, column, ' ', w.attribute);
    m.cursor.row = w.top - 1;
    m.cursor.column = w.left - 1;
}

void textcolor(int color) {
    attribute() = static_cast<std::uint8_t>((attribute() & 0x70) | (color & 0x8F));
}

void textbackground(int color) {
    attribute() = static_cast<std::uint8_t>((attribute() & 0x8F) | ((color & 0x07) << 4));
}

int cprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = formatted_output(console_write, format, args);
    va_end(args);
    return written;
}

int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = formatted_output(teletype_write, format, args);
    va_end(args);
    return written;
}

void _setcursortype(int shape) {
    Machine& m = machine();
    if (shape >= Cursor::hidden && shape <= Cursor::normal) m.cursor.shape = static_cast<Cursor::Shape>(shape);
}

namespace {
const Stream g_stdin{};
}  // namespace
const Stream* const stdin = &g_stdin;
PC_STATE std::size_t detail::stdin_buffered = 0;

int fflush(const Stream* stream) {
    if (stream == stdin) detail::stdin_buffered = 0;
    return 0;
}

}  // namespace pc
