#!/usr/bin/python3
"""Many rooms on one server, on 127.0.0.1: pairs of clients (Python's websockets, in
several processes) each type whole games at a steady pace, room after room. Reports the
latency from a player's key to the other player's screen, the server's memory per room and
its CPU.

Usage: bench/rooms_bench.py [--rooms N] [--keys-per-second R] [--seconds S]
                            [--processes P] [--threads T] [--tapatan build/tapatan]
"""
import argparse
import asyncio
import ctypes
import multiprocessing
import os
import re
import resource
import signal
import subprocess
import sys
import time

import websockets

# One game: player 1 wins in the placement; a key closes the win box, one ends the credits.
# (who, key, measured): the measured keys change the other player's screen at once.
GAME = [(1, "1c 0d", True), (1, "02 31", True), (2, "05 34", True), (1, "03 32", True), (2, "06 35", True),
        (1, "04 33", True), (2, "39 20", False), (1, "39 20", False)]


class Seat:
    def __init__(self, ws):
        self.ws = ws
        self.frames = 0
        self.last_frame_at = 0.0
        self.ended = asyncio.Event()
        self.changed = asyncio.Event()

    async def read(self):
        try:
            async for message in self.ws:
                lines = message.split("\n")
                if any(line.startswith("frame ") for line in lines):
                    self.frames += 1
                    self.last_frame_at = time.monotonic()
                    self.changed.set()
                if any(line.startswith("end ") for line in lines):
                    self.ended.set()
        except websockets.ConnectionClosed:
            pass
        self.ended.set()
        self.changed.set()


async def first_frame_after(seat, count, timeout):
    until = time.monotonic() + timeout
    while seat.frames <= count:
        seat.changed.clear()
        left = until - time.monotonic()
        if left <= 0:
            return None
        try:
            await asyncio.wait_for(seat.changed.wait(), left)
        except asyncio.TimeoutError:
            return None
    return seat.last_frame_at


async def pair(url, interval, stop_at, measure_from, latencies, counters):
    """Two players, one room after another, until stop_at."""
    while time.monotonic() < stop_at:
        a = await websockets.connect(url, max_size=None)
        await a.send("hello 1 new")
        welcome = await a.recv()
        code = welcome.split()[2]
        b = await websockets.connect(url, max_size=None)
        await b.send(f"hello 1 join {code}")
        seats = {1: Seat(a), 2: Seat(b)}
        readers = [asyncio.create_task(s.read()) for s in seats.values()]
        await asyncio.sleep(interval)
        counters["rooms"] += 1
        next_at = time.monotonic()
        for who, key, measured in GAME:
            next_at += interval
            await asyncio.sleep(max(0.0, next_at - time.monotonic()))
            other = seats[3 - who]
            before = other.frames
            sent = time.monotonic()
            await seats[who].ws.send("key " + key)
            counters["keys"] += 1
            if measured:
                arrived = await first_frame_after(other, before, 5)
                if arrived is None:
                    counters["lost"] += 1
                elif sent >= measure_from:
                    latencies.append(arrived - sent)
        await asyncio.wait_for(seats[1].ended.wait(), 20)
        for s in seats.values():
            await s.ws.close()
        for r in readers:
            r.cancel()


def raise_open_file_limit():
    """As high as this system lets a process go: the hard limit, more where it may."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    try:
        resource.setrlimit(resource.RLIMIT_NOFILE, (65536, 65536))
    except (ValueError, OSError):
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    return resource.getrlimit(resource.RLIMIT_NOFILE)[0]


def worker(url, pairs, interval, ramp, seconds, measure_from_offset, start, out):
    raise_open_file_limit()

    async def main():
        latencies = []
        counters = {"rooms": 0, "keys": 0, "lost": 0}
        stop_at = start + ramp + seconds
        tasks = []
        for i in range(pairs):
            # Spread the openings over the ramp, so the server is not asked for all at once.
            await asyncio.sleep(max(0.0, start + ramp * i / pairs - time.monotonic()))
            tasks.append(asyncio.create_task(pair(url, interval, stop_at, start + ramp + measure_from_offset,
                                                  latencies, counters)))
        results = await asyncio.gather(*tasks, return_exceptions=True)
        counters["errors"] = sum(1 for r in results if isinstance(r, Exception))
        out.put((latencies, counters))

    asyncio.run(main())


def server_sample(pid):
    with open(f"/proc/{pid}/status") as f:
        status = f.read()
    rss_kb = int(re.search(r"VmRSS:\s+(\d+)", status).group(1))
    threads = int(re.search(r"Threads:\s+(\d+)", status).group(1))
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return rss_kb, threads, (int(fields[11]) / tick, int(fields[12]) / tick)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p / 100))] if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rooms", type=int, default=1000)
    parser.add_argument("--keys-per-second", type=float, default=1.0, help="per client")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--processes", type=int, default=8)
    parser.add_argument("--tapatan", default="build/tapatan")
    parser.add_argument("--threads", type=int, help="the server's socket threads (default: its own choice)")
    args = parser.parse_args()

    limit = raise_open_file_limit()
    if 2 * args.rooms + 16 > limit:
        print(f"note: {2 * args.rooms} connections need more descriptors than this system's limit of {limit}",
              file=sys.stderr)
    server = subprocess.Popen([args.tapatan, "--serve", "127.0.0.1:0", *(["--threads", str(args.threads)] if args.threads else [])], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True,
                              preexec_fn=lambda: ctypes.CDLL("libc.so.6").prctl(1, signal.SIGTERM))
    while True:
        line = server.stderr.readline()
        found = re.search(r"serving on [^ ]*:(\d+),", line)
        if found or not line:
            break
    port = int(found.group(1))
    url = f"ws://127.0.0.1:{port}/ws"
    time.sleep(0.3)
    rss_empty, _, _ = server_sample(server.pid)

    # Each client types a key every 1/R seconds; the two of a room take turns.
    interval = 1.0 / (2 * args.keys_per_second)
    ramp = max(2.0, args.rooms / 500)
    start = time.monotonic() + 0.5
    out = multiprocessing.Queue()
    per = [args.rooms // args.processes + (1 if i < args.rooms % args.processes else 0) for i in range(args.processes)]
    workers = [multiprocessing.Process(target=worker, args=(url, n, interval, ramp, args.seconds, 2.0, start, out))
               for n in per if n]
    for w in workers:
        w.start()

    # Samples while every room is open: memory at the busiest, CPU over the measured span.
    time.sleep(max(0.0, start + ramp + 2.0 - time.monotonic()))
    _, _, (user_from, system_from) = server_sample(server.pid)
    measured_from = time.monotonic()
    peak_rss, peak_threads = 0, 0
    while time.monotonic() < start + ramp + args.seconds - 1:
        rss, threads, cpu = server_sample(server.pid)
        peak_rss, peak_threads = max(peak_rss, rss), max(peak_threads, threads)
        time.sleep(0.5)
    _, _, (user_to, system_to) = server_sample(server.pid)
    span = time.monotonic() - measured_from
    user_share, system_share = (user_to - user_from) / span, (system_to - system_from) / span

    latencies, totals = [], {"rooms": 0, "keys": 0, "lost": 0, "errors": 0}
    for _ in workers:
        got, counters = out.get()
        latencies += got
        for k in totals:
            totals[k] += counters.get(k, 0)
    for w in workers:
        w.join()
    server.terminate()
    server.wait(10)

    rooms_open = max(1, peak_threads - 1)
    print(f"rooms {args.rooms} (threads at the peak {peak_threads}), {args.keys_per_second:g} keys/s per client, "
          f"{args.seconds:g} s measured")
    print(f"key -> other player's screen: p50 {percentile(latencies, 50) * 1000:.2f} ms, "
          f"p99 {percentile(latencies, 99) * 1000:.2f} ms, max {max(latencies) * 1000 if latencies else 0:.1f} ms "
          f"over {len(latencies)} keys ({totals['lost']} without an answer, {totals['errors']} pairs failed)")
    print(f"server memory: {peak_rss / 1024:.0f} MB at the peak, {rss_empty / 1024:.1f} MB empty: "
          f"{(peak_rss - rss_empty) / rooms_open:.0f} KB per room (two players each)")
    print(f"server CPU: {(user_share + system_share) * 100:.0f} % of one core ({user_share * 100:.0f} % user, "
          f"{system_share * 100:.0f} % system); {totals['rooms']} games begun, {totals['keys']} keys")
    return 0 if totals["errors"] == 0 and totals["lost"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
