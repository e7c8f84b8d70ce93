// The page around the program, as the web host sees it: every call from C++ into the
// page's script goes through here, so the rest of the host is plain C++.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace web {

// What the page saw happen, oldest first.
// A key went down (the browser's own repeats are left out: the PC's keyboard repeats).
struct KeyEvent {
    std::string code;  // KeyboardEvent.code: the physical key
    std::string key;   // KeyboardEvent.key: what it types, or the key's name
    bool shift = false, ctrl = false, alt = false, num_lock = false, caps_lock = false;
};
// A key came up.
struct KeyRelease {
    std::string code;
};
// The page lost the keyboard (another window or tab took it): every key counts as up.
struct FocusLost {};
struct MouseEvent {
    int row = 0, column = 0;
    unsigned buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};
using PageEvent = std::variant<KeyEvent, KeyRelease, FocusLost, MouseEvent>;

// Gives the browser back its main thread until an event arrives or `timeout_ms` passes
// (none: until an event). Returns at once when events already wait. The program's stack
// is saved meanwhile (ASYNCIFY), so the caller simply sees the call return.
// `for_key` says the program waits for a key (not for time to pass), which the page tells
// its tests.
void sleep_until_event(std::optional<double> timeout_ms, bool for_key);
// The oldest event that has arrived and not been taken, if any. Never waits.
std::optional<PageEvent> take_event();

// Ends the program's current sleep_until_event, if it sleeps: something other than the
// page's events (a socket's message) wants the program's attention.
void wake_page();

// Milliseconds on the page's monotonic clock.
double clock_ms();

// Puts pixel rows [first_row, first_row + rows) of the whole 720 x 400 RGBA picture
// `rgba` on the canvas of blink phase `phase` (0 to 3: characters and cursor shown,
// cursor hidden, characters hidden, both hidden). Called by CanvasDisplay.
void show_rows(std::span<const std::uint8_t> rgba, int first_row, int rows, int phase);

// The page's canvases take turns by themselves, in the display's blink pace, from the
// moment `clock_origin_ms` (on clock_ms()'s clock) on: no program wakes for a blink.
// Called by each host when its display clock starts.
void blink_from(double clock_origin_ms);
// How often the picture on the canvases changes by blinking, in quarters of the cycle: 0
// never (the page then runs no timer for it), 1 with a cursor shown, 2 with only blinking
// characters. Called by the display when that changes.
void blink_every(int quarters);

// The speaker starts at, or changes to, `hz`; 0 silences it. `program_ms` is the host's
// clock, which the page's tone log keeps beside each tone.
void speaker(unsigned hz, std::uint64_t program_ms);

// The program reset the mouse driver and draws its own pointer: the browser's hides over
// the canvas.
void program_has_mouse();

// The strip's words below the canvas (UTF-8); empty takes the strip away. `quiet`: what
// changed in it the words' live region says already (a room's result, score, offer), so
// the strip shows it without a screen reader hearing it a second time.
void show_strip(const std::string& text, bool quiet = false);

// The table beside the picture that values a game's moves (UTF-8): `rows` one row a line,
// its cells separated by tabs; `closing` the lines under it. Called as the rows grow; the
// first call shows the table.
void show_analysis(const std::string& rows, const std::string& closing);

// The program ended: the page offers to start it again, unless `may_play_again` is false
// (a room that is not there: its link would open nothing).
void program_ended(int status, bool may_play_again = true);

// The value of `name` in the page address's query (?name=value), if it is there.
std::optional<std::string> address_parameter(const char* name);

}  // namespace web
