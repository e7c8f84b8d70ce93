#!/usr/bin/python3
"""Rooms kept in Redis (--store), through servers on 127.0.0.1 and a redis-server of the
test's own on a port and folder of its own: refusals, a killed node's room resumed by the
node started again under its name and by another once the lease lapsed, two nodes racing
for one room, the store going away and coming back while a room plays, the store forgetting
the node's scripts, and a room that plays again, each game its own journal.

Usage: store_test.py TAPATAN GROUP, GROUP one of: refusals, resume, race, lost, again, scripts.
Exits 77 (skipped) when redis-server is missing.
"""
import asyncio
import atexit
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import websockets

import journal_test as journal
import play_again_test as play
import server_inputs_test as common
from server_inputs_test import check

TAPATAN = common.TAPATAN
REDIS = shutil.which("redis-server") or "/usr/bin/redis-server"
LEASE_S = 4


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Redis:
    """A redis-server of the test's own, appendonly as the shipped configuration has it."""

    def __init__(self, port=None, folder=None):
        self.port = port or free_port()
        self.folder = folder or tempfile.mkdtemp(prefix="tapatan-redis-")
        # Gone however the test ends.
        atexit.register(shutil.rmtree, self.folder, True)
        self.start()

    def start(self):
        self.process = subprocess.Popen(
            [REDIS, "--port", str(self.port), "--bind", "127.0.0.1", "--dir", self.folder, "--appendonly", "yes",
             "--save", "", "--daemonize", "no", "--logfile", ""],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=common.ends_with_parent)
        until = time.monotonic() + 10
        while time.monotonic() < until:
            if self.command("PING") == "PONG":
                return
            time.sleep(0.05)
        raise SystemExit("redis-server did not start")

    @property
    def url(self):
        return f"redis://127.0.0.1:{self.port}"

    def command(self, *words):
        """One command through redis-cli; its answer's text, or None when it cannot."""
        try:
            run = subprocess.run(["redis-cli", "-p", str(self.port), *words], capture_output=True, text=True, timeout=5)
        except subprocess.TimeoutExpired:
            return None
        return run.stdout.rstrip("\n") if run.returncode == 0 and not run.stdout.startswith("Could not") else None

    def stop(self):
        self.process.kill()
        self.process.wait()

    def remove(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


def node(redis, name, *extra):
    return common.Server("--store", redis.url, "--node", name, *extra)


async def played_room(server):
    """A room with both seats taken and two moves made."""
    room = await common.Room.open(server)
    check(await room.still_plays(), "the room plays")
    await asyncio.sleep(0.2)
    return room


async def screen_is_the_runners(server, code, seat, secret, what):
    """A player taking seat `seat` back on `server` sees the runner's screen for the keys
    that server keeps for the room."""
    ws = await journal.rejoined_cells(server, code, seat, secret)
    status, keys = journal.get(server.port, f"/{code}.keys")
    check(status == 200, f"{what}: the room's keys: {status}")
    wanted, _ = journal.runner_end(keys)
    check(journal.screen_cells(ws) == wanted, f"{what}: the seat is taken back on the runner's screen")
    return ws, keys


async def killed_and_resumed(redis, server, room, what):
    """Node a killed and started again: the room resumes from the store, seat 2 taken back on
    the runner's screen; then everything stops."""
    server.process.kill()
    server.process.wait()
    again = node(redis, "a")
    check(again.wait_event(f"room {room.code} resumed"), f"{what}: the room resumes from the store")
    await screen_is_the_runners(again, room.code, 2, room.second_secret, what)
    again.stop()
    redis.remove()


async def refusals():
    """A store that cannot be had refuses the start, status 2, naming it."""
    port = free_port()
    for url, says in [(f"redis://127.0.0.1:{port}", "cannot be reached"), ("redis:/nowhere", "redis://HOST"),
                      ("http://127.0.0.1:6379", "redis://HOST")]:
        run = subprocess.run([TAPATAN, "--serve", "127.0.0.1:0", "--store", url], capture_output=True, text=True, timeout=10)
        check(run.returncode == 2 and says in run.stderr, f"--store {url}: {run.returncode} {run.stderr!r}")
    run = subprocess.run([TAPATAN, "--serve", "127.0.0.1:0", "--store", "redis://127.0.0.1", "--state", "/tmp/x"],
                         capture_output=True, text=True, timeout=10)
    check(run.returncode == 2 and "cannot go together" in run.stderr, f"--store with --state: {run.stderr!r}")


async def resume():
    """A node killed mid-game: started again under its name it has the room back at once;
    killed again, another node takes the room once the lease lapsed, and the seats come
    back on the runner's screen each time. A finished game is kept in the store."""
    redis = Redis()
    first = node(redis, "a")
    room = await played_room(first)
    first.process.kill()
    first.process.wait()
    again = node(redis, "a")
    check(again.wait_event(f"room {room.code} resumed"), "the node started again under its name resumes the room at once")
    first_secret = journal.secret_of(redis.command("GET", f"tapatan:room:{room.code}"), 1)
    ws, keys = await screen_is_the_runners(again, room.code, 1, first_secret, "the same node")
    await ws.send("key " + journal.FIVE)
    await asyncio.sleep(0.3)
    again.process.kill()
    again.process.wait()
    other = node(redis, "b")
    check(not other.wait_event(f"room {room.code} resumed", 1), "another node waits for the lease")
    other.stop()
    time.sleep(LEASE_S)
    other = node(redis, "b")
    check(other.wait_event(f"room {room.code} resumed"), "another node adopts the room once the lease lapsed")
    _, adopted_keys = await screen_is_the_runners(other, room.code, 2, room.second_secret, "another node")
    check(adopted_keys.count("wait:") == keys.count("wait:") + 1, "the key typed on the second node is kept")
    owner = redis.command("HGET", "tapatan:owners", room.code)
    check(owner and owner.startswith("b "), f"the room is b's in the store: {owner!r}")
    other.stop()
    redis.remove()


async def race():
    """Two nodes started together after the room's node died: exactly one runs it."""
    redis = Redis()
    first = node(redis, "a")
    room = await played_room(first)
    first.process.kill()
    first.process.wait()
    time.sleep(LEASE_S)
    for attempt in range(3):
        racers = [node(redis, name) for name in (f"b{attempt + 2}", f"c{attempt + 2}")]
        time.sleep(1)
        resumed = [racer for racer in racers if racer.wait_event(f"room {room.code} resumed", 0.1)]
        check(len(resumed) == 1, f"one node of two runs the room: {len(resumed)}")
        for racer in racers:
            racer.process.kill()
            racer.process.wait()
        time.sleep(LEASE_S)
    redis.remove()


async def gone():
    """A node killed is gone from the store at once (its connection closed with it): another
    node adopts its room at the first client that comes, long before its lease would lapse.
    A node only stalled keeps its connection and its lease: its room is adopted once the
    lease lapsed, and the stalled node, going on, writes nothing more to it."""
    redis = Redis()
    other = node(redis, "b")
    killed = node(redis, "a")
    room = await played_room(killed)
    killed.process.kill()
    killed.process.wait()
    started = time.monotonic()
    await screen_is_the_runners(other, room.code, 2, room.second_secret, "adopted after a kill")
    check(time.monotonic() - started < LEASE_S / 2, f"adopted at once: {time.monotonic() - started:.2f} s")
    stalled = node(redis, "c")
    room = await played_room(stalled)
    before = redis.command("GET", f"tapatan:room:{room.code}")
    os.kill(stalled.process.pid, signal.SIGSTOP)
    started = time.monotonic()
    while True:
        ws = await websockets.connect(other.url)
        await ws.send(f"hello 1 rejoin {room.code} 2 {room.second_secret}")
        code, _ = await common.closed_with(ws, 1)
        if code != 1012:
            break
        await asyncio.sleep(0.25)
    waited = time.monotonic() - started
    check(code is None and LEASE_S - 1.5 < waited < LEASE_S + 2, f"a stalled node's room waits for its lease: {code} after {waited:.2f} s")
    await ws.close()
    os.kill(stalled.process.pid, signal.SIGCONT)
    await room.first.send("key " + journal.TWO)
    check(stalled.wait_event(f"room {room.code} moved"), "the stalled node, going on, stops the room")
    after = redis.command("GET", f"tapatan:room:{room.code}") or ""
    check(after.startswith(before) and after.count("\nkey ") == before.count("\nkey "),
          f"nothing of the stalled node's is written: {after!r}")
    for server in (other, stalled):
        server.stop()
    redis.remove()


async def lost():
    """The store goes away while a room plays and comes back: the room plays on (the store's
    loss said once), and what the store missed is in it again, so the node killed after it
    and started again shows the players the screen they left."""
    redis = Redis()
    server = node(redis, "a")
    room = await played_room(server)
    redis.stop()
    check(await room.still_plays(), "the room plays on without the store")
    await room.first.send("key " + journal.THREE)
    await asyncio.sleep(0.3)
    said = [line for line in server.errors if "out of reach" in line]
    check(len(said) == 1, f"the loss is said once: {server.errors}")
    # A room opened meanwhile is the node's too once the store is back.
    late = await played_room(server)
    redis.start()
    until = time.monotonic() + 5
    while time.monotonic() < until and not any("answers again" in line for line in server.errors):
        time.sleep(0.05)
    check(any("answers again" in line for line in server.errors), f"the store's return is said: {server.errors}")
    time.sleep(0.3)
    status, keys = journal.get(server.port, f"/{room.code}.keys")
    stored = redis.command("GET", f"tapatan:room:{room.code}") or ""
    check(stored.count("\nkey ") == keys.count("wait:"), f"the store has every key again: {stored!r} {keys!r} {server.errors}")
    late_owner = redis.command("HGET", "tapatan:owners", late.code) or ""
    check(late_owner.startswith("a ") and await late.still_plays(),
          f"the room opened while the store was away is written and plays on: {late_owner!r} {server.events}")
    await killed_and_resumed(redis, server, room, "after the store came back")


async def again():
    """A room that plays again keeps each game in the store: the first finished, the second
    in play with the seats swapped, and a node started again under its name after a kill
    resumes the second on the runner's screen for its own keys, its number and score as
    they stood, and serves the first from the store."""
    redis = Redis()
    server = node(redis, "a")
    ann = await play.Client(server).connect("hello 1 new again")
    code, ann_secret = ann.lines[0].split()[2], ann.lines[0].split()[5]
    bob = await play.Client(server).connect(f"hello 1 join {code} again")
    bob_secret = bob.lines[0].split()[5]
    everyone = {"ann": ann, "bob": bob}
    await ann.keys(play.ENTER)
    for mine, theirs in [(1, 4), (2, 5)]:
        check(await bob.shows("PRESS A NUMBER"), "game 1 waits for a move")
        await ann.keys(play.CELL[mine])
        await asyncio.sleep(0.2)
        await bob.keys(play.CELL[theirs])
        await asyncio.sleep(0.2)
    await ann.keys(play.CELL[3])
    check(await bob.shows("WON"), "ann wins game 1")
    await bob.keys(play.SPACE)
    await play.through_the_credits(ann, everyone)
    await play.expect(everyone, "again", "again no no", "game 1's end")
    await ann.ws.send("again")
    await bob.ws.send("again")
    await play.expect({"bob": bob}, "game", "game 2 1", "game 2")
    finished = redis.command("GET", f"tapatan:game:{code}:1") or ""
    check("\nend game-over" in finished, f"game 1 is a finished game in the store: {finished!r}")
    # Game 2 in play: bob, in seat 1 now, starts it and places a symbol.
    check(await bob.shows("Press Any Key To Start Game"), "game 2's title")
    await bob.keys(play.ENTER)
    check(await ann.shows("PRESS A NUMBER"), "game 2 starts")
    await bob.keys(play.CELL[5])
    await asyncio.sleep(0.3)
    in_play = redis.command("GET", f"tapatan:room:{code}") or ""
    check(in_play and journal.secret_of(in_play, 1) == bob_secret, f"game 2's journal has bob in seat 1: {in_play!r}")
    owner = redis.command("HGET", "tapatan:owners", code) or ""
    check(owner.startswith("a "), f"the room is still a's: {owner!r}")
    server.process.kill()
    server.process.wait()
    again = node(redis, "a")
    check(again.wait_event(f"room {code} resumed"), "the node started again resumes the room")
    ws, keys = await screen_is_the_runners(again, code, 1, bob_secret, "game 2 resumed")
    check(keys.count("wait:") == in_play.count("\nkey "), f"the keys served are game 2's: {keys!r}")
    # Ann, in seat 2 of game 2, is told where the room is in its games: the score as it stood.
    ann = await play.Client(again).connect(f"hello 1 rejoin {code} 2 {ann_secret} again")
    check(await ann.line("game 2 2") and await ann.line("score 0 1"), f"ann rejoins game 2 as it stood: {ann.lines}")
    # Game 1 is served from the store alone now: this start never played it.
    status, first = journal.get(again.port, f"/{code}/1.keys")
    check(status == 200 and first.count("wait:") == finished.count("\nkey "), f"game 1 from the store: {first!r}")
    check(journal.get(again.port, f"/{code}/3.keys")[0] == 404, "no game 3")
    again.stop()
    redis.remove()


async def scripts():
    """The store forgets the node's scripts (SCRIPT FLUSH, as a replica promoted would have
    none) while a room plays: each record still lands, in its order, and nothing is said."""
    redis = Redis()
    server = node(redis, "a")
    room = await played_room(server)
    check(redis.command("SCRIPT", "FLUSH") == "OK", "the scripts are flushed")
    check(await room.still_plays(), "the room plays on")
    await room.first.send("key " + journal.THREE)
    await asyncio.sleep(0.3)
    status, keys = journal.get(server.port, f"/{room.code}.keys")
    stored = redis.command("GET", f"tapatan:room:{room.code}") or ""
    check(status == 200 and stored.count("\nkey ") == keys.count("wait:") and stored.count("\nkey ") >= 3,
          f"the store has every key: {stored!r} {keys!r}")
    check(not any("refuses" in line or "out of reach" in line for line in server.errors), f"nothing said: {server.errors}")
    await killed_and_resumed(redis, server, room, "after the scripts were flushed")


GROUPS = {"refusals": refusals, "resume": resume, "race": race, "gone": gone, "lost": lost, "again": again,
          "scripts": scripts}

if __name__ == "__main__":
    if not os.path.exists(REDIS) or not shutil.which("redis-cli"):
        print("skipped: redis-server (Debian's redis-server package) is missing")
        sys.exit(77)
    common.run_group(GROUPS)
