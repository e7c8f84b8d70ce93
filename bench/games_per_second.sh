#!/usr/bin/env bash
# How many whole scripted games (title, placement, a win, the full credits) the headless
# runner plays per second. Each game is a fresh process, as the tests run them.
# Usage: bench/games_per_second.sh [GAMES]   (build first: cmake --build build)
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-500}
binary=build/tapatan
[ -x "$binary" ] || { echo "build first: cmake -S . -B build && cmake --build build" >&2; exit 1; }
script=$(mktemp)
trap 'rm -f "$script"' EXIT
# Player 1 wins with the fifth placement; the credits run in full before the last key.
echo "x 1 4 2 5 3 k x" >"$script"
start=$(date +%s%N)
for ((n = 0; n < games; n++)); do
    "$binary" --script "$script" --out /dev/null
done
end=$(date +%s%N)
elapsed_ms=$(( (end - start) / 1000000 ))
echo "games: $games  elapsed: ${elapsed_ms} ms  games per second: $(( games * 1000 / (elapsed_ms > 0 ? elapsed_ms : 1) ))"
