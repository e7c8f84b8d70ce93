#!/usr/bin/python3
"""Many rooms on one server, on 127.0.0.1: pairs of clients (the bench's own load client on
libwebsockets, bench/rooms_load.cpp, in several processes) each type whole games at a steady
pace, room after room. Reports the latency from a player's key to the other player's screen,
the server's memory per room and its CPU, and the load processes' CPU.

Usage: bench/rooms_bench.py [--rooms N] [--keys-per-second R] [--game whole|short] [--seconds S]
                            [--processes P] [--threads T] [--tapatan build/tapatan]
                            [--load build/bench/rooms_load]
Exits 1 when a key went unanswered or a room did not end (the tests use it that way too).
"""
import argparse
import ctypes
import os
import re
import resource
import signal
import subprocess
import sys
import time


def raise_open_file_limit():
    """As high as this system lets a process go: the hard limit, more where it may."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    try:
        resource.setrlimit(resource.RLIMIT_NOFILE, (65536, 65536))
    except (ValueError, OSError):
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    return resource.getrlimit(resource.RLIMIT_NOFILE)[0]


def die_with_parent():
    ctypes.CDLL("libc.so.6").prctl(1, signal.SIGTERM)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return int(fields[11]) / tick, int(fields[12]) / tick


def server_sample(pid):
    with open(f"/proc/{pid}/status") as f:
        status = f.read()
    rss_kb = int(re.search(r"VmRSS:\s+(\d+)", status).group(1))
    threads = int(re.search(r"Threads:\s+(\d+)", status).group(1))
    return rss_kb, threads, cpu_seconds(pid)


def gathered(loads, timeout):
    """What the load processes counted, once they end: the latencies in seconds, the rooms
    begun, the keys, the keys without an answer and the rooms that failed (a process that
    failed counts as one)."""
    latencies, rooms, keys, lost, failed = [], 0, 0, 0, 0
    for load in loads:
        out, _ = load.communicate(timeout=timeout)
        for line in out.splitlines():
            if line.startswith("latency "):
                latencies.append(int(line.split()[1]) / 1e6)
            elif line.startswith("counts "):
                counted = [int(x) for x in line.split()[1:]]
                rooms, keys, lost, failed = rooms + counted[0], keys + counted[1], lost + counted[2], failed + counted[3]
        if load.returncode != 0:
            failed += 1
    return latencies, rooms, keys, lost, failed


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p / 100))] if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rooms", type=int, default=1000)
    parser.add_argument("--keys-per-second", type=float, default=1.0, help="per client")
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--processes", type=int, default=4, help="load client processes")
    parser.add_argument("--tapatan", default="build/tapatan")
    parser.add_argument("--load", default="build/bench/rooms_load")
    parser.add_argument("--threads", type=int, help="the server's socket threads (default: its own choice)")
    parser.add_argument("--state", default="none", help="the server's --state: a folder for its journal, or none")
    parser.add_argument("--game", choices=["whole", "short"], default="whole",
                        help="what each pair types: a whole game (37 keys) or the shortest (8 keys)")
    args = parser.parse_args()

    limit = raise_open_file_limit()
    # The server holds both connections of every room, and a few descriptors of its own.
    if 2 * args.rooms + 64 > limit:
        print(f"note: {2 * args.rooms} connections need more descriptors than this system's limit of {limit} "
              "a process", file=sys.stderr)
    threads = ["--threads", str(args.threads)] if args.threads else []
    server = subprocess.Popen([args.tapatan, "--serve", "127.0.0.1:0", "--state", args.state, *threads],
                              stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, preexec_fn=die_with_parent)
    while True:
        line = server.stderr.readline()
        found = re.search(r"serving on [^ ]*:(\d+),", line)
        if found or not line:
            break
    if not found:
        print("the server did not start", file=sys.stderr)
        return 1
    port = found.group(1)
    time.sleep(0.3)
    rss_empty, _, _ = server_sample(server.pid)

    # Each client types a key every 1/R seconds; the two of a room take turns.
    interval_ms = max(1, round(1000 / (2 * args.keys_per_second)))
    ramp = max(2, round(args.rooms / 500))
    warm_up = 2
    start = time.monotonic() + 0.5
    per = [args.rooms // args.processes + (1 if i < args.rooms % args.processes else 0) for i in range(args.processes)]
    loads = [subprocess.Popen([args.load, "--port", port, "--pairs", str(n), "--interval-ms", str(interval_ms),
                               "--start-us", str(int(start * 1e6)), "--ramp-s", str(ramp),
                               "--seconds", str(args.seconds), "--warm-up-s", str(warm_up), "--process", str(k), "--game", args.game],
                              stdout=subprocess.PIPE, text=True, preexec_fn=die_with_parent)
             for k, n in enumerate(per) if n]

    # Samples while every room is open: memory at the busiest, CPU over the measured span.
    time.sleep(max(0.0, start + ramp + warm_up - time.monotonic()))
    _, _, (user_from, system_from) = server_sample(server.pid)
    loads_from = [sum(cpu_seconds(load.pid)) for load in loads]
    measured_from = time.monotonic()
    peak_rss, peak_threads = 0, 0
    while time.monotonic() < start + ramp + args.seconds - 1:
        rss, threads_now, _ = server_sample(server.pid)
        peak_rss, peak_threads = max(peak_rss, rss), max(peak_threads, threads_now)
        time.sleep(0.5)
    _, _, (user_to, system_to) = server_sample(server.pid)
    loads_to = [sum(cpu_seconds(load.pid)) for load in loads]
    span = time.monotonic() - measured_from
    user_share, system_share = (user_to - user_from) / span, (system_to - system_from) / span
    load_shares = [(to - since) / span for since, to in zip(loads_from, loads_to)]

    latencies, rooms, keys, lost, failed = gathered(loads, args.seconds + ramp + 60)
    server.terminate()
    server.wait(10)

    rooms_open = max(1, peak_threads - 1)
    print(f"rooms {args.rooms} (server threads at the peak {peak_threads}), {args.keys_per_second:g} keys/s per "
          f"client, {args.game} games, {args.seconds} s, measured after {ramp + warm_up} s")
    print(f"key -> other player's screen: p50 {percentile(latencies, 50) * 1000:.2f} ms, "
          f"p99 {percentile(latencies, 99) * 1000:.2f} ms, max {max(latencies) * 1000 if latencies else 0:.1f} ms "
          f"over {len(latencies)} keys ({lost} without an answer, {failed} rooms failed)")
    print(f"server memory: {peak_rss / 1024:.0f} MB at the peak, {rss_empty / 1024:.1f} MB empty: "
          f"{(peak_rss - rss_empty) / rooms_open:.0f} KB per room (two players each)")
    print(f"server CPU: {(user_share + system_share) * 100:.0f} % of one core ({user_share * 100:.0f} % user, "
          f"{system_share * 100:.0f} % system); {rooms} games begun, {keys} keys")
    print(f"load clients: {len(loads)} processes, " + ", ".join(f"{share * 100:.0f} %" for share in load_shares)
          + " of a core each")
    return 0 if failed == 0 and lost == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
