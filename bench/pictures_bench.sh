#!/usr/bin/env bash
# The renderer's time per frame (goal: under 0.5 ms, under 4 % of a 70 Hz frame) and the
# size of the picture files: the title as a PNG and the README's whole game as a GIF.
# Usage: bench/pictures_bench.sh [FRAMES]   (builds what it needs in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j 4 --target tapatan render_bench >/dev/null
build/bench/render_bench "${1:-2000}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
size() { stat -c %s "$1"; }
for scale in 1 2; do
    build/tapatan --script docs/pictures/title.png.keys --out /dev/null --png "$work/title$scale" --scale "$scale" || true
    build/tapatan --script docs/pictures/game.gif.keys --out "$work/game.txt" --gif "$work/game$scale.gif" --scale "$scale"
    echo "scale $scale  title PNG: $(size "$work/title$scale/0001.png") bytes" \
         " whole-game GIF: $(size "$work/game$scale.gif") bytes ($(tail -n 1 "$work/game.txt" | sed 's/.*t=\([0-9]*\).*/\1/') ms of play)"
done
