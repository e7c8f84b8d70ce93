#!/usr/bin/python3
"""The window as a room's client (SDL's offscreen driver): it joins, follows the game two
other players play to its end, and ends with it.

Usage: window_client_test.py TAPATAN
"""
import asyncio
import os
import subprocess
import sys

import server_inputs_test as common


async def main():
    server = common.Server()
    room = await common.Room.open(server)
    environment = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    window = subprocess.Popen([common.TAPATAN, "--join", f"127.0.0.1:{server.port}/{room.code}", "--window"],
                              env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    common.check(server.wait_event(f"room {room.code} watcher joined"), "the window joins as a watcher")
    # Player 1 wins in the placement; a key closes the win box, the credits run, a key ends.
    for mine, theirs in [("02 31", "05 34"), ("03 32", "06 35")]:
        await room.first.send("key " + mine)
        await room.frames_until(room.second, "PLAYER 2")
        await room.second.send("key " + theirs)
        await room.frames_until(room.first, "PLAYER 1")
    await room.first.send("key 04 33")
    await room.frames_until(room.second, "WON")
    await room.second.send("key 39 20")
    await room.frames_until(room.second, "vorental@example.org", 15)
    await room.second.send("key 39 20")
    try:
        status = window.wait(10)
    except subprocess.TimeoutExpired:
        window.kill()
        status = None
    common.check(status == 0, f"the window ends with the room: {status} {window.stderr.read()}")
    common.check(server.wait_event(f"room {room.code} closed game-over"), "the room ends")
    server.stop()


asyncio.run(main())
if common.FAILURES:
    sys.exit(1)
print("ok: window client")
