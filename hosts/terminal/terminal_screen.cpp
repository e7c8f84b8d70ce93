#include "terminal_screen.h"

#include <langinfo.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "cp437.h"

namespace terminal {

namespace {

const char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

std::string cap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return s;
}

void write_all(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// The SGR codes of one attribute byte, for the frame printed after curses has let go.
std::string sgr(std::uint8_t attribute) {
    // curses numbers its first eight colours as the ANSI codes do.
    int fg = attribute & 15, bg = (attribute >> 4) & 7;
    std::string s = "\x1b[0;";
    s += std::to_string(fg >= 8 ? 90 + curses_color(fg & 7) : 30 + curses_color(fg));
    s += ';';
    s += std::to_string(40 + curses_color(bg));
    if (attribute & 0x80) s += ";5";
    s += 'm';
    return s;
}

}  // namespace

TerminalScreen::TerminalScreen() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("standard input and output must be a terminal (use --script to run without one)");
    tcgetattr(STDIN_FILENO, &original_);
    std::setlocale(LC_ALL, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // Esc is told from a key sequence by our own decoder; curses never reads the keyboard.
    curses_ = newterm(nullptr, stdout, stdin);
    if (curses_ == nullptr)
        throw std::runtime_error("cannot use this terminal (TERM is unset or unknown)");
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);  // turns on the keypad's application mode, so kp digits are told apart
    leaveok(stdscr, FALSE);

    if (has_colors()) {
        start_color();
        Palette::Depth depth = (COLORS >= 16 && COLOR_PAIRS >= 129) ? Palette::Depth::sixteen
                               : (COLORS >= 8 && COLOR_PAIRS >= 64) ? Palette::Depth::eight
                                                                    : Palette::Depth::none;
        palette_ = Palette(depth);
        if (depth == Palette::Depth::eight) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
        for (int n = 1; n < palette_.pairs(); ++n) {
            short fg = 0, bg = 0;
            palette_.pair_colors(n, fg, bg);
            init_pair(static_cast<short>(n), fg, bg);
        }
    }
    has_mouse_ = !cap("kmous").empty();
    emergency_ = cap("rmkx") + cap("sgr0") + cap("cnorm") + cap("rmcup") + kMouseOff;
}

TerminalScreen::~TerminalScreen() {
    if (mouse_on_) report_mouse(false);
    endwin();
    delscreen(curses_);
    print_final_frame();
}

bool TerminalScreen::fits() const { return LINES >= pc::kScreenRows && COLS >= pc::kScreenColumns; }

void TerminalScreen::ring_bell() { beep(); }

void TerminalScreen::report_mouse(bool on) {
    if (on == mouse_on_) return;
    mouse_on_ = on;
    std::fflush(stdout);
    write_all(on ? kMouseOn : kMouseOff);
}

void TerminalScreen::draw_cell(int row, int column, std::uint8_t character, std::uint8_t attribute, bool pointer) {
    CellStyle style = palette_.style(attribute);
    // The mouse pointer shows as the cell in reverse, on the terminal only: the page keeps
    // its bytes.
    attr_t attrs = pointer ? A_REVERSE : A_NORMAL;
    if (style.bold) attrs |= A_BOLD;
    if (style.blink) attrs |= A_BLINK;
    if (palette_.depth() == Palette::Depth::none && ((attribute >> 4) & 7) > (attribute & 7)) attrs |= A_REVERSE;
    if (utf8_) {
        wchar_t text[2] = {static_cast<wchar_t>(cp437::glyph(character)), L'\0'};
        cchar_t cell;
        setcchar(&cell, text, attrs, style.pair, nullptr);
        mvadd_wch(row, column, &cell);
    } else {
        attrset(attrs | COLOR_PAIR(style.pair));
        mvaddch(row, column, static_cast<chtype>(static_cast<unsigned char>(cp437::ascii(character))));
    }
}

void TerminalScreen::draw_too_small() {
    attrset(A_NORMAL);
    erase();
    char line[120];
    std::snprintf(line, sizeof line, "tapatan needs a terminal of %d x %d; this one is %d x %d.",
                  pc::kScreenColumns, pc::kScreenRows, COLS, LINES);
    mvaddnstr(0, 0, line, COLS);
    mvaddnstr(1, 0, "Make it larger to go on.", COLS);
    curs_set(0);
    refresh();
    showing_message_ = true;
    valid_ = false;
}

void TerminalScreen::present(const pc::Machine& machine) {
    if (!fits()) {
        if (!showing_message_) draw_too_small();
        return;
    }
    if (showing_message_) {
        erase();
        showing_message_ = false;
    }
    const auto& bytes = machine.video.bytes();
    int pointer = machine.mouse.visible() ? machine.mouse.row() * pc::kScreenColumns + machine.mouse.column() : -1;
    for (int row = 0; row < pc::kScreenRows; ++row) {
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            std::size_t at = static_cast<std::size_t>(row * pc::kRowBytes + column * 2);
            int cell = row * pc::kScreenColumns + column;
            bool pointer_moved = pointer != last_pointer_ && (cell == pointer || cell == last_pointer_);
            if (valid_ && !pointer_moved && bytes[at] == last_[at] && bytes[at + 1] == last_[at + 1]) continue;
            draw_cell(row, column, bytes[at], bytes[at + 1], cell == pointer);
        }
    }
    last_pointer_ = pointer;
    last_ = bytes;
    valid_ = true;
    const pc::Cursor& cursor = machine.cursor;
    curs_set(cursor.shape == pc::Cursor::hidden ? 0 : cursor.shape == pc::Cursor::block ? 2 : 1);
    if (cursor.row >= 0 && cursor.row < pc::kScreenRows && cursor.column >= 0 && cursor.column < pc::kScreenColumns)
        move(cursor.row, cursor.column);
    refresh();
}

void TerminalScreen::resize_and_repaint(const pc::Machine& machine) {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    erase();
    valid_ = false;
    showing_message_ = false;
    present(machine);
}

void TerminalScreen::suspend() {
    endwin();
    valid_ = false;
}

// curses has restored the terminal and left its alternate screen; the program's last
// screen goes out once more on the normal screen, so it stays in view after the end.
void TerminalScreen::print_final_frame() {
    if (!valid_) return;
    std::string out = "\x1b[H\x1b[2J";
    std::uint8_t current = 0;
    bool have_sgr = false;
    for (int row = 0; row < pc::kScreenRows; ++row) {
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            std::size_t at = static_cast<std::size_t>(row * pc::kRowBytes + column * 2);
            if (!have_sgr || last_[at + 1] != current) {
                current = last_[at + 1];
                have_sgr = true;
                out += sgr(current);
            }
            if (utf8_)
                cp437::append_utf8(out, last_[at]);
            else
                out += cp437::ascii(last_[at]);
        }
        have_sgr = false;
        out += "\x1b[0m";
        if (row + 1 < pc::kScreenRows) out += "\r\n";
    }
    // Below the frame when the terminal has room; otherwise its last row makes way for
    // the shell prompt, since a new line would scroll the top row away.
    struct winsize ws {};
    bool room_below = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > pc::kScreenRows;
    out += room_below ? "\r\n" : "\r\x1b[2K";
    write_all(out);
}

}  // namespace terminal
