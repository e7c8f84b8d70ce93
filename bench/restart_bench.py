#!/usr/bin/python3
"""A server restart with many rooms in play, on 127.0.0.1: N rooms of two players each, a few
keys into their games, then `kill -9` and the server started again on the same port and
--state folder. Reports the time from the new process's start until every room is open again
(its `room CODE resumed` line) and until every player has its seat back with the whole
screen, and checks every player's screen against the one it saw before the kill (a key any
client had seen and the journal lost would show there).

Usage: bench/restart_bench.py [--rooms N] [--tapatan build/tapatan]
Exits 1 when a room did not come back or a screen differs.
"""
import argparse
import asyncio
import ctypes
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import websockets

ENTER, ONE, FOUR = "1c 0d", "02 31", "05 34"


def die_with_parent():
    ctypes.CDLL("libc.so.6").prctl(1, signal.SIGTERM)


def start_server(tapatan, listen, state, on_event=lambda line: None):
    """The server, its room events handed to `on_event` as they come (read all along, so
    that its standard output never fills)."""
    server = subprocess.Popen([tapatan, "--serve", listen, "--state", state], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, preexec_fn=die_with_parent)
    line = server.stderr.readline()
    found = re.search(r"serving on [^ ]*:(\d+),", line)
    if not found:
        raise SystemExit("the server did not start: " + line)

    def read(stream, each):
        for event in stream:
            each(event)

    threading.Thread(target=read, args=(server.stdout, on_event), daemon=True).start()
    threading.Thread(target=read, args=(server.stderr, lambda line: None), daemon=True).start()
    return server, int(found.group(1))


class Player:
    def __init__(self):
        self.rows = [[" "] * 80 for _ in range(25)]
        self.code = self.seat = self.secret = None

    def apply(self, message):
        for line in message.split("\n"):
            parts = line.split()
            if len(parts) == 4 and parts[0] == "cells":
                row, column, hexes = int(parts[1]), int(parts[2]), parts[3]
                for i in range(0, len(hexes), 4):
                    self.rows[row][column + i // 4] = hexes[i:i + 4]
            elif parts[:1] == ["welcome"] and len(parts) >= 6:
                self.code, self.seat, self.secret = parts[2], int(parts[4]), parts[5]

    def screen(self):
        return "".join("".join(row) for row in self.rows)

    async def read_until_full(self, ws):
        while True:
            message = await asyncio.wait_for(ws.recv(), 30)
            self.apply(message)
            if "full" in message.split("\n"):
                return

    async def read_quietly(self, ws, seconds):
        try:
            while True:
                self.apply(await asyncio.wait_for(ws.recv(), seconds))
        except (asyncio.TimeoutError, websockets.ConnectionClosed):
            pass


async def open_room(url):
    first, second = Player(), Player()
    a = await websockets.connect(url, open_timeout=30)
    await a.send("hello 1 new")
    await first.read_until_full(a)
    b = await websockets.connect(url, open_timeout=30)
    await b.send(f"hello 1 join {first.code}")
    await second.read_until_full(b)
    for ws, key in [(a, ENTER), (a, ONE), (b, FOUR)]:
        await ws.send("key " + key)
        await asyncio.sleep(0.3)
    await asyncio.gather(first.read_quietly(a, 1), second.read_quietly(b, 1))
    return (first, a), (second, b)


async def rejoin(url, player, started):
    """Tries until the seat is back; the time it took, from the server's start."""
    while True:
        try:
            ws = await websockets.connect(url, open_timeout=5)
            await ws.send(f"hello 1 rejoin {player.code} {player.seat} {player.secret}")
            again = Player()
            await again.read_until_full(ws)
            took = time.monotonic() - started
            await ws.close()
            return took, again.screen() == player.screen()
        except (OSError, websockets.WebSocketException, asyncio.TimeoutError):
            await asyncio.sleep(0.1)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rooms", type=int, default=1000)
    parser.add_argument("--tapatan", default="build/tapatan")
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    state = tempfile.mkdtemp(prefix="tapatan-restart-")
    try:
        server, port = start_server(args.tapatan, "127.0.0.1:0", state)
        url = f"ws://127.0.0.1:{port}/ws"
        rooms = []
        for at in range(0, args.rooms, 100):
            rooms += await asyncio.gather(*[open_room(url) for _ in range(min(100, args.rooms - at))])
        players = [player for room in rooms for player in room]
        for _, ws in players:
            ws.transport.abort()
        server.kill()
        server.wait()
        resumed, opened_at = 0, None

        def count_resumed(line):
            nonlocal resumed, opened_at
            if " resumed" in line:
                resumed += 1
                if resumed == len(rooms):
                    opened_at = time.monotonic() - started

        started = time.monotonic()
        for attempt in range(50):
            try:
                server, _ = start_server(args.tapatan, f"127.0.0.1:{port}", state, count_resumed)
                break
            except SystemExit:
                await asyncio.sleep(0.1)
        results = await asyncio.wait_for(asyncio.gather(*[rejoin(url, player, started) for player, _ in players]), 120)
        await asyncio.sleep(0.5)
        server.terminate()
        server.wait(10)
        back = max(took for took, _ in results)
        same = sum(1 for _, equal in results if equal)
        if opened_at is None:
            print(f"only {resumed} of {len(rooms)} rooms resumed")
            return 1
        print(f"rooms {len(rooms)}: every room open again {opened_at:.2f} s after the start, every player back "
              f"{back:.2f} s after it ({len(results)} players)")
        print(f"screens as before the kill: {same} of {len(results)}")
        return 0 if same == len(results) and resumed == len(rooms) else 1
    finally:
        shutil.rmtree(state, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
