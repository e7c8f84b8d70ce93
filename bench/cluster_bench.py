#!/usr/bin/python3
"""Rooms through scripts/cluster (its own redis-server, HAProxy and N nodes sharing the store)
beside one node alone in the same run: the latency from a player's key to the other player's
screen and the CPU a key takes, the whole cluster's (nodes, HAProxy and Redis) against the
one node's. The load is the rooms bench's own client (bench/rooms_load), which opens each
room on /ws and joins it on /ws/CODE.

Usage: bench/cluster_bench.py [--nodes 3] [--rooms N] [--keys-per-second R] [--seconds S]
                              [--processes P] [--tapatan build/tapatan] [--load build/bench/rooms_load]
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rooms_bench import cpu_seconds, die_with_parent, gathered, percentile, raise_open_file_limit  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def descendants(pid):
    """Every process under `pid`, by /proc's parent links."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def run_load(args, port, pids):
    """The rooms at the pace asked, against `port`; latencies and the CPU of `pids()` a key."""
    interval_ms = max(1, round(1000 / (2 * args.keys_per_second)))
    ramp, warm_up = max(2, round(args.rooms / 500)), 2
    start = time.monotonic() + 0.5
    per = [args.rooms // args.processes + (1 if i < args.rooms % args.processes else 0) for i in range(args.processes)]
    loads = [subprocess.Popen([args.load, "--port", str(port), "--pairs", str(n), "--interval-ms", str(interval_ms),
                               "--start-us", str(int(start * 1e6)), "--ramp-s", str(ramp), "--seconds", str(args.seconds),
                               "--warm-up-s", str(warm_up), "--process", str(k), "--game", "whole"],
                              stdout=subprocess.PIPE, text=True, preexec_fn=die_with_parent)
             for k, n in enumerate(per) if n]
    time.sleep(max(0.0, start + ramp + warm_up - time.monotonic()))
    watched = pids()
    cpu_from = sum(sum(cpu_seconds(pid)) for pid in watched)
    time.sleep(max(0.0, start + ramp + args.seconds - 1 - time.monotonic()))
    cpu_to = sum(sum(cpu_seconds(pid)) for pid in watched if os.path.exists(f"/proc/{pid}"))
    latencies, _, _, lost, failed, _ = gathered(loads, args.seconds + ramp + 60)
    return latencies, (cpu_to - cpu_from), len(latencies), lost, failed


def report(name, latencies, cpu, measured_keys, lost, failed):
    p50, p99 = percentile(latencies, 50) * 1000, percentile(latencies, 99) * 1000
    per_key = cpu / max(1, measured_keys) * 1e6
    print(f"{name}: p50 {p50:.2f} ms, p99 {p99:.2f} ms over {measured_keys} keys ({lost} without an answer, "
          f"{failed} rooms failed); CPU {cpu:.1f} s, {per_key:.0f} us a key")
    return p99, per_key


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nodes", type=int, default=3)
    parser.add_argument("--rooms", type=int, default=1000)
    parser.add_argument("--keys-per-second", type=float, default=10.0, help="per client")
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--processes", type=int, default=4)
    parser.add_argument("--tapatan", default="build/tapatan")
    parser.add_argument("--load", default="build/bench/rooms_load")
    args = parser.parse_args()
    raise_open_file_limit()
    tapatan = os.path.abspath(args.tapatan)

    alone = subprocess.Popen([tapatan, "--serve", "127.0.0.1:0", "--state", "none"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, preexec_fn=die_with_parent)
    port = int(alone.stderr.readline().split("127.0.0.1:")[1].split(",")[0])
    one = report("one node", *run_load(args, port, lambda: [alone.pid]))
    alone.terminate()
    alone.wait(10)

    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        front = probe.getsockname()[1]
    cluster = subprocess.Popen([os.path.join(HERE, "..", "scripts", "cluster"), "--nodes", str(args.nodes), "--port",
                                str(front), "--tapatan", tapatan], stdout=subprocess.PIPE, text=True,
                               preexec_fn=die_with_parent)
    while not cluster.stdout.readline().startswith("control "):
        pass
    many = report(f"{args.nodes} nodes through HAProxy", *run_load(args, front, lambda: descendants(cluster.pid)))
    cluster.terminate()
    cluster.wait(20)
    print(f"aims: p99 <= 2 x one node's ({many[0] / max(one[0], 1e-9):.2f} x), "
          f"CPU a key <= 1.5 x one node's ({many[1] / max(one[1], 1e-9):.2f} x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
