#!/usr/bin/env bash
# What the computer player costs: the solve at start-up and one move's choice at each level
# (bench/computer_bench.cpp), and what --computer adds to a whole scripted game, process
# start included.
# Usage: bench/computer_player.sh [GAMES]   (build first: cmake --build build)
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-200}
binary=build/tapatan
bench=build/bench/computer_bench
[ -x "$binary" ] && [ -x "$bench" ] || { echo "build first: cmake -S . -B build && cmake --build build" >&2; exit 1; }
"$bench"

script=$(mktemp)
trap 'rm -f "$script"' EXIT
# The person opens in the centre and answers at once; the computer replies to each move.
echo "x 5 1 9 3 7 k k" >"$script"
run_games() {
    local start end
    start=$(date +%s%N)
    for ((n = 0; n < games; n++)); do "$binary" --script "$script" --out /dev/null "$@" || true; done
    end=$(date +%s%N)
    echo $(( (end - start) / 1000 / games ))
}
alone=$(run_games)
with=$(run_games --computer 2 --level perfect)
echo "game:   $games runs  without the computer ${alone} us each  with it ${with} us each"
