# An X server of its own for the window's tests, bench and pictures: Xvfb on whatever display
# number is free, with the test window manager (tests/mini_wm.cpp) so full screen works.
# Sourced. Gives the caller `work`, a temporary folder, and `pids`, processes to end; on exit
# the processes are ended and the folder goes.
# Usage: start_x_session WIDTHxHEIGHT MINI_WM   (sets DISPLAY; MINI_WM empty: bare X, no manager)
work=$(mktemp -d)
pids=()
end_x_session() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap end_x_session EXIT

start_x_session() {
    local size=$1 mini_wm=$2
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 400); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -1 "$work/display")"
    [ -n "$mini_wm" ] || return 0
    "$mini_wm" >"$work/wm.out" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 400); do grep -q ready "$work/wm.out" 2>/dev/null && return 0; sleep 0.05; done
    echo "the window manager did not start" >&2
    return 1
}
