#!/usr/bin/python3
"""Rooms through scripts/cluster (its own redis-server, HAProxy and N nodes sharing the store)
beside one node alone in the same run: the latency from a player's key to the other player's
screen and the CPU a key takes, the whole cluster's (nodes, HAProxy and Redis) against the
one node's. Then the same load on the cluster again, with node 1 killed (SIGKILL) part way:
the seconds from the kill until each of its rooms is open again on another node (a seat
back) and until both seats are, and the keys lost (some client had seen them answered and
the room no longer showed them). The load is the rooms bench's own client (bench/rooms_load),
which opens each room on /ws, joins it on /ws/CODE and rejoins a dropped seat as our clients do.

Usage: bench/cluster_bench.py [--nodes 3] [--rooms N] [--keys-per-second R] [--seconds S]
                              [--processes P] [--kill-after S|none] [--node-threads T] [--rooms-as HOW]
                              [--tapatan build/tapatan]
                              [--load build/bench/rooms_load] [--kill-only]
Exits 1 when a key went unanswered, a room failed, a key was lost or a screen was not the
game's, in any run; 77 (skipped) without redis-server or haproxy.
"""
import argparse
import os
import shutil
import signal
import socket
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


def run_load(args, port, pids, kill=None):
    """The rooms at the pace asked, against `port`; latencies and the CPU of `pids()` a key.
    With `kill`, a function that kills a node and says when (time.monotonic()), called
    `args.kill_after` seconds into the measured span: what came of the dropped seats too."""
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
    cpu_from = {pid: sum(cpu_seconds(pid)) for pid in watched}
    killed_at = None
    if kill:
        time.sleep(max(0.0, start + ramp + warm_up + args.kill_after - time.monotonic()))
        killed_at = kill()
    time.sleep(max(0.0, start + ramp + args.seconds - 1 - time.monotonic()))
    # Each program's share (the nodes together, HAProxy, Redis), for where a key's CPU goes.
    cpu = {}
    for pid in watched:
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            cpu[name] = cpu.get(name, 0.0) + sum(cpu_seconds(pid)) - cpu_from[pid]
        except OSError:
            pass  # the killed node: its share up to the kill is lost with it
    rejoins = {}
    latencies, _, _, lost, failed, _ = gathered(loads, args.seconds + ramp + 60, rejoins)
    return latencies, cpu, len(latencies), lost, failed, rejoins, killed_at


def report(name, latencies, cpu, measured_keys, lost, failed, rejoins, killed_at):
    p50, p99 = percentile(latencies, 50) * 1000, percentile(latencies, 99) * 1000
    per_key = sum(cpu.values()) / max(1, measured_keys) * 1e6
    shares = ", ".join(f"{program} {seconds / max(1, measured_keys) * 1e6:.0f}"
                       for program, seconds in sorted(cpu.items(), key=lambda item: -item[1]) if seconds > 0.05)
    print(f"{name}: p50 {p50:.2f} ms, p99 {p99:.2f} ms over {measured_keys} keys ({lost} without an answer, "
          f"{failed} rooms failed); CPU {sum(cpu.values()):.1f} s, {per_key:.0f} us a key ({shares})")
    ok = lost == 0 and failed == 0 and rejoins.get("seen_lost", 0) == 0 and rejoins.get("screens_off", 0) == 0
    if killed_at is not None:
        # The rooms that lost a seat from the kill on: the killed node's (the others' lose none).
        times = [t for t in rejoins.get("times", []) if t[0] >= killed_at - 0.1]
        open_s = [opened - killed_at for _, opened, _ in times]
        back_s = [back - killed_at for _, _, back in times]
        print(f"  node killed: {len(times)} rooms lost their seats; open again on another node after "
              f"p50 {percentile(open_s, 50):.2f} s, max {max(open_s, default=float('nan')):.2f} s; every seat back after "
              f"p50 {percentile(back_s, 50):.2f} s, max {max(back_s, default=float('nan')):.2f} s (aim <= 5 s); "
              f"keys lost {rejoins.get('seen_lost', 0)} (aim 0), typed again {rejoins.get('retyped', 0)} "
              "(the room had not taken them in)")
        ok = ok and bool(times) and len(times) == rejoins.get("rejoined", 0)
    if rejoins.get("screens_off", 0):
        print(f"  {rejoins['screens_off']} screens were not the game's for the keys typed")
    return p99, per_key, ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nodes", type=int, default=3)
    parser.add_argument("--rooms", type=int, default=1000)
    parser.add_argument("--keys-per-second", type=float, default=10.0, help="per client")
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--processes", type=int, default=4)
    parser.add_argument("--kill-after", default="5",
                        help="seconds into the measured span of the run that kills node 1, or none for no such run")
    parser.add_argument("--node-threads", type=int, help="each node's socket threads (--threads); the server's default if not given")
    parser.add_argument("--rooms-as", choices=["coroutines", "threads"],
                        help="how each node runs its rooms (--rooms-as); the server's default if not given")
    parser.add_argument("--kill-only", action="store_true",
                        help="only the run that kills node 1 (for a test: the others measure, this one checks)")
    parser.add_argument("--tapatan", default="build/tapatan")
    parser.add_argument("--load", default="build/bench/rooms_load")
    args = parser.parse_args()
    missing = [name for name in ("redis-server", "redis-cli", "haproxy") if not shutil.which(name)]
    if missing:
        print("skipped: missing " + ", ".join(missing) + " (Debian's redis-server and haproxy packages)")
        return 77
    raise_open_file_limit()
    tapatan = os.path.abspath(args.tapatan)
    if args.kill_only:
        one = many = (0, 0, True)
    else:
        one, many = measured_beside(args, tapatan)
    ok = one[2] and many[2]
    if args.kill_after != "none":
        args.kill_after = float(args.kill_after)
        cluster, nodes, front = start_cluster(args, tapatan)

        def kill():
            killed_at = time.monotonic()
            os.kill(nodes[1], signal.SIGKILL)
            return killed_at
        killed = report(f"{args.nodes} nodes, node 1 killed {args.kill_after:g} s in",
                        *run_load(args, front, lambda: descendants(cluster.pid), kill))
        ok = ok and killed[2]
        cluster.terminate()
        cluster.wait(20)
    return 0 if ok else 1


def start_cluster(args, tapatan):
    """scripts/cluster on a port of its own: its process, its nodes' pids by number, its port."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        front = probe.getsockname()[1]
    cluster = subprocess.Popen([os.path.join(HERE, "..", "scripts", "cluster"), "--nodes", str(args.nodes), "--port",
                                str(front), "--tapatan", tapatan]
                               + (["--threads", str(args.node_threads)] if args.node_threads else [])
                               + (["--rooms-as", args.rooms_as] if args.rooms_as else []), stdout=subprocess.PIPE, text=True,
                               preexec_fn=die_with_parent)
    nodes = {}
    while not (line := cluster.stdout.readline()).startswith("control "):
        if line.startswith("node "):
            nodes[int(line.split()[1])] = int(line.split()[3])
    return cluster, nodes, front


def measured_beside(args, tapatan):
    """The load on one node alone, then through the cluster: each run's report."""
    alone = subprocess.Popen([tapatan, "--serve", "127.0.0.1:0", "--state", "none"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, preexec_fn=die_with_parent)
    port = int(alone.stderr.readline().split("127.0.0.1:")[1].split(",")[0])
    one = report("one node", *run_load(args, port, lambda: [alone.pid]))
    alone.terminate()
    alone.wait(10)
    cluster, _, front = start_cluster(args, tapatan)
    many = report(f"{args.nodes} nodes through HAProxy", *run_load(args, front, lambda: descendants(cluster.pid)))
    print(f"aims: p99 <= 2 x one node's ({many[0] / max(one[0], 1e-9):.2f} x), "
          f"CPU a key <= 1.5 x one node's ({many[1] / max(one[1], 1e-9):.2f} x)")
    cluster.terminate()
    cluster.wait(20)
    return one, many


if __name__ == "__main__":
    sys.exit(main())
