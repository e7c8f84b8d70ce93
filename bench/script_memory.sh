#!/usr/bin/env bash
# The largest script the runner takes (16 MB of single keys, about 8 million of them): how
# much memory the run holds at its peak, against the script's own size, and how long it
# takes. The aim: at most 4 x the script's size resident. Once from a file, once through a
# pipe (whose size is not known in advance).
# Usage: bench/script_memory.sh   (build first: cmake --build build)
set -euo pipefail
cd "$(dirname "$0")/.."
binary=build/tapatan
[ -x "$binary" ] || { echo "build first: cmake -S . -B build && cmake --build build" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
script=$work/large.keys
# The title's key, then digits: placements, refusals and their boxes, for ever.
python3 - "$script" <<'PY'
import sys
limit = 16 * 1024 * 1024
keys = "x " + "1 2 3 4 5 6 7 8 9 " * (limit // 18)
open(sys.argv[1], "w").write(keys[: limit - 1] + "\n")
PY
size=$(stat -c %s "$script")
measure() {  # how: "file" or "pipe"
    local start end status
    start=$(date +%s%N)
    if [ "$1" = file ]; then
        /usr/bin/time -f %M -o "$work/peak" "$binary" --script "$script" --out /dev/null && status=0 || status=$?
    else
        /usr/bin/time -f %M -o "$work/peak" "$binary" --script - --out /dev/null <"$script" && status=0 || status=$?
    fi
    end=$(date +%s%N)
    local peak_kb; peak_kb=$(tail -1 "$work/peak")
    awk -v how="$1" -v kb="$peak_kb" -v size="$size" -v ms=$(( (end - start) / 1000000 )) -v status="$status" 'BEGIN {
        printf "%-4s script: %.1f MB  peak resident: %.1f MB (%.2f x the script)  time: %d ms  status: %d\n",
               how, size / 1048576, kb / 1024, kb * 1024 / size, ms, status }'
}
measure file
measure pipe
