// The time from a key event's receipt by the window host to the return of the present that
// shows the program's answer, on SDL's performance counter. Plays the game in a window:
// places six symbols, then steps the highlight with Tab, each step a redraw.
// Usage: window_latency [PRESSES [SCALE]]   (in an X session or Xvfb; SDL_RENDER_VSYNC=0 for
// vsync off; SCALE 0, the default, picks the largest that fits as tapatan does)
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "game.h"
#include "host_layer.h"
#include "machine.h"
#include "speaker.h"
#include "window_host.h"
#include "sdl_window.h"

namespace {

// Types the next key whenever the game waits, as a player at the keyboard would; closes the
// window after the last.
class Typist final : public pc::HostLayer {
public:
    Typist(pc::Host& inner, std::vector<SDL_Scancode> keys) : HostLayer(inner), keys_(std::move(keys)) {}

    void wait_for_key(pc::Machine& machine) override {
        SDL_Event event{};
        if (next_ < keys_.size()) {
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            event.key.keysym.scancode = keys_[next_];
            SDL_PushEvent(&event);
            event.type = SDL_KEYUP;
            event.key.state = SDL_RELEASED;
            ++next_;
        } else {
            event.type = SDL_QUIT;
        }
        SDL_PushEvent(&event);
        inner().wait_for_key(machine);
    }

private:
    std::vector<SDL_Scancode> keys_;
    std::size_t next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int presses = argc > 1 ? std::atoi(argv[1]) : 300;
    int scale = argc > 2 ? std::atoi(argv[2]) : 0;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Start, then place 5 1 9 3 2 8: no line, so the game moves on to the movement phase.
    std::vector<SDL_Scancode> keys{SDL_SCANCODE_SPACE, SDL_SCANCODE_5, SDL_SCANCODE_1, SDL_SCANCODE_9,
                                   SDL_SCANCODE_3,     SDL_SCANCODE_2, SDL_SCANCODE_8};
    keys.insert(keys.end(), static_cast<std::size_t>(presses), SDL_SCANCODE_TAB);

    std::vector<double> samples;
    const double ticks_per_ms = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
    {
        window::SdlWindow window(scale, false);
        audio::SilentSpeaker speaker;
        window::WindowHost host(window, speaker);
        host.on_key_presented([&](std::uint64_t received, std::uint64_t presented) {
            samples.push_back(static_cast<double>(presented - received) / ticks_per_ms);
        });
        Typist typist(host, keys);
        pc::Machine machine(typist);
        machine.run([] { pc::main(); });
    }
    if (samples.empty()) {
        std::fprintf(stderr, "window_latency: no key reached the screen\n");
        return 1;
    }
    std::sort(samples.begin(), samples.end());
    std::printf("key to present: %zu presses, median %.3f ms, 99th percentile %.3f ms, worst %.3f ms\n", samples.size(),
                samples[samples.size() / 2], samples[samples.size() * 99 / 100], samples.back());
    return 0;
}
