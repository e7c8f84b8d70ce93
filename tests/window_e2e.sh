#!/usr/bin/env bash
# The window in a real X server: a few moves typed with xdotool, the window's picture read
# back with xwd while the game waits and compared with the renderer's picture of the same
# page (from the script runner), then Alt+Enter filling the screen and Ctrl+C ending it all.
# Usage: window_e2e.sh TAPATAN MINI_WM
set -euo pipefail
tapatan=$1
mini_wm=$2
. "$(dirname "$0")/need_tools.sh"
need_tools Xvfb xdotool xwd convert compare
. "$(dirname "$0")/x_session.sh"
fail() {
    echo "FAIL: $*" >&2
    cat "$work"/*.out >&2 2>/dev/null || true
    exit 1
}

start_x_session 1920x1080 "$mini_wm" || fail "no X server"

# The picture the window must show once the keys are in: the renderer's, at the scale a
# 1920 x 1080 screen gets (2).
keys=(space 5 1 9 3)
printf '%s\n' Space 5 1 9 3 >"$work/keys"
"$tapatan" --script "$work/keys" --png "$work/expected" --scale 2 --out /dev/null && status=0 || status=$?
[[ $status == 3 ]] || fail "the script runner ended with $status, not waiting for a key"
expected=$(ls "$work"/expected/*.png | tail -1)

"$tapatan" --window --mute </dev/null >"$work/tapatan.out" 2>&1 &
game=$!
pids+=($game)
window=$(xdotool search --sync --name '^tapatan(: |$)' | head -1)
xdotool windowfocus --sync "$window"
geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
[[ $geometry == 1440x800 ]] || fail "the window is $geometry, not 1440x800 (scale 2)"
for key in "${keys[@]}"; do
    xdotool key "$key"
    sleep 0.2
done

# What blinks alternates, so some screenshot within two blink periods matches the
# renderer's phase.
matched=no
for _ in $(seq 40); do
    xwd -silent -id "$window" | convert xwd:- "$work/shown.png"
    difference=$(compare -metric AE "$work/shown.png" "$expected" null: 2>&1 || true)
    if [[ $difference == 0 ]]; then matched=yes; break; fi
    sleep 0.05
done
[[ $matched == yes ]] || { cp "$work/shown.png" /tmp/window_e2e_shown.png; fail "the window differs from the renderer in $difference pixels (kept in /tmp/window_e2e_shown.png)"; }

# Alt+Enter: the window fills the screen; the picture sits in the middle with bars above
# and below (1920 x 1066 at 2.67 times).
xdotool key alt+Return
for _ in $(seq 100); do
    geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
    [[ $geometry == 1920x1080 ]] && break
    sleep 0.05
done
[[ $geometry == 1920x1080 ]] || fail "after Alt+Enter the window is $geometry, not the whole screen"
sleep 0.3
xwd -silent -root | convert xwd:- "$work/full.png"
pixel() { convert "$work/full.png" -format "%[pixel:p{$1,$2}]" info:; }
bar=$(pixel 960 2)
middle=$(pixel 960 540)
[[ $bar == "srgb(0,0,0)" || $bar == black ]] || fail "the bar above the picture is $bar"
[[ $middle != "srgb(0,0,0)" && $middle != black ]] || fail "the middle of the screen is black"

# Ctrl+C ends the program at once with status 130, and the window goes with it.
xdotool key ctrl+c
status=0
wait "$game" || status=$?
[[ $status == 130 ]] || fail "Ctrl+C ended the game with $status"
if xdotool search --name '^tapatan(: |$)' >/dev/null 2>&1; then fail "the window stayed open"; fi

# Plain tapatan with no terminal to show the game in opens the window, since a display is there.
"$tapatan" --mute </dev/null >"$work/plain.out" 2>&1 &
game=$!
pids+=($game)
window=$(timeout 10 xdotool search --sync --name '^tapatan(: |$)' | head -1) || fail "plain tapatan opened no window"
xdotool windowfocus --sync "$window"
xdotool key ctrl+c
status=0
wait "$game" || status=$?
[[ $status == 130 ]] || fail "the fallback window ended with $status"
echo "ok"
