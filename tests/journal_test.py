#!/usr/bin/python3
"""Rooms kept in a --state folder, through servers on 127.0.0.1: damaged journals, a folder
that cannot be had, a disk that fills while serving, a finished game's keys fetched and
played again by the script runner, each game of a room that plays again kept apart, and a
walkover claimed just before a restart, and a --host on a folder of several rooms.

Usage: journal_test.py TAPATAN GROUP, GROUP one of: damaged, refusals, disk-full, finished, games,
walkover, host.
"""
import asyncio
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

import websockets

import server_inputs_test as common
from server_inputs_test import check

TAPATAN = common.TAPATAN
CODE_LETTERS = "abcdefghjkmnpqrstuvwxyz23456789"
ENTER, X, ESC = "1c 0d", "2d 78", "01 1b"
ONE, TWO, THREE, FOUR, FIVE = "02 31", "03 32", "04 33", "05 34", "06 35"


def state_folder():
    folder = tempfile.mkdtemp(prefix="tapatan-state-")
    return folder


def new_code():
    return "".join(random.choice(CODE_LETTERS) for _ in range(10))


def get(port, path):
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=5) as answer:
            return answer.status, answer.read().decode()
    except urllib.error.HTTPError as error:
        return error.code, ""


SCREENS = {}


def screen_cells(ws, message=""):
    """The cells `ws` shows once `message` is applied: 25 rows of four hex digits a cell."""
    rows = SCREENS.setdefault(id(ws), [["0000"] * 80 for _ in range(25)])
    for line in message.split("\n"):
        parts = line.split()
        if len(parts) == 4 and parts[0] == "cells":
            row, column, hexes = int(parts[1]), int(parts[2]), parts[3]
            for i in range(0, len(hexes), 4):
                rows[row][column + i // 4] = hexes[i:i + 4].upper()
    return ["".join(row) for row in rows]


def runner_end(script):
    """The cells of the runner's last snapshot for a key script, and its status."""
    run = subprocess.run([TAPATAN, "--script", "-"], input=script, capture_output=True, text=True, timeout=30)
    lines = run.stdout.split("\n")
    last = max(i for i, line in enumerate(lines) if line.startswith("snap "))
    return lines[last + 26:last + 51], run.returncode


async def watch_cells(ws, seconds=5):
    """Applies what comes to `ws` until it closes or is quiet for `seconds`."""
    try:
        while True:
            screen_cells(ws, await asyncio.wait_for(ws.recv(), seconds))
    except (websockets.ConnectionClosed, asyncio.TimeoutError):
        pass
    return screen_cells(ws)


async def rejoined_cells(server, code, seat, secret):
    """The whole screen a player who takes seat `seat` back is sent."""
    ws = await websockets.connect(server.url)
    await ws.send(f"hello 1 rejoin {code} {seat} {secret}")
    message = await asyncio.wait_for(ws.recv(), 5)
    while "full" not in message.split("\n"):
        screen_cells(ws, message)
        message = await asyncio.wait_for(ws.recv(), 5)
    screen_cells(ws, message)
    await watch_cells(ws, 0.5)
    return ws


async def a_kept_journal():
    """A room's journal, taken from a folder whose server was killed mid-game: its text,
    its code and player 1's secret."""
    folder = state_folder()
    server = common.Server("--state", folder)
    room = await common.Room.open(server)
    check(await room.still_plays(), "the room plays")
    await asyncio.sleep(0.2)
    server.process.kill()
    server.process.wait()
    with open(os.path.join(folder, "rooms", room.code)) as f:
        text = f.read()
    shutil.rmtree(folder)
    return text, room.code


def version_1(text):
    """A journal as version 1 wrote it: the same records but a game's number and score."""
    lines = [line for line in text.split("\n") if not line.startswith(("game ", "score "))]
    return "\n".join(["tapatan-journal 1"] + lines[1:])


def secret_of(text, seat):
    return next(line.split()[2] for line in text.split("\n") if line.startswith(f"secret {seat} "))


async def damaged():
    """Each kind of damage in one folder beside a whole journal: the server starts, says one
    line for each, resumes what it can up to its last whole record, and plays on."""
    text, old_code = await a_kept_journal()
    keys = text.count("\nkey ")
    check(keys >= 3, f"the journal holds the room's keys: {text!r}")
    lines = text.split("\n")
    header, rest = lines[0], "\n".join(lines[1:])
    # (name, text or None for a name that leads nowhere, what stderr says, resumed with so many keys)
    cases = [
        ("whole", text, None, keys),
        ("cut short", text[:-3], "cut short after", keys - 1),
        ("garbage", text + "key 1 x 1c 0d\n" + "\n".join(lines[-2:]), "garbage after", keys),
        ("a later version", f"tapatan-journal {int(header.split()[1]) + 1}\n" + rest, "written by a later version", None),
        # Version 1 had no game number nor score: its room's first game, nothing won yet.
        ("version 1", version_1(text), None, keys),
        ("no secrets", header + "\n" + lines[1] + "\n", "cut short before its secrets", None),
        ("not a journal", "\x89PNG\r\n\x1a\n" + "x" * 100, "not a journal", None),
        ("empty", "", "empty", None),
        ("missing", None, "cannot be read", None),
    ]
    folder = state_folder()
    os.makedirs(os.path.join(folder, "rooms"))
    codes = {}
    for name, body, _, _ in cases:
        code = codes[name] = new_code()
        path = os.path.join(folder, "rooms", code)
        if body is None:
            os.symlink(os.path.join(folder, "nowhere"), path)
        else:
            with open(path, "w") as f:
                f.write(body.replace(old_code, code))
    server = common.Server("--state", folder)
    for name, _, said, resumed in cases:
        code = codes[name]
        if resumed is None:
            check(not server.wait_event(f"room {code} resumed", 0.5), f"{name}: not resumed")
        else:
            check(server.wait_event(f"room {code} resumed"), f"{name}: resumed")
        lines_said = [line for line in server.errors if code in line]
        if said:
            check(len(lines_said) == 1 and said in lines_said[0], f"{name}: one line saying {said!r}: {lines_said}")
        else:
            check(not lines_said, f"{name}: nothing said: {lines_said}")
        if resumed is None:
            continue
        # The room is where its whole records left it: the runner's screen for its keys.
        status, script = get(server.port, f"/{code}.keys")
        check(status == 200 and script.count("wait:") == resumed, f"{name}: {resumed} keys kept: {script!r}")
        ws = await rejoined_cells(server, code, 1, secret_of(text, 1))
        wanted, _ = runner_end(script)
        check(screen_cells(ws) == wanted, f"{name}: the rejoined screen is the runner's for the kept keys")
        await ws.close()
    check(os.path.exists(os.path.join(folder, "rooms", codes["a later version"])),
          "a later version's journal stays for that version")
    check(os.path.exists(os.path.join(folder, "damaged", codes["not a journal"])), "a damaged journal is put aside")
    room = await common.Room.open(server)
    check(await room.still_plays(), "the server plays on")
    check(server.stop() == 0, "the server stops cleanly")
    shutil.rmtree(folder)


def refused(args, said, what, fsize=None):
    def limit():
        if fsize is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, resource.RLIM_INFINITY))
    run = subprocess.run([TAPATAN, "--serve", "127.0.0.1:0", *common.ROOMS_AS, *args], capture_output=True, text=True, timeout=10,
                         preexec_fn=limit)
    check(run.returncode == 2 and said in run.stderr, f"{what}: status {run.returncode}, said {run.stderr!r}")


async def refusals():
    """A folder that is another server's, or cannot be written, or is full, is refused at
    once with status 2 and the reason."""
    folder = state_folder()
    server = common.Server("--state", folder)
    refused(["--state", folder], "another server keeps its rooms there", "a second server on the folder")
    check(oct(os.stat(folder).st_mode & 0o777) == "0o700", "the folder is its owner's alone")
    # The first one goes on, and once it is gone the folder is free.
    room = await common.Room.open(server)
    check(await room.still_plays(), "the first server plays on")
    server.process.kill()
    server.process.wait()
    again = common.Server("--state", folder)
    check(again.wait_event(f"room {room.code} resumed"), "after a kill the lock is gone with the process")
    again.stop()
    with tempfile.NamedTemporaryFile() as a_file:
        refused(["--state", os.path.join(a_file.name, "state")], "cannot make the folder", "a folder under a file")
    empty = state_folder()
    refused(["--state", empty], "cannot be written", "a full disk at start", fsize=100)
    refused(["--state", empty, "--keep-games", "x"], "--keep-games", "a number of days")
    shutil.rmtree(folder)
    shutil.rmtree(empty)


async def disk_full():
    """The disk fills while the room plays (here: the files may grow no further): the room
    plays on, the server says so once, and the room is not kept."""
    folder = state_folder()
    soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    # Room for the start's check (512 bytes) and a room's opening, not for many keys more.
    resource.setrlimit(resource.RLIMIT_FSIZE, (600, hard))
    try:
        server = common.Server("--state", folder)
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))
    room = await common.Room.open(server)
    other = await common.Room.open(server)
    # Keys the game reads and passes over, each a record, until the file is full.
    await room.first.send("\n".join(f"key {X}" for _ in range(40)))
    until = time.monotonic() + 20
    while time.monotonic() < until and not any("cannot write the journal" in line for line in server.errors):
        await asyncio.sleep(0.05)
    check(await room.still_plays(), "the room plays on")
    check(await other.still_plays(), "the room beside it plays on")
    full = [line for line in server.errors if "cannot write the journal" in line]
    check(len(full) == 1, f"said once: {server.errors}")
    check(not os.path.exists(os.path.join(folder, "rooms", room.code)), "the room is not kept")
    server.process.kill()
    server.process.wait()
    again = common.Server("--state", folder)
    check(not again.wait_event(f"room {room.code} resumed", 1), "a room not kept does not resume")
    check(again.wait_event(f"room {other.code} resumed"), "the room that was kept resumes")
    again.stop()
    shutil.rmtree(folder)


async def finished():
    """A whole game, with a key in the middle of the closing credits: the keys the server
    kept, fetched from /CODE.keys while it runs and once it is over (and after a restart),
    make the runner end on the very screen the players last saw."""
    folder = state_folder()
    server = common.Server("--state", folder)
    room = await common.Room.open(server)
    # A watcher follows every frame from its whole first screen on.
    watcher = await websockets.connect(server.url)
    await watcher.send(f"hello 1 join {room.code}")
    watching = asyncio.create_task(watch_cells(watcher, 30))
    for ws, key in [(room.first, ONE), (room.second, FOUR), (room.first, TWO), (room.second, FIVE),
                    (room.first, THREE)]:
        await ws.send("key " + key)
        await asyncio.sleep(0.15)
    status, running = get(server.port, f"/{room.code}.keys")
    check(status == 200 and running.count("wait:") == 6, f"the running game's keys: {running!r}")
    check(secret_of_room(running), "no secret in the keys")
    await room.second.send("key " + ENTER)  # the win box closes: the credits
    # A key part way through the curtain stops it after the pass under way.
    await asyncio.sleep(random.uniform(0.6, 2.5))
    await room.first.send("key " + X)
    last = await watching
    check(server.wait_event(f"room {room.code} closed game-over"), "the game ends")
    status, kept = get(server.port, f"/{room.code}.keys")
    check(status == 200 and kept.count("wait:") == 8, f"the finished game's keys: {kept!r}")
    wanted, exit_status = runner_end(kept)
    check(exit_status == 0, f"the runner plays the game to its end: status {exit_status}")
    check(last == wanted, "the runner ends on the screen the players last saw")

    server.stop()
    # Kept in the folder: a server started again answers the same.
    again = common.Server("--state", folder)
    check(get(again.port, f"/{room.code}.keys") == (200, kept), "the finished game is kept across a restart")
    # Looking up codes counts against the same limit as joins.
    answers = [get(again.port, f"/{new_code()}.keys")[0] for _ in range(11)]
    check(answers[:10] == [404] * 10 and answers[10] == 429, f"guessing codes is limited: {answers}")
    again.stop()
    none = common.Server("--state", folder, "--keep-games", "0")
    check(get(none.port, f"/{room.code}.keys")[0] == 404, "--keep-games 0 keeps no finished game")
    none.stop()
    shutil.rmtree(folder)


async def player(server, hello):
    """A player's connection, its screen as cells, its keys a moment apart."""
    return await common.Client(server, screen=screen_cells).connect(hello)


async def games():
    """Each game of a room kept as a game of its own: game 1 won and kept while game 2 plays,
    the seats swapped. Killed and started again, the server resumes game 2 with its number,
    its seats and the score as they stood; /CODE/1.keys still answers game 1, /CODE.keys and
    /CODE/2.keys game 2. A folder of version 1's finished game is that room's game 1."""
    folder = state_folder()
    server = common.Server("--state", folder)
    ann = await player(server, "hello 1 new again")
    code, ann_secret = ann.lines[0].split()[2], ann.lines[0].split()[5]
    bob = await player(server, f"hello 1 join {code} again")
    bob_secret = bob.lines[0].split()[5]
    await ann.keys(ENTER, pause=0.15)
    for mine, theirs in [(ONE, FOUR), (TWO, FIVE)]:
        await ann.keys(mine, pause=0.15)
        await bob.keys(theirs, pause=0.15)
    await ann.keys(THREE, pause=0.15)
    await bob.keys(ENTER, pause=0.15)  # the win box closes: the credits, which a key cuts short
    await asyncio.sleep(0.5)
    await ann.keys(X, pause=0.15)
    for each in (ann, bob):
        check(await each.take("result 1 line", 15) and await each.take("score 1 0") and await each.take("kept 1"),
              "ann won game 1, which is kept")
    status, first = get(server.port, f"/{code}.keys")
    check(status == 200 and first.count("wait:") == 8, f"game 1's keys: {first!r}")
    await ann.ws.send("again")
    await bob.ws.send("again")
    check(await bob.take("game 2 1") and await bob.take("score 0 1"), "bob plays 1 in game 2")
    await bob.keys(ENTER, ONE, pause=0.15)
    await asyncio.sleep(0.3)
    status, second = get(server.port, f"/{code}.keys")
    check(status == 200 and second.count("wait:") == 2 and "game 2" in second, f"game 2's keys: {second!r}")
    check(get(server.port, f"/{code}/1.keys") == (200, first), "game 1 is kept while game 2 plays")

    server.process.kill()
    server.process.wait()
    server = common.Server("--state", folder)
    check(server.wait_event(f"room {code} resumed"), "game 2 resumes")
    for name, seat, secret, score in [("bob", 1, bob_secret, "score 0 1"), ("ann", 2, ann_secret, "score 0 1")]:
        back = await player(server, f"hello 1 rejoin {code} {seat} {secret} again")
        check(await back.take(f"game 2 {seat}") and await back.take(score),
              f"{name} is told game 2, seat {seat}, {score}: {back.lines}")
        if name == "bob":
            bob = back
        else:
            ann = back
    await asyncio.sleep(0.3)
    wanted, _ = runner_end(second)
    check(screen_cells(bob.ws) == wanted, "game 2 resumed on the runner's screen for its keys")
    check(get(server.port, f"/{code}/1.keys") == (200, first), "game 1 is still kept")
    for path in (f"/{code}.keys", f"/{code}/2.keys"):
        check(get(server.port, path) == (200, second), f"{path} answers game 2")
    for path in (f"/{code}/3.keys", f"/{code}/01.keys", f"/{code}/0.keys", f"/{code}/x.keys"):
        check(get(server.port, path)[0] == 404, f"{path} names no game")
    # Game 2 ends: ann, to move, quits (Esc + Y, for nobody); she wants no other game, and
    # the room ends.
    await ann.keys(ESC, "15 79", pause=0.15)
    await asyncio.sleep(0.5)
    await bob.keys(X, pause=0.15)
    check(await ann.take("result none quit", 15) and await ann.take("score 0 1"), "game 2 quit, the score as it was")
    await ann.ws.close()
    check(server.wait_event(f"room {code} closed game-over"), "the room ends")
    status, ended = get(server.port, f"/{code}/2.keys")
    check(status == 200 and ended.count("wait:") == 5, f"game 2 as it ended: {ended!r}")
    server.stop()

    # A version 1 folder kept a room's one finished game as games/CODE.
    old_code = code[::-1]
    with open(os.path.join(folder, "games", code, "1")) as f:
        old = version_1(f.read()).replace(code, old_code)
    with open(os.path.join(folder, "games", old_code), "w") as f:
        f.write(old)
    again = common.Server("--state", folder)
    for path, keys in [(f"/{code}/1.keys", first), (f"/{code}.keys", ended), (f"/{old_code}/1.keys", first),
                       (f"/{old_code}.keys", first)]:
        status, got = get(again.port, path)
        check(status == 200 and got.count("wait:") == keys.count("wait:"), f"{path} after a restart: {got!r}")
    again.stop()
    shutil.rmtree(folder)


async def walkover():
    """A walkover claimed just before the server stops (SIGTERM) or is killed (SIGKILL) stands
    after the restart: the room comes back with game 1 won by walkover and waits for another
    game, instead of resuming the game where it stood."""
    for stop in ("terminate", "kill"):
        folder = state_folder()
        server = common.Server("--state", folder, "--away-limit", "1")
        ann = await player(server, "hello 1 new again")
        code, ann_secret = ann.lines[0].split()[2], ann.lines[0].split()[5]
        bob = await player(server, f"hello 1 join {code} again")
        bob_secret = bob.lines[0].split()[5]
        await ann.keys(ENTER, ONE, pause=0.15)
        await bob.ws.close()
        check(await ann.line("claimable 1", 5) is not None, f"{stop}: ann may claim once bob is away past the limit")
        await ann.ws.send("claim")
        check(await ann.take("result 1 walkover") and await ann.take("score 1 0"), f"{stop}: ann won by walkover")
        getattr(server.process, stop)()
        server.process.wait()
        server = common.Server("--state", folder, "--away-limit", "1")
        check(server.wait_event(f"room {code} resumed"), f"{stop}: the room resumes")
        ann = await player(server, f"hello 1 rejoin {code} 1 {ann_secret} again")
        check(await ann.take("result 1 walkover") and await ann.take("score 1 0") and await ann.take("again no no"),
              f"{stop}: ann comes back to game 1 won by walkover and the wait for another: {ann.lines}")
        bob = await player(server, f"hello 1 rejoin {code} 2 {bob_secret} again")
        check(await bob.take("result 1 walkover"), f"{stop}: bob is told the walkover too: {bob.lines}")
        await ann.ws.send("again")
        await bob.ws.send("again")
        check(await bob.take("game 2 1") and await bob.take("score 0 1"), f"{stop}: game 2 follows, the score counted")
        server.stop()
        shutil.rmtree(folder)


async def host():
    """A --host on a folder that holds several unfinished rooms (a --serve's, killed) hosts one:
    the one played last, its journal written last. It says so in one line naming the others,
    which it neither resumes nor touches: a --serve on the folder resumes them after it."""
    folder = state_folder()
    server = common.Server("--state", folder)
    rooms = [await common.Room.open(server) for _ in range(3)]
    for room in rooms:
        check(await room.still_plays(), "each room plays")
    server.process.kill()
    server.process.wait()
    journals = {room.code: os.path.join(folder, "rooms", room.code) for room in rooms}
    secrets = {room.code: room.second_secret for room in rooms}
    # Played last: the room whose code comes last (a folder's listing gives no such order).
    codes = sorted(journals)
    last, others = codes[-1], codes[:-1]
    now = time.time()
    for age, code in enumerate(reversed(codes)):
        os.utime(journals[code], (now - 60 * age, now - 60 * age))
    before = {code: (open(journals[code], "rb").read(), os.stat(journals[code]).st_mtime_ns) for code in others}
    hosting = common.Host(state=folder)
    check(hosting.code == last, f"the host takes back the room played last, {last}: {hosting.code}")
    said = [line for line in hosting.said.splitlines() if all(code in line for code in others)]
    check(len(said) == 1 and last in said[0], f"one line names the room hosted and the others: {hosting.said!r}")
    for code in others:
        ws = await websockets.connect(hosting.url)
        await ws.send(f"hello 1 rejoin {code} 2 {secrets[code]}")
        check(await common.closed_with(ws) == (4404, "no such room"), f"{code} is not resumed by the host")
    friend = await websockets.connect(hosting.url)
    await friend.send(f"hello 1 rejoin {last} 2 {secrets[last]}")
    check((await common.welcome(friend))[3:5] == ["seat", "2"], "the friend takes its seat back in the hosted room")
    await friend.close()
    hosting.stop()
    for code in others:
        check((open(journals[code], "rb").read(), os.stat(journals[code]).st_mtime_ns) == before[code],
              f"{code}'s journal is as it was")
    server = common.Server("--state", folder)
    for code in others:
        check(server.wait_event(f"room {code} resumed"), f"a --serve on the folder resumes {code}")
    server.stop()
    shutil.rmtree(folder)


def secret_of_room(script):
    return all(len(word) != 32 for word in script.split())


GROUPS = {"damaged": damaged, "refusals": refusals, "disk-full": disk_full, "finished": finished, "games": games,
          "walkover": walkover, "host": host}

if __name__ == "__main__":
    group = sys.argv[2]
    try:
        asyncio.run(GROUPS[group]())
    except BaseException:
        common.show_server_errors()
        raise
    if common.FAILURES:
        common.show_server_errors()
        sys.exit(1)
    print("ok:", group)
