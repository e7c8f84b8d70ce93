#!/usr/bin/env bash
# The window in a real X server: a few moves typed with xdotool, the window's picture read
# back with xwd while the game waits and compared with the renderer's picture of the same
# page (from the script runner), then Alt+Enter filling the screen with the picture at a
# whole scale, and Ctrl+C ending it all; a room's window with its strip; full screen again on
# bare X (no window manager), and the smooth fit.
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

# Whether the screen, somewhere within two blink periods, shows the expected picture in the
# rectangle WxH+X+Y (kept in /tmp/window_e2e_shown.png when it never does).
screen_shows() {
    local crop=$1 difference=
    for _ in $(seq 40); do
        xwd -silent -root | convert xwd:- -crop "$crop" +repage "$work/crop.png"
        difference=$(compare -metric AE "$work/crop.png" "$expected" null: 2>&1 || true)
        [[ $difference == 0 ]] && return 0
        sleep 0.05
    done
    cp "$work/crop.png" /tmp/window_e2e_shown.png
    echo "$difference pixels differ" >&2
    return 1
}
window_is() {  # waits until the window's geometry is $2
    for _ in $(seq 100); do
        geometry=$(xdotool getwindowgeometry "$1" | awk '/Geometry/ {print $2}')
        [[ $geometry == "$2" ]] && return 0
        sleep 0.05
    done
    return 1
}
pixel() { convert "$work/full.png" -format "%[pixel:p{$1,$2}]" info:; }
black() { [[ $1 == "srgb(0,0,0)" || $1 == black ]]; }

# Alt+Enter: the window fills the screen; the picture sits in the middle at the largest
# whole scale (2: 1440 x 800), black around it, every pixel as the renderer drew it.
xdotool key alt+Return
window_is "$window" 1920x1080 || fail "after Alt+Enter the window is $geometry, not the whole screen"
sleep 0.3
screen_shows 1440x800+240+140 || fail "full screen, the picture is not the renderer's at scale 2 in the middle"
xwd -silent -root | convert xwd:- "$work/full.png"
black "$(pixel 960 139)" || fail "the bar above the picture is $(pixel 960 139)"
black "$(pixel 239 540)" || fail "the bar left of the picture is $(pixel 239 540)"

# Ctrl+C ends the program at once with status 130, and the window goes with it.
xdotool key ctrl+c
status=0
wait "$game" || status=$?
[[ $status == 130 ]] || fail "Ctrl+C ended the game with $status"
if xdotool search --name '^tapatan(: |$)' >/dev/null 2>&1; then fail "the window stayed open"; fi

# In a room the strip always has words (the room's notice): the window opens one strip row
# taller, so the picture keeps its whole scale (2: 1440 x 800, the strip 32 rows below it).
"$tapatan" --host 127.0.0.1:0 --window --mute </dev/null >"$work/room.out" 2>&1 &
game=$!
pids+=($game)
window=$(timeout 10 xdotool search --sync --name '^tapatan(: |$)' | head -1) || fail "--window --host opened no window"
geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
[[ $geometry == 1440x832 ]] || fail "in a room the window is $geometry, not 1440x832 (scale 2 and the strip)"
xdotool key --window "$window" ctrl+c 2>/dev/null || true  # the window may be gone before the key is let go
wait "$game" || true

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
# Bare X: nobody answers the request for full screen, so the window covers the screen
# itself, shows the picture at scale 2 in its middle, and goes back to its place.
start_x_session 1920x1080 "" || fail "no bare X server"
"$tapatan" --window --mute </dev/null >"$work/bare.out" 2>&1 &
game=$!
pids+=($game)
window=$(xdotool search --sync --name '^tapatan(: |$)' | head -1)
for key in "${keys[@]}"; do
    xdotool key --window "$window" "$key"
    sleep 0.2
done
xdotool key --window "$window" alt+Return
window_is "$window" 1920x1080 || fail "on bare X, after Alt+Enter the window is $geometry"
sleep 0.3
screen_shows 1440x800+240+140 || fail "on bare X, full screen, the picture is not the renderer's at scale 2"
xdotool key --window "$window" alt+Return
window_is "$window" 1440x800 || fail "on bare X, back from full screen the window is $geometry"
position=$(xdotool getwindowgeometry "$window" | awk '/Position/ {print $2}')
[[ $position == 240,140 ]] || fail "on bare X, back from full screen the window is at $position"
screen_shows 1440x800+240+140 || fail "on bare X, back from full screen the picture is not the renderer's"
xdotool key --window "$window" ctrl+c 2>/dev/null || true  # the window may be gone before the key is let go
wait "$game" || true

# --smooth: full screen, the picture fills the width (1920 x 1066), black only above and
# below its 7-pixel bars.
"$tapatan" --window --smooth --mute </dev/null >"$work/smooth.out" 2>&1 &
game=$!
pids+=($game)
window=$(xdotool search --sync --name '^tapatan(: |$)' | head -1)
xdotool key --window "$window" alt+Return
window_is "$window" 1920x1080 || fail "smooth, after Alt+Enter the window is $geometry"
sleep 0.3
xwd -silent -root | convert xwd:- "$work/full.png"
black "$(pixel 960 3)" || fail "smooth, the bar above the picture is $(pixel 960 3)"
black "$(pixel 5 540)" && fail "smooth, the picture does not reach the left edge"
black "$(pixel 960 12)" && fail "smooth, the picture does not reach near the top"
xdotool key --window "$window" ctrl+c 2>/dev/null || true  # the window may be gone before the key is let go
wait "$game" || true
echo "ok"
