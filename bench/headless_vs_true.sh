#!/usr/bin/env bash
# A headless scripted game (title, placement, a win, the full credits) beside two floors:
# a trivial ncurses program (bench/ncurses_hello.c: set up the terminal, print a word) and
# /bin/true, each started the same way from this shell, one run of each in turn, so that
# the machine's load falls on all alike. The figures that matter are the ratios, pair by
# pair (each game beside the floor's run next to it), their median quoted: what starting
# tapatan, its libraries and a whole game cost over the least a terminal program costs,
# and over starting a process at all. `tapatan --version` runs in the same rounds, as the
# program's start-up without a game; the shared objects a headless game loads are named.
# Usage: bench/headless_vs_true.sh [RUNS] [BINARY]   (build first: cmake --build build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-500}
binary=${2:-build/tapatan}
hello=$(dirname "$binary")/bench/ncurses_hello
[ -x "$binary" ] && [ -x "$hello" ] || { echo "build first: cmake -S . -B build && cmake --build build" >&2; exit 1; }
# The hello sets up the terminal TERM names; the same one every run, wherever it runs.
export TERM=${TERM:-xterm} LC_NUMERIC=C
script=$(mktemp)
times=$(mktemp)
trap 'rm -f "$script" "$times"' EXIT
echo "x 1 4 2 5 3 k x" >"$script"
"$binary" --script "$script" --out /dev/null || { echo "the scripted game failed" >&2; exit 1; }

# The shell's own clock (no process to read it): microseconds around each run.
for ((n = 0; n < 20; n++)); do "$binary" --script "$script" --out /dev/null; "$hello" >/dev/null; /bin/true; "$binary" --version >/dev/null; done
for ((n = 0; n < runs; n++)); do
    a=$EPOCHREALTIME; "$binary" --script "$script" --out /dev/null
    b=$EPOCHREALTIME; "$hello" >/dev/null
    c=$EPOCHREALTIME; /bin/true
    d=$EPOCHREALTIME; "$binary" --version >/dev/null
    e=$EPOCHREALTIME
    echo "$a $b $c $d $e"
done >"$times"
objects=$(LD_DEBUG=libs "$binary" --script "$script" --out /dev/null 2>&1 | sed -n 's|.*calling init: .*/||p' | sort | paste -sd' ')
libs=$(wc -w <<<"$objects")
# Each run's milliseconds and the ratios of its round, one column each.
awk '{ g = ($2 - $1) * 1e3; h = ($3 - $2) * 1e3; t = ($4 - $3) * 1e3; v = ($5 - $4) * 1e3
       print g, h, t, g / h, g / t, v, v / h }' "$times" >"$times.runs"
mv "$times.runs" "$times"
median() { cut -d' ' -f"$1" "$times" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf 'runs: %d each, in turn\n' "$runs"
printf 'headless game:  %.2f ms a run (median; %d shared objects loaded: %s)\n' "$(median 1)" "$libs" "$objects"
printf 'ncurses hello:  %.2f ms a run\n' "$(median 2)"
printf '/bin/true:      %.2f ms a run\n' "$(median 3)"
printf 'tapatan --version: %.2f ms a run, %.2f times the ncurses hello\n' "$(median 6)" "$(median 7)"
printf 'ratio, pair by pair: %.2f times the ncurses hello (goal: within 1.5), %.2f times /bin/true (goal: within 3)\n' \
    "$(median 4)" "$(median 5)"
