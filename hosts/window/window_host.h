// The host for a window of our own: presents the page in the window, takes the PC keyboard
// from SDL's physical keys and text, the mouse from the pointer, and keeps real time. It
// sleeps in SDL's event wait until the next event or the next blink change.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <SDL_events.h>

#include "host.h"
#include "machine.h"
#include "speaker.h"
#include "strip_lines.h"
#include "typematic.h"
#include "window_screen.h"

namespace window {

class WindowHost final : public pc::Host {
public:
    WindowHost(WindowScreen& screen, audio::Speaker& speaker);

    std::uint64_t now_ms() const override;
    void look_for_keys(pc::Machine& machine) override;
    void wait_for_key(pc::Machine& machine) override;
    void pass_time(pc::Machine& machine, unsigned ms) override;
    void speaker(pc::Machine& machine, unsigned hz) override;
    void mouse_reset(pc::Machine& machine) override;
    void set_strip_line(std::string_view source, std::string_view text) override;

    // For the latency bench: called with SDL's performance counter at the receipt of a key
    // event and at the return of the present that first showed the machine after it.
    using KeyToPresent = std::function<void(std::uint64_t received, std::uint64_t presented)>;
    void on_key_presented(KeyToPresent observer) { key_presented_ = std::move(observer); }

private:
    // Shows the machine if anything shown changed.
    void present(pc::Machine& machine);
    // Takes in the events that came, waiting for the first until `deadline` (none: for
    // ever) or the next blink change or key repeat, whichever is first; `wait` false takes in
    // only what has already come.
    void pump(pc::Machine& machine, std::optional<std::uint64_t> deadline, bool wait);
    void handle(pc::Machine& machine, const SDL_Event& event);
    void key_down(pc::Machine& machine, const SDL_KeyboardEvent& event);
    void pointer(pc::Machine& machine, int x, int y);
    void type(pc::Machine& machine, pc::Key key);

    WindowScreen& screen_;
    audio::Speaker& speaker_;
    keyboard::Typematic typematic_;
    host::StripLines strip_;
    unsigned buttons_ = 0;  // the driver's bits: 0 left, 1 right, 2 middle
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    KeyToPresent key_presented_;
    std::optional<std::uint64_t> key_received_;
};

}  // namespace window
