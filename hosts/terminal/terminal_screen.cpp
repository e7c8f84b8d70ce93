#include "terminal_screen.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "cp437.h"
#include "quoted.h"
#include "strip_rows.h"
#include "fd_output.h"
#include "terminal_check.h"
#include "terminal_module_loader.h"

namespace terminal {

namespace {

const char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// Writes all of `bytes` to the terminal, waiting where it is slow to take them; false when
// it would not take them all.
bool write_all(const std::string& bytes) { return output::write_all(STDOUT_FILENO, bytes) == 0; }

// DEC private mode 2026: the terminal holds back what comes between set and reset and
// shows it at once. Asked for with DECRQM where terminfo does not say, and only of a
// terminal that parses such a question (a VT52 or the Linux console would show it as text).
constexpr int kSynchronizedOutput = 2026;
const char kAskSynchronizedOutput[] = "\x1b[?2026$p";
const char kSynchronizedBegin[] = "\x1b[?2026h";
const char kSynchronizedEnd[] = "\x1b[?2026l";

// The codes a frame is drawn with, from terminfo.
TerminalCodes terminal_codes(const CursesDevice& curses, bool utf8) {
    TerminalCodes codes;
    auto cap = [&](const char* name) { return curses.string_capability(name); };
    auto expanded = [&](const char* name) { return curses.expand(cap(name)); };
    const CursesDevice* device = &curses;  // lives as long as the screen, and its encoder
    std::string cup = cap("cup"), cuf = cap("cuf"), setaf = cap("setaf"), setab = cap("setab");
    codes.move_to = [device, cup](int row, int column) { return device->expand(cup, {row, column}); };
    if (!cuf.empty()) codes.move_right = [device, cuf](int count) { return device->expand(cuf, {count}); };
    codes.foreground = [device, setaf](int colour) { return device->expand(setaf, {colour}); };
    codes.background = [device, setab](int colour) { return device->expand(setab, {colour}); };
    codes.plain = expanded("sgr0");
    codes.bold = expanded("bold");
    codes.blink = expanded("blink");
    codes.blink_off = ecma48_blink_off(cap("sgr0"), cap("blink"));
    codes.reverse = expanded("rev");
    codes.clear = expanded("clear");
    codes.hide_cursor = expanded("civis");
    codes.normal_cursor = expanded("cnorm");
    codes.block_cursor = expanded("cvvis");
    if (codes.block_cursor.empty()) codes.block_cursor = codes.normal_cursor;
    codes.margins_off = expanded("rmam");
    codes.margins_on = expanded("smam");
    codes.clear_to_end_of_line = expanded("el");
    codes.utf8 = utf8;
    return codes;
}

// Whether terminfo describes a terminal of xterm's kind, which parses a question it does not
// know without showing it: one with xterm's extensions (XT) or bracketed paste (BE), which
// the entries of such terminals have and those of a VT52, a VT100 or the Linux console lack.
bool parses_queries(const CursesDevice& curses) {
    return curses.flag("XT") || !curses.string_capability("BE").empty();
}

ColourCapabilities colour_capabilities(const CursesDevice& curses) {
    ColourCapabilities caps;
    caps.colours = curses.colours();
    caps.pairs = curses.pairs();
    // RGB may be a flag, a number or a string; any form means direct colour.
    caps.direct = curses.flag("RGB") || curses.number("RGB") > 0 || !curses.string_capability("RGB").empty();
    return caps;
}

}  // namespace

TerminalScreen::TerminalScreen(ColourOption colours) {
    std::string why;
    if (!can_show_game(why)) throw std::runtime_error(why);
    // Without the modes it found, the terminal could not be given back as it was.
    if (tcgetattr(STDIN_FILENO, &original_) != 0)
        throw std::runtime_error(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
    std::setlocale(LC_ALL, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // can_show_game has opened the module. Esc is told from a key sequence by our own
    // decoder; curses never reads the keyboard.
    std::string no_module;
    const TerminalModule* module = load_module(no_module);
    if (module) curses_ = module->open_terminal();
    if (!curses_) {
        const char* term = std::getenv("TERM");
        throw std::runtime_error(module ? "cannot use this terminal (TERM " + text::quoted(term ? term : "") + ")" : no_module);
    }

    // Until curses has once given the terminal back, it flushes its output after every
    // cursor move, dozens of writes a frame; once it has, it sends a frame in as few writes
    // as its buffer allows. So it gives the terminal back at once and takes it again, as a
    // resume does, before colours start: with colours on, taking the terminal again resets
    // the terminal's whole palette (terminfo's oc), which would wipe a theme the shell set.
    curses_->give_back();
    take_terminal();
    curses_->refresh();

    if (curses_->has_colours()) {
        curses_->start_colours();
        palette_ = Palette(choose_palette(colour_capabilities(*curses_), colours));
        if (palette_.kind() == Palette::Kind::eight) curses_->black_by_default();
        for (int n = 1; n < palette_.pairs(); ++n) {
            int fg = 0, bg = 0;
            palette_.pair_colors(n, fg, bg);
            curses_->define_pair(n, fg, bg);
        }
    }
    encoder_.emplace(terminal_codes(*curses_, utf8_), palette_);
    has_mouse_ = !cap("kmous").empty();
    const std::string sync = cap("Sync");
    if (!sync.empty()) {
        sync_begin_ = curses_->expand(sync, {1});
        sync_end_ = curses_->expand(sync, {2});
    }
    emergency_ = (sync.empty() ? std::string(kSynchronizedEnd) : sync_end_) + cap("rmkx") + cap("sgr0") +
                 cap("cnorm") + cap("rmcup") + kMouseOff;

    // The answer comes in among the keys. The first frame clears the screen, so a terminal
    // that does not know the question leaves no trace of it.
    if (sync.empty() && parses_queries(*curses_)) {
        write_all(kAskSynchronizedOutput);
        asked_for_sync_ = true;
    }
}

TerminalScreen::~TerminalScreen() {
    if (mouse_on_) report_mouse(false);
    hand_over();
    curses_->give_back();
    print_final_frame();  // terminfo is still loaded until the device goes
}

void TerminalScreen::take_terminal() {
    curses_->take_modes();
    if (mouse_on_) write_all(kMouseOn);
}

std::string TerminalScreen::cap(const char* name) const { return curses_->string_capability(name); }

bool TerminalScreen::fits() const {
    return curses_->lines() >= pc::kScreenRows && curses_->columns() >= pc::kScreenColumns;
}

void TerminalScreen::ring_bell() { curses_->beep(); }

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

void TerminalScreen::hand_over() {
    std::string out = encoder_->release() + cap("cnorm");
    write_all(out);
    forget_shown();
}

void TerminalScreen::draw_too_small() {
    // Curses draws the message; it knows nothing of what the frames left on the screen.
    hand_over();
    char line[120];
    std::snprintf(line, sizeof line, "tapatan needs a terminal of %d x %d; this one is %d x %d.",
                  pc::kScreenColumns, pc::kScreenRows, curses_->columns(), curses_->lines());
    std::vector<std::string> lines{line, "The game waits until it is larger; Ctrl+C quits."};
    // Many terminals open at 80 x 24; where there is a display, the window fits at once.
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY")) lines.emplace_back("Or play in a window: tapatan --window");
    curses_->show_lines(lines);
    showing_message_ = true;
    valid_ = false;
}

void TerminalScreen::show_strip(std::string text) {
    if (text == strip_) return;
    strip_ = std::move(text);
    strip_drawn_ = false;
}

std::vector<std::string> TerminalScreen::strip_rows_text() const {
    // Every row below the picture, up to a few: a long link wraps rather than being cut.
    const int rows = std::min(curses_->lines() - pc::kScreenRows, kMostStripRows);
    std::vector<std::string> shown = strip_rows(strip_, curses_->columns(), rows, utf8_);
    shown.resize(static_cast<std::size_t>(std::max(rows, 0)));  // rows the strip left are cleared
    return shown;
}

void TerminalScreen::forget_shown() {
    encoder_->forget();
    strip_drawn_ = false;
}

void TerminalScreen::present(const pc::Machine& machine) {
    if (!fits()) {
        if (!showing_message_) draw_too_small();
        return;
    }
    showing_message_ = false;
    int pointer = machine.mouse.visible() ? machine.mouse.row() * pc::kScreenColumns + machine.mouse.column() : -1;
    Frame frame{machine.video.bytes(), pointer, machine.cursor};
    const int lines = curses_->lines(), columns = curses_->columns();
    // terminfo's am and xenl: the last cell written scrolls the screen.
    frame.corner_scrolls = lines == pc::kScreenRows && columns == pc::kScreenColumns && curses_->flag("am") &&
                           !curses_->flag("xenl");
    // Hosts present at every step the program takes; a frame with nothing new sends nothing.
    std::string bytes = encoder_->encode(frame);
    if (!strip_drawn_) {
        // After the page, since a page drawn afresh clears the whole screen; the cursor
        // then goes back where the page wants it.
        if (lines > pc::kScreenRows) {
            int row = pc::kScreenRows;
            for (const std::string& text : strip_rows_text()) bytes += encoder_->encode_strip(text, columns, row++);
            bytes += encoder_->encode(frame);
        }
        strip_drawn_ = true;
    }
    if (bytes.empty()) return;
    last_ = machine.video.bytes();
    valid_ = true;
    // One write, so the terminal takes the frame whole; a frame that did not all arrive is
    // drawn again in full next time.
    if (!write_all(sync_begin_ + bytes + sync_end_)) forget_shown();
}

void TerminalScreen::resize_and_repaint(const pc::Machine& machine) {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) curses_->resize(ws.ws_row, ws.ws_col);
    forget_shown();
    showing_message_ = false;
    present(machine);
}

void TerminalScreen::suspend() {
    if (mouse_on_) write_all(kMouseOff);  // the shell gets the mouse back meanwhile
    hand_over();
    curses_->give_back();
}

void TerminalScreen::resume(const pc::Machine& machine) {
    take_terminal();
    curses_->refresh();  // curses takes the terminal again (its alternate screen) at its first refresh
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
    s += curses_->expand(cap("setaf"), {fg});
    s += curses_->expand(cap("setab"), {bg});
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
