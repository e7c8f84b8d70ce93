// The terminal as a display for the text page, through curses in the terminal module
// (curses_device.h) for what the terminal is; every frame is encoded here. Construction takes the
// terminal over; destruction gives it back exactly once and leaves the last frame visible.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "curses_device.h"
#include "frame_encoder.h"
#include "machine.h"
#include "palette.h"

namespace terminal {

class TerminalScreen {
public:
    // Throws std::runtime_error naming the cause when the terminal cannot show the game.
    explicit TerminalScreen(ColourOption colours = ColourOption::pc);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Sends the cells that changed since the last frame, as one update of the terminal.
    void present(const pc::Machine& machine);
    // The terminal's size changed, or its contents were lost: draw all again.
    void resize_and_repaint(const pc::Machine& machine);
    // The strip of words beside the picture: on the row below it, where the terminal has
    // one (26 rows or more), in the terminal's own colours; nowhere in a smaller terminal.
    // Drawn with the next present().
    void show_strip(std::string text);
    // Gives the terminal back for a suspend, every mode this screen set undone.
    void suspend();
    // Takes the terminal again after a suspend: every mode set again, everything drawn again.
    void resume(const pc::Machine& machine);
    bool fits() const;
    void ring_bell();
    // Mouse reporting on or off (only once the program resets the mouse driver).
    void report_mouse(bool on);
    // Whether this terminal can report the mouse at all.
    bool has_mouse() const { return has_mouse_; }
    // The terminal's answer to the start-up question whether it keeps DEC private mode
    // 2026, synchronized output: `value` as in its DECRQM report (1 to 3: it does).
    void mode_report(int mode, int value);

    Palette::Kind palette() const { return palette_.kind(); }

    // A fatal signal cannot call curses: these raw bytes undo the terminal modes instead.
    const std::string& emergency_restore() const { return emergency_; }
    const struct termios& original_modes() const { return original_; }

private:
    // The terminal modes a run needs, set at the start and again on every resume.
    void take_terminal();
    // Leaves the terminal plain, with its cursor shown, for curses or the shell to use.
    void hand_over();
    void draw_too_small();
    // The strip's text as the rows below the picture show it (strip_rows), one string a row
    // from row 26 on, empty ones clearing their row; none where the terminal has no row 26.
    std::vector<std::string> strip_rows_text() const;
    static constexpr int kMostStripRows = 4;
    // What the terminal shows is no longer known: the next present draws it all again.
    void forget_shown();
    // The SGR sequence that shows `attribute` as the game showed it, blink left out.
    std::string steady_style(std::uint8_t attribute) const;
    void print_final_frame();
    // terminfo's string capability `name`, as it holds it ("" where there is none).
    std::string cap(const char* name) const;

    std::unique_ptr<CursesDevice> curses_;
    Palette palette_{Palette::Kind::none};
    bool utf8_ = false;
    bool mouse_on_ = false;
    bool has_mouse_ = false;
    std::optional<FrameEncoder> encoder_;  // once the palette is known
    bool valid_ = false;  // last_ holds a frame that was presented
    bool showing_message_ = false;
    std::array<std::uint8_t, pc::kVideoBytes> last_{};  // for the final frame
    std::string strip_;          // UTF-8, as the sources gave it
    bool strip_drawn_ = false;   // the terminal's strip row shows strip_
    // Around each frame where the terminal keeps synchronized output: it then shows a
    // frame only once the whole of it has come. Empty where it does not.
    std::string sync_begin_, sync_end_;
    bool asked_for_sync_ = false;
    std::string emergency_;
    struct termios original_ {};
};

}  // namespace terminal
