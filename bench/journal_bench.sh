#!/usr/bin/env bash
# What the journal costs: the rooms bench (bench/rooms_bench.py) at 1 000 rooms x 10 keys a
# second and at 9 950 rooms x 1 key a second (this machine's descriptor limit), each with
# --state none and then with a folder of its own, one after the other in one run; then the
# disk bytes a key and a finished game take in the folder.
# Usage: bench/journal_bench.sh [SECONDS] (each run measured so long; default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
tapatan=${TAPATAN:-build/tapatan}
load=${LOAD:-build/bench/rooms_load}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
for row in "1000 10" "9950 1"; do
    set -- $row
    for state in none "$folder/$1"; do
        echo "== $1 rooms, $2 keys/s per player, --state $( [ "$state" = none ] && echo none || echo DIR )"
        /usr/bin/python3 bench/rooms_bench.py --rooms "$1" --keys-per-second "$2" --seconds "$seconds" \
            --state "$state" --tapatan "$tapatan" --load "$load" --floor none | grep -E '^ *(key|server CPU)'
    done
    games=$(find "$folder/$1/games" -type f | wc -l)
    keys=$(find "$folder/$1/games" "$folder/$1/rooms" -type f -exec cat {} + | { grep '^key ' || true; })
    records=$(wc -l <<<"$keys")
    bytes=$(wc -c <<<"$keys")
    game_bytes=$(find "$folder/$1/games" -type f -exec cat {} + | wc -c)
    echo "disk: $((bytes / (records > 0 ? records : 1))) bytes a key; $((game_bytes / (games > 0 ? games : 1))) bytes a finished game ($games games kept)"
done
