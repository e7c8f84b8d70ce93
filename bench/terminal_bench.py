#!/usr/bin/env python3
"""Measures the terminal host as a player meets it, in a pseudo-terminal of 80 x 25:

  idle CPU      share of one core used while the title screen waits for a key
  key latency   time from a key written to the terminal to the first byte of the new frame
  writes        write calls for one frame: the title, and each key's frame
  bytes sent    everything written to the terminal for one whole game, credits included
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


def start():
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.environ["LANG"] = "C.UTF-8"
        os.execv(BINARY, [BINARY, "--mute"])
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
    for key in [b"x", b"1", b"4", b"2", b"7", b"5", b"6", b"\t", b"\t", b"\t", b"\t", b"\t", b"\t"]:
        before = writes(pid)
        latency, output = key_latency(fd, key)
        if latency is not None:
            latencies.append(latency * 1000)
            frame_writes.append(writes(pid) - before)
        total += output
    # Quit through the credits: Esc, y, then wait for the last line before the final key.
    for key in [b"\x1b", b"y"]:
        os.write(fd, key)
        total += read_for(fd, 0.3)
    total += read_for(fd, 15.0, until=b"example.org")
    os.write(fd, b"k")
    total += read_for(fd, 2.0)
    os.waitpid(pid, 0)

    print(f"idle CPU while waiting for a key: {idle_share:.2f}% of one core over {args.idle_seconds:g} s")
    print(f"key to screen: median {statistics.median(latencies):.1f} ms, max {max(latencies):.1f} ms"
          f" over {len(latencies)} keys")
    print(f"writes: {title_writes} from start-up to the title shown; per key's frame median"
          f" {statistics.median(frame_writes):g}, max {max(frame_writes)}")
    print(f"bytes sent to the terminal for a whole game: {len(total)}")
    before, after = flood(args.flood_mb)
    print(f"resident memory: {before} kB at the title, {after} kB after {args.flood_mb} MB of keys typed")


if __name__ == "__main__":
    main()
