// The host for a web page: the canvas shows the page, the browser's key and mouse events
// become the PC's, the speaker sounds through Web Audio, and the page's clock is the
// machine's. Every wait gives the browser back its main thread until an event arrives or
// the wait is over, so a waiting game costs the page nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "browser.h"
#include "canvas_display.h"
#include "host.h"
#include "host_layer.h"
#include "machine.h"
#include "page_words.h"
#include "strip_lines.h"
#include "type_ahead.h"
#include "typematic.h"

namespace web {

class WebHost final : public pc::Host {
public:
    // `sides`: who plays which side, for the words (the computer, from the address).
    WebHost(CanvasDisplay& display, const players::Sides& sides);

    std::uint64_t now_ms() const override;
    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;
    void speaker(pc::Machine& machine, unsigned hz) override;
    void mouse_reset(pc::Machine& machine) override;
    void set_strip_line(std::string_view source, std::string_view text) override;
    void tell(std::string_view sentence, bool urgent) override;
    // Who calls: run_in_page, with moves by cell numbers: the digits typed so far answer
    // where a symbol can slide.
    void use_cell_moves(const players::CellMoves& moves) { words_.use_cell_moves(moves); }

    // After the run: the screen as the program left it.
    void show_last_picture(pc::Machine& machine);

private:
    // Shows the screen, then sleeps until an event, `deadline` (none: the program waits for
    // a key) or the next key repeat, whichever comes first, and takes in the events that
    // came. The page blinks on its own meanwhile.
    void sleep(pc::Machine& machine, std::optional<std::uint64_t> deadline);
    // Takes in every event that has arrived, and the keyboard's repeats that are due.
    void take_events(pc::Machine& machine);
    // A key went down: what the PC makes of it goes into the buffer and starts repeating.
    // Ctrl+C ends the run at once, as the break signal does in the terminal.
    void key_down(pc::Machine& machine, const KeyEvent& event);

    CanvasDisplay& display_;
    PageWords words_;
    keyboard::Typematic typematic_;
    host::StripLines strip_;
    keyboard::TypeAhead type_ahead_;  // a flood past its bound is dropped, as the terminal drops it
    std::optional<MouseEvent> last_mouse_;  // where the pointer was last seen over the canvas
    double start_ms_;
};

// What the page's words know of the game besides its screen.
struct PageWordsOptions {
    players::Sides sides;     // the computer's side, from the address
    bool cell_moves = false;  // &cell-moves: slides typed as two cell numbers
};

// Runs `program` in the page until it ends, then tells the page. `seating` puts players
// between the page and the machine; `ended`, if given, hears how the program ended first.
void run_in_page(void (*program)(), const pc::Seating& seating = {}, const PageWordsOptions& words = {},
                 const std::function<void(const pc::RunResult&)>& ended = {});

}  // namespace web
