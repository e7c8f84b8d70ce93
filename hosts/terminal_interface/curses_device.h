// The terminal as curses and terminfo keep it, handed out by the terminal module
// (terminal_module.h): its capabilities, its size, its modes and colour pairs. The terminal
// screen (hosts/terminal/terminal_screen.h) draws every frame itself and asks this device
// only what the terminal is and how to say things to it.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace terminal {

class CursesDevice {
public:
    // Lets curses go (delscreen): terminfo is unloaded, nothing is written.
    virtual ~CursesDevice() = default;

    // terminfo's capabilities for this terminal by their short names: a string as terminfo
    // holds it, parameters and padding still in it ("" where the terminal has none); a flag;
    // a number (-1 where there is none).
    virtual std::string string_capability(const char* name) const = 0;
    virtual bool flag(const char* name) const = 0;
    virtual int number(const char* name) const = 0;
    // What the terminal is sent for `capability`: `parameters` put in (none: the string as it
    // is) and its padding expanded, as curses' own output does. "" for an empty capability.
    virtual std::string expand(const std::string& capability, std::initializer_list<int> parameters = {}) const = 0;

    // The terminal's size as curses knows it, and a new size to take (after SIGWINCH).
    virtual int lines() const = 0;
    virtual int columns() const = 0;
    virtual void resize(int lines, int columns) = 0;

    // The modes a run needs (no echo, keys as they come, the keypad's application mode), set
    // at the start and again after every give_back; refresh then takes the terminal again (its
    // alternate screen). give_back restores the terminal as it was found (endwin).
    virtual void take_modes() = 0;
    virtual void refresh() = 0;
    virtual void give_back() = 0;

    // Colours: whether there are any, starting them (colours() and pairs() are known then),
    // the default colours taken as black on black, and one pair defined (direct colours too).
    virtual bool has_colours() const = 0;
    virtual void start_colours() = 0;
    virtual int colours() const = 0;
    virtual int pairs() const = 0;
    virtual void black_by_default() = 0;
    virtual void define_pair(int pair, int foreground, int background) = 0;

    virtual void beep() = 0;
    // The whole screen cleared and `lines` shown from its top left, each cut to its width,
    // the cursor hidden: for a message while the frames cannot be drawn.
    virtual void show_lines(const std::vector<std::string>& lines) = 0;
};

}  // namespace terminal
