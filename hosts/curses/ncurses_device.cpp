#include "ncurses_device.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <unistd.h>

// term.h names every terminfo capability as a macro; the device's own names (its lines and
// columns) would be taken for two of them.
#undef lines
#undef columns

#include <array>
#include <cstddef>

namespace terminal {

namespace {

bool absent(const char* s) { return s == nullptr || s == reinterpret_cast<const char*>(-1); }

// tputs hands what it sends to a function, one byte at a time; the device is used by one
// thread, the terminal host's.
std::string* g_expanding = nullptr;
int append_expanded(int c) {
    g_expanding->push_back(static_cast<char>(c));
    return c;
}

class NcursesDevice final : public CursesDevice {
public:
    explicit NcursesDevice(SCREEN* screen) : screen_(screen) {}
    ~NcursesDevice() override { delscreen(screen_); }

    std::string string_capability(const char* name) const override {
        const char* s = tigetstr(const_cast<char*>(name));
        return absent(s) ? std::string() : std::string(s);
    }
    bool flag(const char* name) const override { return tigetflag(const_cast<char*>(name)) > 0; }
    int number(const char* name) const override {
        int n = tigetnum(const_cast<char*>(name));
        return n < 0 ? -1 : n;
    }

    std::string expand(const std::string& capability, std::initializer_list<int> parameters) const override {
        if (capability.empty()) return {};
        const char* s = capability.c_str();
        if (parameters.size() != 0) {
            // tiparm reads as many parameters as the string uses; the rest are never looked at.
            std::array<int, 9> p{};
            std::size_t n = 0;
            for (int value : parameters)
                if (n < p.size()) p[n++] = value;
            s = tiparm(s, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
            if (absent(s) || *s == '\0') return {};
        }
        std::string out;
        g_expanding = &out;
        tputs(s, 1, append_expanded);
        g_expanding = nullptr;
        return out;
    }

    int lines() const override { return LINES; }
    int columns() const override { return COLS; }
    void resize(int lines, int columns) override { resize_term(lines, columns); }

    void take_modes() override {
        cbreak();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        leaveok(stdscr, FALSE);
        // curses turns the keypad's application mode off in endwin and leaves it off when it
        // takes the terminal again; without it the keypad digits send plain digits.
        keypad(stdscr, TRUE);
    }
    void refresh() override { ::refresh(); }
    void give_back() override { endwin(); }

    bool has_colours() const override { return has_colors(); }
    void start_colours() override { start_color(); }
    int colours() const override { return COLORS; }
    int pairs() const override { return COLOR_PAIRS; }
    void black_by_default() override { assume_default_colors(COLOR_BLACK, COLOR_BLACK); }
    // Direct colours do not fit curses' short colour numbers.
    void define_pair(int pair, int foreground, int background) override { init_extended_pair(pair, foreground, background); }

    void beep() override { ::beep(); }
    void show_lines(const std::vector<std::string>& lines) override {
        // Curses draws the message; it knows nothing of what the frames left on the screen.
        clearok(curscr, TRUE);
        attrset(A_NORMAL);
        erase();
        int row = 0;
        for (const std::string& line : lines) mvaddnstr(row++, 0, line.c_str(), COLS);
        curs_set(0);
        ::refresh();
    }

private:
    SCREEN* screen_;
};

}  // namespace

TerminfoAnswer look_up_with_ncurses() {
    int found = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &found) != OK)
        return found < 0 ? TerminfoAnswer::no_database : TerminfoAnswer::unknown_terminal;
    bool addressable = !absent(tigetstr(const_cast<char*>("cup")));
    del_curterm(cur_term);
    return addressable ? TerminfoAnswer::addressable : TerminfoAnswer::no_cursor_addressing;
}

std::unique_ptr<CursesDevice> open_ncurses() {
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) return nullptr;
    return std::make_unique<NcursesDevice>(screen);
}

}  // namespace terminal
