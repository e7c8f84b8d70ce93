#!/usr/bin/python3
"""Several nodes as one, through scripts/cluster: its own redis-server, HAProxy with the
shipped configuration and N nodes on 127.0.0.1. Rooms opened through the front land on
more than one node, and clients reach them wherever they run; a node killed mid-game (SIGKILL)
and every node restarted in turn (SIGTERM) lose no game: the players come back through the
front and see the runner's screen for the room's keys, and play the game to its end.

Usage: cluster_test.py TAPATAN GROUP, GROUP one of: spread, kill, ending, rolling, terminals.
Exits 77 (skipped) when redis-server or haproxy is missing.
"""
import asyncio
import os
import shutil
import subprocess
import sys
import time

import websockets

import journal_test as journal
import server_inputs_test as common
from server_inputs_test import check

TAPATAN = common.TAPATAN
CLUSTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "cluster")
LETTERS = "abcdefghjkmnpqrstuvwxyz23456789"


CLUSTERS = []


class Cluster:
    def __init__(self, nodes=3, cert=None):
        # The front on a port the script binds itself and names on its "front" line.
        self.port = None
        self.scheme = "https" if cert else "http"
        self.process = subprocess.Popen([CLUSTER, "--nodes", str(nodes), "--port", "0", "--tapatan", TAPATAN,
                                         *(["--cert", cert] if cert else [])],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        preexec_fn=common.ends_with_parent)
        CLUSTERS.append(self)
        self.pids = {}
        self.control = None
        until = time.monotonic() + 30
        while self.control is None and time.monotonic() < until:
            self.read_line()
        if self.control is None:
            raise SystemExit("scripts/cluster did not start: " + self.process.stderr.read())

    def read_line(self):
        line = self.process.stdout.readline()
        if not line:
            raise SystemExit("scripts/cluster ended: " + self.process.stderr.read())
        words = line.split()
        if words[:1] == ["node"]:
            self.pids[int(words[1])] = int(words[3])
        elif words[:1] == ["control"]:
            self.control = words[1]
        elif words[:1] == ["front"]:
            scheme, _, address = words[1].partition("://127.0.0.1:")
            check(scheme == self.scheme and address.isdigit(), f"the front: {line!r}")
            self.port = int(address) if address.isdigit() else None
        return words

    def tell(self, command):
        with open(self.control, "w") as fifo:
            fifo.write(command + "\n")

    def restart(self, k):
        old = self.pids[k]
        self.tell(f"restart {k}")
        self.ended(k, "exited with status 0")  # a node stopped with SIGTERM ends cleanly
        until = time.monotonic() + 20
        while self.pids[k] == old and time.monotonic() < until:
            self.read_line()
        check(self.pids[k] != old, f"node {k} started again")

    def node_of(self, code):
        return LETTERS.index(code[0]) + 1

    def ended(self, k, how):
        """The line that says node `k` ended, and how, comes next."""
        pid = self.pids[k]
        words = self.read_line()
        check(words == ["node", str(k), "pid", str(pid), "ended:", *how.split()], f"node {k} ended {how}: {words}")

    def stop(self):
        self.process.terminate()
        status = self.process.wait(20)
        check(status == 0, f"scripts/cluster stops cleanly: {status}")
        # Nothing said but what went wrong, and nothing did: not bash's word on a node killed.
        errors = self.process.stderr.read()
        check(errors == "", f"scripts/cluster stops in silence: {errors!r}")
        for pid in self.pids.values():
            check(not os.path.exists(f"/proc/{pid}") or "zombie" in open(f"/proc/{pid}/status").read().lower(),
                  f"node pid {pid} is stopped")

    def url(self, code=""):
        return f"ws://127.0.0.1:{self.port}/ws" + (f"/{code}" if code else "")

    def get(self, path):
        return journal.get(self.port, path)


class Player:
    """One seat of a room, reading all that comes to it."""

    def __init__(self, ws, code, seat, secret):
        self.ws, self.code, self.seat, self.secret = ws, code, seat, secret
        self.reader = asyncio.create_task(self._read())

    async def _read(self):
        try:
            async for message in self.ws:
                journal.screen_cells(self.ws, message)
        except websockets.ConnectionClosed:
            pass

    def screen(self):
        return journal.screen_cells(self.ws)

    async def send(self, key):
        await self.ws.send("key " + key)


async def greeted(ws, hello):
    await ws.send(hello)
    message = await asyncio.wait_for(ws.recv(), 5)
    fields = message.split("\n")[0].split()
    while "full" not in message.split("\n"):
        journal.screen_cells(ws, message)
        message = await asyncio.wait_for(ws.recv(), 5)
    journal.screen_cells(ws, message)
    return fields


async def open_room(cluster):
    """A room opened through the front (/ws), joined through its own URL (/ws/CODE)."""
    first = await websockets.connect(cluster.url())
    fields = await greeted(first, "hello 1 new")
    code, secret = fields[2], fields[5]
    second = await websockets.connect(cluster.url(code))
    other = await greeted(second, f"hello 1 join {code}")
    return Player(first, code, 1, secret), Player(second, code, 2, other[5])


async def come_back(cluster, player, seconds=40):
    """The player takes the seat back through the front, trying again as our clients do
    while the room moves (1012) or its node is not there. The bound is generous: on a loaded
    machine the proxy's health checks see a restarted node up again only seconds later."""
    journal.SCREENS.pop(id(player.ws), None)
    until = time.monotonic() + seconds
    while True:
        try:
            ws = await websockets.connect(cluster.url(player.code))
            await greeted(ws, f"hello 1 rejoin {player.code} {player.seat} {player.secret}")
            player.ws = ws
            player.reader = asyncio.create_task(player._read())
            return True
        except (websockets.ConnectionClosed, websockets.InvalidStatusCode, OSError, asyncio.TimeoutError) as why:
            if time.monotonic() > until:
                check(False, f"seat {player.seat} comes back within {seconds} s: {why!r}")
                return False
            await asyncio.sleep(0.25)


async def screens_are_the_runners(cluster, players, what):
    await asyncio.sleep(0.5)
    status, keys = cluster.get(f"/{players[0].code}.keys")
    check(status == 200, f"{what}: the room's keys through the front: {status}")
    wanted, _ = journal.runner_end(keys)
    for player in players:
        check(player.screen() == wanted, f"{what}: seat {player.seat} shows the runner's screen")
    return keys


async def play(players, moves):
    for seat, key in moves:
        await players[seat - 1].send(key)
        await asyncio.sleep(0.15)


async def spread():
    """Rooms opened through the front land on more than one node; each is reached through
    its own URL, its keys and page too; a join on /ws, as today's clients dial, reaches it
    after being told to come back at most a few times; a hello for another room than the
    URL's is refused."""
    cluster = Cluster(3)
    rooms = [await open_room(cluster) for _ in range(6)]
    nodes = {cluster.node_of(first.code) for first, _ in rooms}
    check(len(nodes) > 1, f"rooms land on more than one node: {nodes}")
    first, second = rooms[0]
    await play([first, second], [(1, journal.ENTER), (1, journal.ONE), (2, journal.FOUR)])
    await screens_are_the_runners(cluster, [first, second], "through the front")
    check(cluster.get(f"/{first.code}")[0] in (200, 404), "the room's page is served")
    came = None
    for attempt in range(12):
        ws = await websockets.connect(cluster.url())
        try:
            await greeted(ws, f"hello 1 join {first.code}")
            came = attempt
            break
        except websockets.ConnectionClosed as closed:
            check(closed.code == 1012, f"a join on /ws elsewhere is told to come back: {closed.code} {closed.reason}")
    check(came is not None, "a join on /ws reaches its room")
    ws = await websockets.connect(cluster.url(rooms[1][0].code))
    await ws.send(f"hello 1 join {first.code}")
    code, reason = await common.closed_with(ws)
    check(code == 4400, f"a hello for another room than the URL's is refused: {code} {reason}")
    cluster.stop()


async def kill():
    """A node killed mid-game: its room comes back on another node, every screen the
    runner's, and the game is played to its end there."""
    cluster = Cluster(3)
    players = await open_room(cluster)
    await play(players, [(1, journal.ENTER), (1, journal.ONE), (2, journal.FOUR), (1, journal.TWO)])
    keys_before = await screens_are_the_runners(cluster, players, "before the kill")
    home = cluster.node_of(players[0].code)
    os.kill(cluster.pids[home], 9)
    cluster.ended(home, "killed by signal 9")
    for player in players:
        await come_back(cluster, player)
    keys_after = await screens_are_the_runners(cluster, players, "on another node")
    check(keys_after == keys_before, "no key lost")
    await play(players, [(2, journal.FIVE), (1, journal.THREE)])  # player 1 wins
    await screens_are_the_runners(cluster, players, "the game ends on another node")
    check("\n" in cluster.get(f"/{players[0].code}.keys")[1], "the keys are there")
    cluster.stop()


async def ending():
    """Rooms whose node is killed after the game's last move, in the win box and in the
    credits: both seats come back on another node, their keys close the box and end the
    credits there, and every screen is the runner's for the room's keys."""
    cluster = Cluster(3)
    space = "39 20"
    for where, closing in [("the win box", []), ("the credits", [(2, space)])]:
        players = await open_room(cluster)
        await play(players, [(1, journal.ENTER), (1, journal.ONE), (2, journal.FOUR), (1, journal.TWO),
                             (2, journal.FIVE), (1, journal.THREE)])  # player 1 wins
        await asyncio.sleep(0.3)  # the win box's tone, then it waits for a key
        await play(players, closing)
        keys_before = cluster.get(f"/{players[0].code}.keys")[1]
        os.kill(cluster.pids[cluster.node_of(players[0].code)], 9)
        for player in players:
            await come_back(cluster, player)
        if not closing:
            check(await screens_are_the_runners(cluster, players, f"back in {where}") == keys_before, "no key lost")
        # The credits: a key part way through the curtain ends them.
        await play(players, [(1, space) if not closing else (1, journal.X)])
        await asyncio.sleep(0.5)
        if not closing:
            await play(players, [(2, journal.X)])
        for player in players:
            await asyncio.wait_for(player.reader, 10)
        await screens_are_the_runners(cluster, players, f"killed in {where}, the game's end")
        status, kept = cluster.get(f"/{players[0].code}.keys")
        check(kept.startswith(keys_before) and journal.runner_end(kept)[1] == 0, f"{where}: the game ends: {kept!r}")
        cluster.tell(f"start {cluster.node_of(players[0].code)}")
        cluster.read_line()
    cluster.stop()


async def rolling():
    """Every node stopped with SIGTERM and started again, one after another, with a game in
    play: the players come back each time and the game goes on to the runner's screens."""
    cluster = Cluster(3)
    players = await open_room(cluster)
    await play(players, [(1, journal.ENTER), (1, journal.ONE), (2, journal.FOUR)])
    moves = iter([[(1, journal.TWO)], [(2, journal.FIVE)], [(1, journal.THREE)]])
    for k in (1, 2, 3):
        cluster.restart(k)
        await asyncio.sleep(0.5)  # the stopped node's "come back" through the proxy
        for player in players:
            if player.reader.done():
                await come_back(cluster, player)
        await screens_are_the_runners(cluster, players, f"after node {k} restarted")
        await play(players, next(moves))
    await screens_are_the_runners(cluster, players, "after the rolling restart")
    cluster.stop()


class Watcher(Player):
    """Watches the room through the front, coming back as often as it is cut off; keeps the
    last seats line."""

    def __init__(self, cluster, code):
        self.cluster, self.code, self.seats = cluster, code, ""
        self.ws = None
        self.connections = 0  # how many times it has been let in
        self.reader = asyncio.create_task(self._watch())

    async def _watch(self):
        while True:
            try:
                self.ws = await websockets.connect(self.cluster.url(self.code))
                self.seats = ""
                self.connections += 1
                await self.ws.send(f"hello 1 join {self.code}")
                async for message in self.ws:
                    journal.screen_cells(self.ws, message)
                    for line in message.split("\n"):
                        if line.startswith("seats "):
                            self.seats = line
            except (websockets.ConnectionClosed, websockets.InvalidStatusCode, OSError):
                self.seats = ""
            await asyncio.sleep(0.25)

    async def until(self, seats, seconds=20, after=0):
        """The seats line starts with `seats` on a connection later than the `after`th."""
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            if self.connections > after and self.seats.startswith(seats):
                return True
            await asyncio.sleep(0.05)
        check(False, f"the seats come to {seats!r}: {self.seats!r}")
        return False

    async def until_screen(self, wanted, seconds=10):
        until = time.monotonic() + seconds
        while self.screen() != wanted and time.monotonic() < until:
            await asyncio.sleep(0.05)
        check(self.screen() == wanted, "the watcher sees the runner's screen")


async def until_kept(cluster, code, count, seconds=10):
    """The room's keys through the front come to `count`."""
    until = time.monotonic() + seconds
    while True:
        status, keys = cluster.get(f"/{code}.keys")
        if status == 200 and keys.count("wait:") >= count:
            return
        if time.monotonic() > until:
            check(False, f"the room keeps key {count}: {status} {keys!r}")
            return
        await asyncio.sleep(0.05)


async def terminals():
    """A whole game between two terminal clients through the front, their room's node killed
    (SIGKILL) part way: both come back by themselves through the front, the game goes on on
    another node and ends on the runner's screen for the room's keys, as a watcher sees it."""
    import rejoin_test
    cluster = Cluster(3)
    first, second = await open_room(cluster)
    code = first.code
    await first.send(journal.ENTER)  # past the title
    await asyncio.sleep(0.3)
    await first.ws.close()
    await second.ws.close()
    watcher = Watcher(cluster, code)
    await watcher.until("seats away away")
    terminals = [rejoin_test.start_in_terminal([TAPATAN, "--join", f"127.0.0.1:{cluster.port}/{code}", "--mute",
                                                "--rejoin", f"{player.seat}:{player.secret}"])
                 for player in (first, second)]
    await watcher.until("seats here here")

    kept = 1  # the Enter past the title

    # Each key waits until the room has kept it: the other terminal's next key must come
    # after it, and a loaded machine takes its time to pass a key through the front.
    async def typed(seat, key):
        nonlocal kept
        os.write(terminals[seat - 1][1], key)
        kept += 1
        await until_kept(cluster, code, kept)

    await typed(1, b"1")
    await typed(2, b"4")
    # Both terminals back on another node, as a watcher who came back after the kill sees
    # them: the seats line it had before the kill says nothing of that.
    connections = watcher.connections
    os.kill(cluster.pids[cluster.node_of(code)], 9)
    await watcher.until("seats here here", after=connections)
    for seat, key in [(1, b"2"), (2, b"5"), (1, b"3")]:  # player 1 wins
        await typed(seat, key)
    status, keys = cluster.get(f"/{code}.keys")
    check(status == 200 and keys.count("wait:") == 6, f"every key is kept: {status} {keys!r}")
    wanted, _ = journal.runner_end(keys)
    await watcher.until_screen(wanted)
    for pid, fd in terminals:
        os.write(fd, b"\x03")
        os.waitpid(pid, 0)
    watcher.reader.cancel()
    cluster.stop()


GROUPS = {"spread": spread, "kill": kill, "ending": ending, "rolling": rolling, "terminals": terminals}

if __name__ == "__main__":
    missing = [name for name in ("redis-server", "redis-cli", "haproxy") if not shutil.which(name)]
    if missing:
        print("skipped: missing " + ", ".join(missing) + " (Debian's redis-server and haproxy packages)")
        sys.exit(77)
    # What the script started goes with it (it cleans up on SIGTERM).
    common.run_group(GROUPS, lambda: [cluster.process.terminate() or cluster.process.wait(20) for cluster in CLUSTERS])
