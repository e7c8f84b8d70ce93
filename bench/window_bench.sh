#!/usr/bin/env bash
# The window front end's costs in a real X server (Xvfb, started here):
#  - CPU while the game waits on its title screen (three blinking lines) for SECONDS;
#  - the time from a key event's receipt to the return of the present that shows the
#    game's answer, with vsync off and on (bench/window_latency.cpp).
# Usage: bench/window_bench.sh [SECONDS]   (build first: cmake --build build)
# Xvfb draws with the CPU (llvmpipe), so presents cost here what a graphics card does for
# nothing on a desktop; run it in a desktop session (DISPLAY set, no Xvfb) with
# WINDOW_BENCH_DISPLAY=current to measure there.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
binary=build/tapatan
latency=build/bench/window_latency
for program in "$binary" "$latency" build/tests/mini_wm; do
    [ -x "$program" ] || { echo "build first: cmake -S . -B build && cmake --build build ($program)" >&2; exit 1; }
done
. tests/x_session.sh

if [ "${WINDOW_BENCH_DISPLAY:-}" != current ]; then
    start_x_session 1920x1080 build/tests/mini_wm
fi

# CPU time (user + system, clock ticks) of a process so far.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

"$binary" --window --mute </dev/null >/dev/null 2>&1 &
game=$!
pids+=($game)
sleep 2  # start-up and the first frame are not waiting
ticks_per_second=$(getconf CLK_TCK)
before=$(cpu_ticks "$game")
start=$(date +%s%N)
sleep "$seconds"
after=$(cpu_ticks "$game")
end=$(date +%s%N)
elapsed_ms=$(( (end - start) / 1000000 ))
awk -v ticks=$((after - before)) -v hz="$ticks_per_second" -v ms="$elapsed_ms" \
    'BEGIN { printf "waiting on the title screen: %.1f s, CPU %.2f %% of a core (goal: under 0.5 %%)\n", ms / 1000, 100 * ticks / hz / (ms / 1000) }'
kill "$game"

echo -n "vsync off: "
SDL_RENDER_VSYNC=0 "$latency" 300
echo -n "vsync on:  "
SDL_RENDER_VSYNC=1 "$latency" 300
