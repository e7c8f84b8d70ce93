// Time to render one 720 x 400 frame of the title screen, as palette indices, RGB and RGBA.
// Usage: render_bench [FRAMES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "game.h"
#include "machine_screen.h"
#include "renderer.h"
#include "script_host.h"

namespace {

// Per-frame figures in milliseconds over `frames` renders, the clock stepping a blink
// phase each time so both phases are drawn.
template <typename Render>
void measure(const char* what, int frames, Render render) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        render(static_cast<std::uint64_t>(i) * 115);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    std::printf("%-8s frames: %d  mean: %.3f ms  median: %.3f ms  worst: %.3f ms\n", what, frames, sum / frames,
                times[times.size() / 2], times.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    // The title screen, as the game leaves it waiting for its first key.
    std::ostringstream transcript;
    script::ScriptHost host(std::get<script::Script>(script::parse("")), transcript);
    pc::Machine machine(host);
    host.finish(machine, machine.run([] { pc::main(); }));
    const render::TextScreen screen = host::screen_of(machine);

    std::vector<std::uint8_t> indexed(render::kIndexedBytes), rgb(render::kRgbBytes), rgba(render::kRgbaBytes);
    measure("indexed", frames, [&](std::uint64_t ms) {
        render::render_indexed(screen, ms, std::span<std::uint8_t, render::kIndexedBytes>(indexed));
    });
    measure("rgb", frames, [&](std::uint64_t ms) {
        render::render_rgb(screen, ms, std::span<std::uint8_t, render::kRgbBytes>(rgb));
    });
    measure("rgba", frames, [&](std::uint64_t ms) {
        render::render_rgba(screen, ms, std::span<std::uint8_t, render::kRgbaBytes>(rgba));
    });
    return 0;
}
