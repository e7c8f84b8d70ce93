#!/usr/bin/python3
"""Many rooms on one server, on 127.0.0.1, beside the same load on the floor.

Pairs of clients (the bench's own load client on libwebsockets, bench/rooms_load.cpp, in several
processes) each type whole games at a steady pace, room after room. Reports the latency from a
player's key to the other player's screen (p50, p99, p99.9), the server's memory a room (its RSS
and what the kernel holds for it, KernelStack and Slab), its CPU a key, and the load processes'
CPU. Then the same load on the floor, bench/rooms_floor.cpp: one libwebsockets context on one
libev loop that answers each key with exactly the messages the server sent for it in a room
recorded first, no game. Every figure then as a ratio to the floor's.

Usage: bench/rooms_bench.py [--rooms N] [--keys-per-second R] [--game whole|short] [--seconds S]
                            [--processes P] [--threads T] [--tapatan build/tapatan]
                            [--load build/bench/rooms_load] [--floor build/bench/rooms_floor|none]
Exits 1 when a key went unanswered or a room did not end, on either (the tests use it that way
too). The kernel's figures are the whole machine's: other work on it shows in them.
"""
import argparse
import ctypes
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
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
    begun, the keys, the keys without an answer, the rooms that failed (a process that
    failed counts as one) and the keys sent after the warm-up."""
    latencies, rooms, keys, lost, failed, window_keys = [], 0, 0, 0, 0, 0
    for load in loads:
        out, _ = load.communicate(timeout=timeout)
        for line in out.splitlines():
            if line.startswith("latency "):
                latencies.append(int(line.split()[1]) / 1e6)
            elif line.startswith("counts "):
                counted = [int(x) for x in line.split()[1:]]
                rooms, keys, lost, failed = rooms + counted[0], keys + counted[1], lost + counted[2], failed + counted[3]
                window_keys += counted[4]
        if load.returncode != 0:
            failed += 1
    return latencies, rooms, keys, lost, failed, window_keys


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p / 100))] if values else float("nan")


def kernel_kb():
    """What the kernel holds for threads and sockets, which no process's RSS shows: each
    thread's kernel stack and task, each socket's buffers' bookkeeping (machine-wide)."""
    with open("/proc/meminfo") as f:
        info = dict(line.split(":", 1) for line in f)
    return sum(int(info[name].split()[0]) for name in ("KernelStack", "Slab"))


def start_server(command):
    """Starts a server that says `serving on ADDR:PORT,` on standard error; its process and port."""
    server = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                              preexec_fn=die_with_parent)
    while True:
        line = server.stderr.readline()
        found = re.search(r"serving on [^ ]*:(\d+),", line)
        if found or not line:
            break
    if not found:
        server.kill()
        sys.exit(f"{command[0]} did not start")
    return server, found.group(1)


def stop_server(server):
    server.terminate()
    server.wait(10)


def record_room(args, threads):
    """One room of the game on the server, as its seats saw it, for the floor to answer with."""
    server, port = start_server([args.tapatan, "--serve", "127.0.0.1:0", "--state", args.state, *threads])
    path = os.path.join(tempfile.mkdtemp(prefix="rooms-floor-"), "room.txt")
    subprocess.run([args.load, "--port", port, "--pairs", "1", "--interval-ms", "20",
                    "--start-us", str(int(time.monotonic() * 1e6)), "--ramp-s", "0", "--seconds", "1",
                    "--warm-up-s", "0", "--game", args.game, "--record", path],
                   stdout=subprocess.DEVNULL, check=True, timeout=60)
    stop_server(server)
    return path


def measure(args, command):
    """The load on one server: its figures, and whether every key was answered and every room ended."""
    server, port = start_server(command)
    time.sleep(0.3)
    rss_empty, _, _ = server_sample(server.pid)
    kernel_empty = kernel_kb()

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
    peak_rss, peak_threads, peak_kernel = 0, 0, 0
    while time.monotonic() < start + ramp + args.seconds - 1:
        rss, threads_now, _ = server_sample(server.pid)
        peak_rss, peak_threads, peak_kernel = max(peak_rss, rss), max(peak_threads, threads_now), max(peak_kernel, kernel_kb())
        time.sleep(0.5)
    _, _, (user_to, system_to) = server_sample(server.pid)
    loads_to = [sum(cpu_seconds(load.pid)) for load in loads]
    span = time.monotonic() - measured_from

    latencies, rooms, keys, lost, failed, window_keys = gathered(loads, args.seconds + ramp + 60)
    stop_server(server)
    cpu = (user_to - user_from) + (system_to - system_from)
    return {
        "latencies": latencies, "rooms": rooms, "keys": keys, "lost": lost, "failed": failed,
        "threads": peak_threads, "rss_peak_kb": peak_rss, "rss_empty_kb": rss_empty,
        "user": (user_to - user_from) / span, "system": (system_to - system_from) / span,
        "cpu_per_key_us": cpu / max(1, window_keys) * 1e6,
        "rss_per_room_kb": (peak_rss - rss_empty) / args.rooms,
        "room_kb": (peak_rss - rss_empty + peak_kernel - kernel_empty) / args.rooms,
        "loads": [(to - since) / span for since, to in zip(loads_from, loads_to)],
        "p50": percentile(latencies, 50), "p99": percentile(latencies, 99), "p99.9": percentile(latencies, 99.9),
    }


def report(name, args, figures, ramp_and_warm_up):
    latencies = figures["latencies"]
    print(f"{name}: rooms {args.rooms} (server threads at the peak {figures['threads']}), {args.keys_per_second:g} keys/s "
          f"per client, {args.game} games, {args.seconds} s, measured after {ramp_and_warm_up} s")
    print(f"  key -> other player's screen: p50 {figures['p50'] * 1000:.3f} ms, p99 {figures['p99'] * 1000:.3f} ms, "
          f"p99.9 {figures['p99.9'] * 1000:.3f} ms, max {max(latencies) * 1000 if latencies else 0:.1f} ms "
          f"over {len(latencies)} keys ({figures['lost']} without an answer, {figures['failed']} rooms failed)")
    print(f"  server memory: {figures['rss_peak_kb'] / 1024:.0f} MB at the peak, {figures['rss_empty_kb'] / 1024:.1f} MB "
          f"empty: {figures['rss_per_room_kb']:.1f} KB RSS a room, {figures['room_kb']:.1f} KB with the kernel's "
          "(KernelStack and Slab, machine-wide)")
    print(f"  server CPU: {(figures['user'] + figures['system']) * 100:.0f} % of one core ({figures['user'] * 100:.0f} % "
          f"user, {figures['system'] * 100:.0f} % system), {figures['cpu_per_key_us']:.1f} us a key; "
          f"{figures['rooms']} games begun, {figures['keys']} keys")
    print(f"  load clients: {len(figures['loads'])} processes, "
          + ", ".join(f"{share * 100:.0f} %" for share in figures["loads"]) + " of a core each")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rooms", type=int, default=1000)
    parser.add_argument("--keys-per-second", type=float, default=1.0, help="per client")
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--processes", type=int, default=4, help="load client processes")
    parser.add_argument("--tapatan", default="build/tapatan")
    parser.add_argument("--load", default="build/bench/rooms_load")
    parser.add_argument("--floor", help="the floor server (default: rooms_floor beside --load); 'none' skips it")
    parser.add_argument("--threads", type=int, help="the server's socket threads (default: its own choice)")
    parser.add_argument("--rooms-as", choices=["threads", "coroutines"], help="how the server runs its rooms (default: its own choice)")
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
    if args.rooms_as:
        threads += ["--rooms-as", args.rooms_as]
    floor = args.floor or os.path.join(os.path.dirname(args.load), "rooms_floor")
    ramp_and_warm_up = max(2, round(args.rooms / 500)) + 2

    server = measure(args, [args.tapatan, "--serve", "127.0.0.1:0", "--state", args.state, *threads])
    report("tapatan", args, server, ramp_and_warm_up)
    ok = server["failed"] == 0 and server["lost"] == 0
    if floor != "none":
        recording = record_room(args, threads)
        base = measure(args, [floor, "--recording", recording])
        report("floor (one context, one loop, the recorded messages, no game)", args, base, ramp_and_warm_up)
        ok = ok and base["failed"] == 0 and base["lost"] == 0
        print("tapatan / floor: " + ", ".join(
            f"{label} {server[key] / base[key]:.2f} x" if base[key] else f"{label} -"
            for label, key in [("CPU a key", "cpu_per_key_us"), ("p50", "p50"), ("p99", "p99"),
                               ("p99.9", "p99.9"), ("memory a room", "room_kb")]))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
