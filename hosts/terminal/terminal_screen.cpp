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
#include "terminal_check.h"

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

// DEC private mode 2026: the terminal holds back what comes between set and reset and
// shows it at once. Asked for with DECRQM where terminfo does not say.
constexpr int kSynchronizedOutput = 2026;
const char kAskSynchronizedOutput[] = "\x1b[?2026$p";
const char kSynchronizedBegin[] = "\x1b[?2026h";
const char kSynchronizedEnd[] = "\x1b[?2026l";

std::string with_parameter(const std::string& capability, int value) {
    if (capability.empty()) return {};
    const char* s = tiparm(capability.c_str(), value);
    return s ? s : "";
}

ColourCapabilities colour_capabilities() {
    ColourCapabilities caps;
    caps.colours = COLORS;
    caps.pairs = COLOR_PAIRS;
    // RGB may be a flag, a number or a string; any form means direct colour.
    caps.direct = tigetflag(const_cast<char*>("RGB")) > 0 || tigetnum(const_cast<char*>("RGB")) > 0 ||
                  !cap("RGB").empty();
    return caps;
}

}  // namespace

TerminalScreen::TerminalScreen(ColourOption colours) {
    std::string why;
    if (!can_show_game(why)) throw std::runtime_error(why);
    tcgetattr(STDIN_FILENO, &original_);
    std::setlocale(LC_ALL, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // Esc is told from a key sequence by our own decoder; curses never reads the keyboard.
    curses_ = newterm(nullptr, stdout, stdin);
    if (curses_ == nullptr) throw std::runtime_error("cannot use this terminal (TERM '" + std::string(termname()) + "')");

    // Until curses has once given the terminal back, it flushes its output after every
    // cursor move, dozens of writes a frame; once it has, it sends a frame in as few writes
    // as its buffer allows. So it gives the terminal back at once and takes it again, as a
    // resume does, before colours start: with colours on, taking the terminal again resets
    // the terminal's whole palette (terminfo's oc), which would wipe a theme the shell set.
    endwin();
    take_terminal();
    refresh();

    if (has_colors()) {
        start_color();
        palette_ = Palette(choose_palette(colour_capabilities(), colours));
        if (palette_.kind() == Palette::Kind::eight) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
        for (int n = 1; n < palette_.pairs(); ++n) {
            int fg = 0, bg = 0;
            palette_.pair_colors(n, fg, bg);
            init_extended_pair(n, fg, bg);  // direct colours do not fit curses' short colour numbers
        }
    }
    has_mouse_ = !cap("kmous").empty();
    const std::string sync = cap("Sync");
    if (!sync.empty()) {
        sync_begin_ = with_parameter(sync, 1);
        sync_end_ = with_parameter(sync, 2);
    }
    emergency_ = (sync.empty() ? std::string(kSynchronizedEnd) : sync_end_) + cap("rmkx") + cap("sgr0") +
                 cap("cnorm") + cap("rmcup") + kMouseOff;

    // The answer comes in among the keys. The first frame clears the screen, so a terminal
    // that does not know the question leaves no trace of it.
    if (sync.empty()) {
        write_all(kAskSynchronizedOutput);
        asked_for_sync_ = true;
        clearok(curscr, TRUE);
    }
}

TerminalScreen::~TerminalScreen() {
    if (mouse_on_) report_mouse(false);
    endwin();
    print_final_frame();  // terminfo is still loaded until delscreen
    delscreen(curses_);
}

void TerminalScreen::take_terminal() {
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    // curses turns the keypad's application mode off in endwin and leaves it off when it
    // takes the terminal again; without it the keypad digits send plain digits.
    keypad(stdscr, TRUE);
    if (mouse_on_) write_all(kMouseOn);
}

bool TerminalScreen::fits() const { return LINES >= pc::kScreenRows && COLS >= pc::kScreenColumns; }

void TerminalScreen::ring_bell() { beep(); }

void TerminalScreen::report_mouse(bool on) {
    if (on == mouse_on_) return;
    mouse_on_ = on;
    write_all(on ? kMouseOn : kMouseOff);
}

void TerminalScreen::mode_report(int mode, int value) {
    if (mode != kSynchronizedOutput || !asked_for_sync_) return;
    // 1 set, 2 reset, 3 set for good: the terminal knows the mode. 0 or 4: it does not, or
    // will not change it.
    bool kept = value >= 1 && value <= 3;
    sync_begin_ = kept ? kSynchronizedBegin : "";
    sync_end_ = kept ? kSynchronizedEnd : "";
}

void TerminalScreen::draw_cell(int row, int column, std::uint8_t character, std::uint8_t attribute, bool pointer) {
    CellStyle style = palette_.style(attribute);
    // The mouse pointer shows as the cell in reverse, on the terminal only: the page keeps
    // its bytes.
    attr_t attrs = pointer ? A_REVERSE : A_NORMAL;
    if (style.bold) attrs |= A_BOLD;
    if (style.blink) attrs |= A_BLINK;
    if (palette_.kind() == Palette::Kind::none && ((attribute >> 4) & 7) > (attribute & 7)) attrs |= A_REVERSE;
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
    mvaddnstr(1, 0, "The game waits until it is larger; Ctrl+C quits.", COLS);
    curs_set(0);
    refresh();
    showing_message_ = true;
    valid_ = false;
}

void TerminalScreen::show_strip(std::string text) {
    if (text == strip_) return;
    strip_ = std::move(text);
    strip_drawn_ = false;
}

void TerminalScreen::draw_strip() {
    strip_drawn_ = true;
    if (LINES <= pc::kScreenRows) return;
    std::string shown;
    int width = 0;
    for (std::size_t i = 0; i < strip_.size(); ++i) {
        auto byte = static_cast<unsigned char>(strip_[i]);
        bool lead = (byte & 0xC0) != 0x80;
        if (lead && width == COLS) break;  // a character's bytes go whole or not at all
        if (utf8_) {
            width += lead;
            shown += strip_[i];
        } else if (lead) {
            // Without UTF-8 the strip's few signs have plain stand-ins.
            std::string_view rest(strip_.data() + i, strip_.size() - i);
            shown += byte < 0x80 ? strip_[i] : rest.starts_with("\u2192") ? '>' : rest.starts_with("\u00b7") ? '|' : '?';
            ++width;
        }
    }
    attrset(A_NORMAL);
    move(pc::kScreenRows, 0);
    clrtoeol();
    mvaddstr(pc::kScreenRows, 0, shown.c_str());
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
    const pc::Cursor& cursor = machine.cursor;
    const auto& bytes = machine.video.bytes();
    int pointer = machine.mouse.visible() ? machine.mouse.row() * pc::kScreenColumns + machine.mouse.column() : -1;
    // Hosts present at every step the program takes; a frame with nothing new sends nothing.
    if (valid_ && strip_drawn_ && bytes == last_ && pointer == last_pointer_ && cursor.row == last_cursor_.row &&
        cursor.column == last_cursor_.column && cursor.shape == last_cursor_.shape)
        return;
    int visibility = cursor.shape == pc::Cursor::hidden ? 0 : cursor.shape == pc::Cursor::block ? 2 : 1;
    write_all(sync_begin_);
    // Hidden before the cells change, shown once they have: the cursor never runs along
    // with the drawing.
    if (visibility == 0) curs_set(0);
    for (int row = 0; row < pc::kScreenRows; ++row) {
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            std::size_t at = static_cast<std::size_t>(row * pc::kRowBytes + column * 2);
            int cell = row * pc::kScreenColumns + column;
            bool pointer_moved = pointer != last_pointer_ && (cell == pointer || cell == last_pointer_);
            if (valid_ && !pointer_moved && bytes[at] == last_[at] && bytes[at + 1] == last_[at + 1]) continue;
            draw_cell(row, column, bytes[at], bytes[at + 1], cell == pointer);
        }
    }
    if (!valid_ || !strip_drawn_) draw_strip();
    last_pointer_ = pointer;
    last_ = bytes;
    last_cursor_ = cursor;
    valid_ = true;
    if (cursor.row >= 0 && cursor.row < pc::kScreenRows && cursor.column >= 0 && cursor.column < pc::kScreenColumns)
        move(cursor.row, cursor.column);
    refresh();
    if (visibility != 0) curs_set(visibility);
    write_all(sync_end_);
}

void TerminalScreen::resize_and_repaint(const pc::Machine& machine) {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    erase();
    valid_ = false;
    strip_drawn_ = false;
    showing_message_ = false;
    present(machine);
}

void TerminalScreen::suspend() {
    if (mouse_on_) write_all(kMouseOff);  // the shell gets the mouse back meanwhile
    endwin();
    valid_ = false;
}

void TerminalScreen::resume(const pc::Machine& machine) {
    take_terminal();
    resize_and_repaint(machine);
}

std::string TerminalScreen::steady_style(std::uint8_t attribute) const {
    CellStyle style = palette_.style(attribute);
    std::string s = cap("sgr0");
    if (style.bold) s += cap("bold");
    if (palette_.kind() == Palette::Kind::none) {
        if (((attribute >> 4) & 7) > (attribute & 7)) s += cap("rev");
        return s;
    }
    int fg = 0, bg = 0;
    palette_.pair_colors(style.pair, fg, bg);
    s += with_parameter(cap("setaf"), fg);
    s += with_parameter(cap("setab"), bg);
    return s;
}

// curses has restored the terminal and left its alternate screen; the program's last
// screen goes out once more on the normal screen, below what the person had there, in the
// colours it had and without blinking, so it stays in view above the shell prompt.
void TerminalScreen::print_final_frame() {
    if (!valid_) return;
    const std::string plain = cap("sgr0");
    std::string out;
    for (int row = 0; row < pc::kScreenRows; ++row) {
        int current = -1;
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            std::size_t at = static_cast<std::size_t>(row * pc::kRowBytes + column * 2);
            if (last_[at + 1] != current) {
                current = last_[at + 1];
                out += steady_style(last_[at + 1]);
            }
            if (utf8_)
                cp437::append_utf8(out, last_[at]);
            else
                out += cp437::ascii(last_[at]);
        }
        // Plain before each new line, so a line scrolled in takes no colour.
        out += plain;
        if (row + 1 < pc::kScreenRows) out += "\r\n";
    }
    // Below the frame when the terminal has room; otherwise its last row makes way for
    // the shell prompt, since a new line would scroll the top row away.
    struct winsize ws {};
    bool room_below = ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > pc::kScreenRows;
    out += room_below ? "\r\n" : "\r" + cap("el");
    write_all(out);
}

}  // namespace terminal
