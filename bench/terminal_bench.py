#!/usr/bin/env python3
"""Measures the terminal host as a player meets it, in a pseudo-terminal of 80 x 25:

  idle CPU      share of one core used while the title screen waits for a key
  key latency   time from a key written to the terminal to the first byte of the new frame,
                beside an ncurses program that shows each key it reads (bench/ncurses_echo.cpp)
  writes        write calls for one frame: the title, and each key's frame
  bytes sent    everything written to the terminal for one whole game, credits included
  frame bytes   bytes of a placement's frame and a move's, beside the least any encoding
                could send for the cells that changed (see least_bytes)
  flood         resident memory before and after typing N MB of keys at the title

Usage: bench/terminal_bench.py [--idle-seconds N] [--flood-mb N]   (build first: cmake --build build)
"""
import argparse
import os
import pty
import select
import statistics
import struct
import fcntl
import termios
import time

BINARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "tapatan")


ECHO = os.path.join(os.path.dirname(BINARY), "bench", "ncurses_echo")


def start(command=(BINARY, "--mute")):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.environ["LANG"] = "C.UTF-8"
        os.execv(command[0], list(command))
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def read_for(fd, seconds, until=None):
    """Reads output for up to `seconds`, or until `until` appears; returns the bytes."""
    out = b""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
        if until is not None and until in out:
            break
    return out


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


# Keys of a short game in its placement, then one move (Tab Tab Down slides a face down).
PLACEMENTS = [b"1", b"4", b"2", b"7", b"5"]
SCRIPT_TOKENS = {b"x": "x", b"\t": "Tab", b"\x1b[B": "Down"}
MOVE_KEYS = [b"6", b"\t", b"\t", b"\x1b[B"]

# The xterm 256-colour table's colours for the PC's sixteen, as the terminal host uses them.
FIXED256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]


def pages_after(keys):
    """The text pages the script runner shows before the first key and after each one:
    lists of 2000 (character, attribute) pairs."""
    import subprocess
    script = " ".join("snap " + SCRIPT_TOKENS.get(k, k.decode()) for k in keys)
    out = subprocess.run([BINARY, "--script", "-"], input=script, capture_output=True, text=True).stdout
    lines = out.splitlines()
    pages = []
    for i, line in enumerate(lines):
        if line.startswith("snap "):
            hexes = lines[i + 26:i + 51]
            page = []
            for h in hexes:
                page += [(int(h[c:c + 2], 16), int(h[c + 2:c + 4], 16)) for c in range(0, 320, 4)]
            pages.append(page)
    return pages


def least_bytes(before, after, pen, cursor=None):
    """A lower bound for any encoding of the change from page `before` to `after` on
    xterm-256color: each run of changed cells costs one cursor move, the shorter of an
    address and (along the row, rightwards, from where the cursor stands) a move right, the
    relative move real output uses; each cell its glyph in UTF-8, and each change of look one
    SGR naming only what differs from the look before. `pen` is the (fg, bg, blink) the
    terminal holds and `cursor` the (row, column) where its cursor stands, if known; returns
    (bytes, pen, cursor)."""
    from_cp437 = bytes(range(256)).decode("cp437")
    total, last_changed = 0, -2
    for cell, (old, new) in enumerate(zip(before, after)):
        if old == new:
            continue
        row, column = divmod(cell, 80)
        if cell != last_changed + 1:
            move = len(f"\x1b[{row + 1};{column + 1}H")
            if cursor is not None and cursor[0] == row and cursor[1] < column:
                move = min(move, len(f"\x1b[{column - cursor[1]}C"))
            total += move
        last_changed = cell
        cursor = (row, column + 1) if column < 79 else None
        attribute = new[1]
        look = (FIXED256[attribute & 15], FIXED256[(attribute >> 4) & 7], bool(attribute & 0x80))
        parts = []
        if pen is None or look[2] != pen[2]:
            parts.append("5" if look[2] else "25")
        if pen is None or look[0] != pen[0]:
            parts.append(f"38;5;{look[0]}")
        if pen is None or look[1] != pen[1]:
            parts.append(f"48;5;{look[1]}")
        if parts:
            total += len("\x1b[" + ";".join(parts) + "m")
        pen = look
        character = new[0]
        total += len((" " if character == 0 else from_cp437[character]).encode())
    return total, pen, cursor


def writes(pid):
    """Write calls the process has made so far."""
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            name, value = line.split(":")
            if name == "syscw":
                return int(value)
    return 0


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def flood(megabytes):
    """Types `megabytes` of keys at a fresh game; returns resident memory before and after."""
    pid, fd = start()
    read_for(fd, 3.0, until=b"Start Game")
    before = resident_kb(pid)
    chunk = b"z" * 65536
    for _ in range(megabytes * 16):
        sent = 0
        while sent < len(chunk):
            _, writable, _ = select.select([fd], [fd], [], 1.0)
            if fd in writable:
                sent += os.write(fd, chunk[sent:])
            read_for(fd, 0.0)  # keep the terminal's output flowing
    after = resident_kb(pid)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    return before, after


def key_latency(fd, key):
    """Writes `key`; returns the time until output starts (None if none) and the output."""
    os.write(fd, key)
    sent = time.monotonic()
    ready, _, _ = select.select([fd], [], [], 2.0)
    latency = time.monotonic() - sent
    return (latency if ready else None), read_for(fd, 0.05)


def echo_latencies(keys):
    """Key to first byte of ncurses_echo's answer, in ms, for each of `keys`."""
    pid, fd = start([ECHO])
    read_for(fd, 0.5)
    latencies = []
    for key in keys:
        latency, _ = key_latency(fd, key)
        if latency is not None:
            latencies.append(latency * 1000)
    os.write(fd, b"\x04")
    read_for(fd, 0.5)
    os.waitpid(pid, 0)
    return latencies


def measure_frame_bytes():
    """Sent and least bytes of each placement's frame, and of the move's."""
    keys = [b"x"] + PLACEMENTS + MOVE_KEYS
    pages = pages_after(keys)
    pid, fd = start()
    read_for(fd, 3.0, until=b"Start Game")
    read_for(fd, 0.2)
    sent = []
    for key in keys:
        os.write(fd, key)
        sent.append(len(read_for(fd, 0.3)))
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    pen, cursor, least = None, None, []
    for before, after in zip(pages, pages[1:]):
        count, pen, cursor = least_bytes(before, after, pen, cursor)
        least.append(count)
    placements = [(sent[i], least[i]) for i in range(1, 1 + len(PLACEMENTS))]
    return placements, (sent[-1], least[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--idle-seconds", type=float, default=5.0)
    parser.add_argument("--flood-mb", type=int, default=20)
    args = parser.parse_args()

    pid, fd = start()
    total = read_for(fd, 3.0, until=b"Start Game")
    total += read_for(fd, 0.2)
    title_writes = writes(pid)  # start-up and the title's frame

    hz = os.sysconf("SC_CLK_TCK")
    before = cpu_ticks(pid)
    time.sleep(args.idle_seconds)
    idle_share = (cpu_ticks(pid) - before) / hz / args.idle_seconds * 100

    # Placement keys that each change the screen: 1 4 2 7 5 6 places six, no line; then Tab.
    latencies = []
    frame_writes = []
    keys = [b"x", b"1", b"4", b"2", b"7", b"5", b"6", b"\t", b"\t", b"\t", b"\t", b"\t", b"\t"]
    for key in keys:
        before = writes(pid)
        latency, output = key_latency(fd, key)
        if latency is not None:
            latencies.append(latency * 1000)
            frame_writes.append(writes(pid) - before)
        total += output
    # Frame bytes, on a fresh game (the terminal here does not answer the question about
    # synchronized output, so the frames come without its brackets).
    frame_bytes = measure_frame_bytes()

    # Quit through the credits: Esc, y, then wait for the last line before the final key.
    for key in [b"\x1b", b"y"]:
        os.write(fd, key)
        total += read_for(fd, 0.3)
    total += read_for(fd, 15.0, until=b"example.org")
    os.write(fd, b"k")
    total += read_for(fd, 2.0)
    os.waitpid(pid, 0)

    print(f"idle CPU while waiting for a key: {idle_share:.2f}% of one core over {args.idle_seconds:g} s")
    print(f"key to screen: median {statistics.median(latencies):.2f} ms, max {max(latencies):.2f} ms"
          f" over {len(latencies)} keys")
    if os.access(ECHO, os.X_OK):
        echoes = echo_latencies(keys)
        print(f"  an ncurses program showing each key: median {statistics.median(echoes):.2f} ms, "
              f"max {max(echoes):.2f} ms; the game's median {statistics.median(latencies) / statistics.median(echoes):.2f} times")
    print(f"writes: {title_writes} from start-up to the title shown; per key's frame median"
          f" {statistics.median(frame_writes):g}, max {max(frame_writes)}")
    print(f"bytes sent to the terminal for a whole game: {len(total)}")
    placements, move = frame_bytes
    print("bytes of a placement's frame (sent / least): " + ", ".join(f"{a}/{b}" for a, b in placements)
          + f"; the worst {max(a / b for a, b in placements):.2f} times the least")
    print(f"bytes of a move's frame (sent / least): {move[0]}/{move[1]}, {move[0] / move[1]:.2f} times the least")
    before, after = flood(args.flood_mb)
    print(f"resident memory: {before} kB at the title, {after} kB after {args.flood_mb} MB of keys typed")


if __name__ == "__main__":
    main()
