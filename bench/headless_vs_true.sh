#!/usr/bin/env bash
# A headless scripted game (title, placement, a win, the full credits) beside /bin/true,
# each started the same way from this shell, interleaved in rounds so that the machine's
# load falls on both alike. The figure that matters is the ratio: what starting tapatan,
# its libraries and a whole game cost over starting a process at all.
# Usage: bench/headless_vs_true.sh [RUNS] [BINARY]   (build first: cmake --build build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-500}
binary=${2:-build/tapatan}
[ -x "$binary" ] || { echo "build first: cmake -S . -B build && cmake --build build" >&2; exit 1; }
script=$(mktemp)
trap 'rm -f "$script"' EXIT
echo "x 1 4 2 5 3 k x" >"$script"
"$binary" --script "$script" --out /dev/null || { echo "the scripted game failed" >&2; exit 1; }

game_ns=0 true_ns=0
rounds=10
per_round=$(( (runs + rounds - 1) / rounds ))
for ((round = 0; round < rounds; round++)); do
    start=$(date +%s%N)
    for ((n = 0; n < per_round; n++)); do "$binary" --script "$script" --out /dev/null; done
    middle=$(date +%s%N)
    for ((n = 0; n < per_round; n++)); do /bin/true; done
    end=$(date +%s%N)
    game_ns=$((game_ns + middle - start))
    true_ns=$((true_ns + end - middle))
done
total=$((rounds * per_round))
awk -v g="$game_ns" -v t="$true_ns" -v n="$total" -v libs="$(ldd "$binary" | wc -l)" 'BEGIN {
    printf "runs: %d each\n", n
    printf "headless game: %.2f ms a run (%d shared objects loaded at start)\n", g / n / 1e6, libs
    printf "/bin/true:     %.2f ms a run\n", t / n / 1e6
    printf "ratio:         %.1f times /bin/true (goal: within 3)\n", g / t
}'
