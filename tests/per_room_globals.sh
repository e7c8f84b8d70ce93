#!/usr/bin/env bash
# Every room of a server runs the program on a thread of its own, or as a coroutine that
# takes the program's globals with it, so each object the program can write (the game's, the
# toolkit's, the platform's) must be thread-local (one plain global would be shared by all
# rooms) and named in the block a coroutine switches (SWITCHED, the source that lists them as
# X(name)). Lists every object in a writable section other than the thread-local ones
# (.tdata, .tbss), and every thread-local one the block leaves out, and fails if there is
# one. What the compiler makes for itself there (the exception personality's pointer, the
# sanitizers' bookkeeping) is no state of the program.
# Usage: per_room_globals.sh OBJDUMP SWITCHED LIBRARY...
set -euo pipefail
objdump=$1
switched=$2
shift 2
found=$(for library in "$@"; do
    "$objdump" -t -C "$library" | awk -v library="$(basename "$library")" '
        /^In archive / { next }
        /file format/ { member = $1; sub(/:$/, "", member); next }
        {
            split($0, halves, "\t")
            if (length(halves) < 2) next
            # "ADDRESS FLAGS SECTION": the section is the last word, the flags in between.
            count = split(halves[1], words, " ")
            section = words[count]
            flags = substr(halves[1], index(halves[1], " ") + 1, 7)
            if (section != "*COM*" && (flags !~ /O/ || section !~ /^\.(data|bss)($|\.)/)) next
            if (section ~ /^\.data\.rel\.ro($|\.)/) next  # read-only once relocated
            name = halves[2]
            sub(/^[0-9a-f]+ +/, "", name)
            sub(/^\.hidden /, "", name)
            if (name ~ /^DW\.ref\./ || name ~ /^_*(odr_)?(asan|ubsan|tsan|sancov)/) next
            print library "(" member ") " section ": " name
        }'
done)
if [[ -n $found ]]; then
    echo "writable objects that every room's thread would share (make them PC_STATE, or const):" >&2
    echo "$found" >&2
    exit 1
fi
named=$(grep -o 'X([^)]*)' "$switched" | sed 's/^X(//; s/)$//' | sort -u)
left_out=$(for library in "$@"; do
    "$objdump" -t -C "$library" | awk '$0 ~ /\.t(data|bss)/ { split($0, halves, "\t"); name = halves[2];
        sub(/^[0-9a-f]+ +/, "", name); sub(/^\.hidden /, "", name); if (name != "" && name !~ /^\./) print name }'
done | sort -u | comm -23 - <(echo "$named"))
if [[ -n $left_out ]]; then
    echo "thread-local objects of the program that a room run as a coroutine would leave behind" >&2
    echo "(name them in $(basename "$switched")):" >&2
    echo "$left_out" >&2
    exit 1
fi
echo "ok: every writable object of the program is thread-local, and switched with a room's coroutine"
