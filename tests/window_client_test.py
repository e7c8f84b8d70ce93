#!/usr/bin/python3
"""The window as a room's client (SDL's offscreen driver): it joins, follows the game two
other players play to its end, and ends with it, status 0; in a room the server stops under
it, it says so and ends with status 1.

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
    # Software drawing: a graphics driver would be loaded and unloaded, keeping allocations
    # a leak checker cannot name.
    environment = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", SDL_RENDER_DRIVER="software",
                       SDL_FRAMEBUFFER_ACCELERATION="0")
    def watch(code):
        return subprocess.Popen([common.TAPATAN, "--join", f"127.0.0.1:{server.port}/{code}", "--window"],
                                env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def ended(window, wanted, words):
        try:
            status = window.wait(10)
        except subprocess.TimeoutExpired:
            window.kill()
            status = None
        said = window.stderr.read()
        common.check(status == wanted and words in said, f"the window ends with {wanted}, saying {words}: {status} {said}")

    window = watch(room.code)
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
    ended(window, 0, f"room {room.code}: Game 1 is over: player 1 won with three in a line")
    common.check(server.wait_event(f"room {room.code} closed game-over"), "the room ends")
    other = await common.Room.open(server)
    window = watch(other.code)
    common.check(server.wait_event(f"room {other.code} watcher joined"), "a window watches another room")
    server.stop()
    ended(window, 1, f"room {other.code}: the server stopped")


asyncio.run(main())
if common.FAILURES:
    sys.exit(1)
print("ok: window client")
