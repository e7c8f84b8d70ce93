#!/usr/bin/python3
"""Bad input to a game server on 127.0.0.1: each closes only the connection that sent it,
with its close code and reason, while a room beside it plays on.

Usage: server_inputs_test.py TAPATAN GROUP, GROUP one of the names in GROUPS below.
"""
import asyncio
import ctypes
import os
import re
import resource
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.request

from need_modules import need_module

websockets = need_module("websockets", "python3-websockets")

TAPATAN = sys.argv[1] if len(sys.argv) > 1 else "tapatan"
# How every server here runs its rooms, where the test is registered for each way.
ROOMS_AS = ["--rooms-as", os.environ["TAPATAN_TEST_ROOMS_AS"]] if os.environ.get("TAPATAN_TEST_ROOMS_AS") else []
FAILURES = []


SERVERS = []  # every server started, for their errors when something fails


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAILED:", what, flush=True)


def ends_with_parent():
    """In the child: SIGTERM when the test ends, however it ends."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Server:
    """tapatan --serve on a port of its own; its room events gathered as they come."""

    def __init__(self, *extra, read_events=True, program=None):
        # Nothing of a test's rooms is kept unless the test names a folder of its own.
        state = [] if "--state" in extra or "--store" in extra else ["--state", "none"]
        self.process = subprocess.Popen([program or TAPATAN, "--serve", "127.0.0.1:0", *state, *ROOMS_AS, *extra], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, preexec_fn=ends_with_parent)
        line = self.process.stderr.readline()
        match = re.search(r"serving on 127\.0\.0\.1:(\d+),", line)
        if not match:
            raise SystemExit("the server did not start: " + line)
        self.port = int(match.group(1))
        self.url = f"ws://127.0.0.1:{self.port}/ws"
        self.events = []
        # What it says on stderr after starting, for a failure to show (and so a server
        # that says much never waits on a full pipe).
        self.errors = []
        SERVERS.append(self)
        threading.Thread(target=self._read_errors, daemon=True).start()
        if read_events:
            self.read_events()

    def read_events(self):
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.events.append(line.rstrip("\n"))

    def _read_errors(self):
        for line in self.process.stderr:
            self.errors.append(line.rstrip("\n"))

    def wait_event(self, text, seconds=5):
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            if any(text in event for event in self.events):
                return True
            time.sleep(0.02)
        return False

    def stop(self):
        self.process.terminate()
        try:
            return self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return None


async def closed_with(ws, seconds=5):
    """The close code and reason the server ends `ws` with."""
    try:
        while True:
            await asyncio.wait_for(ws.recv(), seconds)
    except websockets.ConnectionClosed as closed:
        return closed.code, closed.reason
    except asyncio.TimeoutError:
        return None, "still open"


async def welcome(ws):
    """Reads up to the first whole screen; the welcome's fields."""
    message = await asyncio.wait_for(ws.recv(), 5)
    fields = message.split("\n")[0].split()
    while True:
        screen_text(ws, message)
        if "full" in message.split("\n"):
            return fields
        message = await asyncio.wait_for(ws.recv(), 5)


class Room:
    """Two players in a room of their own, to show it plays on whatever else happens. Both
    read everything the room sends as it comes, so neither is ever a slow reader."""

    @classmethod
    async def open(cls, server):
        room = cls()
        room.first = await websockets.connect(server.url)
        await room.first.send("hello 1 new")
        room.code = (await welcome(room.first))[2]
        room.second = await websockets.connect(server.url)
        await room.second.send(f"hello 1 join {room.code}")
        room.second_secret = (await welcome(room.second))[5]
        room.readers = [asyncio.create_task(room._read(ws)) for ws in (room.first, room.second)]
        await room.first.send("key 1c 0d")  # past the title
        await room.frames_until(room.second, "PLAYER 1")
        room.cells = iter([("02 31", "05 34"), ("03 32", "06 35")])
        return room

    async def _read(self, ws):
        try:
            async for message in ws:
                screen_text(ws, message)
        except websockets.ConnectionClosed:
            pass

    async def frames_until(self, ws, text, seconds=5):
        """Waits until the screen shows `text`; a player's name is looked for where the
        turn indicator stands, on the top row."""
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            shown = screen_text(ws, "")
            if text.startswith("PLAYER "):
                shown = shown.split("\n")[0]
            if text in shown:
                return True
            await asyncio.sleep(0.01)
        return False

    async def until_gone(self, ws, text, seconds=5):
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            if text not in screen_text(ws, ""):
                return True
            await asyncio.sleep(0.01)
        return False

    async def still_plays(self):
        """Player 1 then player 2 place a symbol; the other sees each."""
        mine, theirs = next(self.cells)
        await self.first.send("key " + mine)
        ok = await self.frames_until(self.second, "PLAYER 2")
        await self.second.send("key " + theirs)
        return ok and await self.frames_until(self.first, "PLAYER 1")


class RawClient:
    """A WebSocket client by hand, for what a library will not send (any Host) or will not
    leave undone (answering a ping). Blocking, with a timeout on every read."""

    def __init__(self, port, headers=None):
        headers = headers if headers is not None else {"Host": f"127.0.0.1:{port}"}
        self.sock = socket.create_connection(("127.0.0.1", port), 5)
        request = "GET /ws HTTP/1.1\r\n" + "".join(f"{k}: {v}\r\n" for k, v in headers.items()) + (
            "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: tapatan\r\n\r\n")
        self.sock.sendall(request.encode("latin-1"))
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self._more(5)
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        self.status = int(head.split(b" ")[1])

    def _more(self, seconds):
        self.sock.settimeout(seconds)
        data = self.sock.recv(65536)
        if not data:
            raise ConnectionError("closed")
        self.buffer += data

    def _take(self, count, seconds):
        while len(self.buffer) < count:
            self._more(seconds)
        taken, self.buffer = self.buffer[:count], self.buffer[count:]
        return taken

    def send(self, text, opcode=1):
        payload = text.encode() if isinstance(text, str) else text
        assert len(payload) < 126
        mask = b"\x01\x02\x03\x04"
        self.sock.sendall(bytes([0x80 | opcode, 0x80 | len(payload)]) + mask +
                          bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def frame(self, seconds=5):
        """(opcode, payload) of the next frame; None once the connection ends or is silent."""
        try:
            first, second = self._take(2, seconds)
            length = second & 0x7f
            if length == 126:
                length = int.from_bytes(self._take(2, seconds), "big")
            elif length == 127:
                length = int.from_bytes(self._take(8, seconds), "big")
            return first & 0x0f, self._take(length, seconds)
        except (OSError, ConnectionError):
            return None

    def text_until(self, word, seconds=5):
        """The text messages up to and with the first that has a line starting with `word`."""
        texts = []
        while (got := self.frame(seconds)) is not None:
            if got[0] == 1:
                texts.append(got[1].decode("latin-1"))
                if any(line.split(" ")[0] == word for line in texts[-1].split("\n")):
                    break
        return texts

    def closed_with(self, seconds=5):
        """The close code and reason, past whatever else comes; pings are not answered."""
        while (got := self.frame(seconds)) is not None:
            if got[0] == 8:
                return int.from_bytes(got[1][:2], "big"), got[1][2:].decode()
        return None, "no close"


SCREENS = {}


def screen_text(ws, message):
    """The screen `ws` shows once `message` is applied, as 25 lines of characters."""
    rows = SCREENS.setdefault(id(ws), [[" "] * 80 for _ in range(25)])
    for line in message.split("\n"):
        parts = line.split()
        if len(parts) == 4 and parts[0] == "cells":
            row, column, hexes = int(parts[1]), int(parts[2]), parts[3]
            for i in range(0, len(hexes), 4):
                rows[row][column + i // 4] = chr(int(hexes[i:i + 2], 16))
    return "\n".join("".join(row) for row in rows)


class Client:
    """One connection: the screen it shows and every line it was sent but the frames'."""

    def __init__(self, server, screen=None):
        self.server = server
        self.screen = screen or screen_text  # what applies a message to the screen shown
        self.lines = []
        self.closed = None

    async def connect(self, hello):
        self.ws = await websockets.connect(self.server.url)
        await self.ws.send(hello)
        self.reader = asyncio.create_task(self._read())
        await self.line("welcome")
        return self

    async def _read(self):
        try:
            async for message in self.ws:
                self.screen(self.ws, message)
                self.lines += [line for line in message.split("\n") if line.split(" ")[0] not in
                               ("frame", "full", "cells", "cursor", "tone", "hint", "")]
        except websockets.ConnectionClosed as closed:
            self.closed = (closed.rcvd.code, closed.rcvd.reason) if closed.rcvd else (1006, "")

    async def line(self, start, seconds=5):
        """The first line sent so far that starts so; waits for it."""
        for _ in range(int(seconds * 100)):
            for line in self.lines:
                if line.startswith(start):
                    return line
            await asyncio.sleep(0.01)
        return None

    async def take(self, start, seconds=5):
        """As line(), and forgets the lines up to it, so the next game's are its own."""
        found = await self.line(start, seconds)
        if found:
            del self.lines[:self.lines.index(found) + 1]
        return found

    async def shows(self, text, seconds=5):
        for _ in range(int(seconds * 100)):
            if text in screen_text(self.ws, ""):
                return True
            await asyncio.sleep(0.01)
        return False

    async def keys(self, *keys, pause=0.05):
        for key in keys:
            await self.ws.send("key " + key)
            await asyncio.sleep(pause)


async def expect_close(server, first, code, reason, what, origin=None, more=()):
    headers = {"Origin": origin} if origin else None
    ws = await websockets.connect(server.url, origin=origin) if origin else await websockets.connect(server.url)
    if first is not None:
        await ws.send(first)
    for message in more:
        await ws.send(message)
    got = await closed_with(ws)
    check(got[0] == code and got[1].startswith(reason), f"{what}: closed with {got}, not ({code}, {reason!r})")


async def messages():
    server = Server()
    room = await Room.open(server)
    big = "key 1c 0d\n" * 200
    cases = [
        ("x" * 5000, 1009, "message too big", "an oversize message"),
        (big, 1009, "message too big", "an oversize run of keys"),
        (b"\x00\x01binary", 4400, "malformed: binary", "a binary message"),
        ("hello", 4400, "malformed", "a hello with nothing in it"),
        ("hello 1 dance", 4400, "malformed: hello", "a hello asking for nothing known"),
        ("hello 7 new", 4401, "version 1 only", "another version"),
        ("hello  1 new", 4400, "malformed: hello", "a hello with two spaces"),
        ("key 1c 0d", 4400, "malformed: keys before hello", "keys before hello"),
        ("what is this", 4400, "malformed: unknown line", "a line of nothing known"),
        ("hello 1 join zzzzzzzzzz", 4404, "no such room", "a room that is not open"),
        (f"hello 1 rejoin {room.code} 2 " + "0" * 32, 4409, "seat taken", "a seat that is taken"),
        (f"hello 1 rejoin {room.code} 2 {room.second_secret}", 4409, "seat taken",
         "the right secret of a seat whose player answers"),
    ]
    for message, code, reason, what in cases:
        await expect_close(server, message, code, reason, what)
        check(await room.still_plays() if what in ("an oversize message", "a seat that is taken") else True,
              f"the room plays on after {what}")
    # A second hello, and keys of a seat that are not hex, after a good one.
    await expect_close(server, "hello 1 new", 4400, "malformed: a second hello", "a second hello",
                       more=["hello 1 new"])
    await expect_close(server, f"hello 1 join {room.code}", 4400, "malformed: key", "a key that is not hex",
                       more=["key zz 00"])
    # A player who left and comes back with the wrong secret, then the right one.
    await room.second.close()
    check(server.wait_event(f"room {room.code} seat 2 left"), "seat 2 left")
    await expect_close(server, f"hello 1 rejoin {room.code} 2 " + "f" * 32, 4409, "seat taken", "a wrong secret")
    check(server.stop() == 0, "the server stops cleanly on SIGTERM")


async def origins():
    server = Server("--origin", "http://friend.example")
    room = await Room.open(server)
    for origin, allowed in [("http://evil.example", False), ("null", False), ("http://friend.example", True),
                            (f"http://127.0.0.1:{server.port}", True), (f"https://127.0.0.1:{server.port}", False),
                            (f"http://localhost:{server.port}", True), ("http://127.0.0.1:1", False)]:
        ws = await websockets.connect(server.url, origin=origin)
        if allowed:
            await ws.send("hello 1 new")
            fields = await welcome(ws)
            check(fields[0] == "welcome", f"origin {origin} is let in")
            await ws.close()
        else:
            got = await closed_with(ws)
            check(got == (4403, "origin not allowed"), f"origin {origin}: {got}")
    # A page whose name an attacker points at 127.0.0.1 (DNS rebinding) sends its own name as
    # Host and Origin alike: the origin must be one of the server's names, whatever Host says.
    for host in ("evil.example", f"evil.example:{server.port}"):
        raw = RawClient(server.port, {"Host": host, "Origin": f"http://{host}"})
        check(raw.closed_with() == (4403, "origin not allowed"), f"a rebound name's origin, Host {host}")
    check(await room.still_plays(), "the room plays on past refused origins")
    server.stop()
    # A page opened from a file sends null: let in when the option names it.
    server = Server("--origin", "null")
    ws = await websockets.connect(server.url, origin="null")
    await ws.send("hello 1 new")
    check((await welcome(ws))[0] == "welcome", "null is let in with --origin null")
    server.stop()


def page_folder():
    import os
    import tempfile
    folder = tempfile.mkdtemp()
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write("<p>page</p>")
    return folder


def program_without_page():
    """A copy of tapatan in a folder of its own, its network module beside it: no page lies
    where it looks for one, wherever the tests run."""
    import os
    import shutil
    import tempfile
    folder = os.path.join(tempfile.mkdtemp(), "bin")
    os.mkdir(folder)
    shutil.copy(TAPATAN, os.path.join(folder, "tapatan"))
    os.symlink(os.path.join(os.path.dirname(os.path.realpath(TAPATAN)), "tapatan-net.so"),
               os.path.join(folder, "tapatan-net.so"))
    return os.path.join(folder, "tapatan")


async def names():
    """Links are built from the client's Host only when it is a host name or address with an
    optional port: anything else (an escape, a space) gives the listening address. Without a
    page no link offers one: the link's URL is the scheme alone, the event's a `-`."""
    server = Server("--page", page_folder())
    own = f"127.0.0.1:{server.port}"
    for host, shown in [(own, own), ("friend.example:8080", "friend.example:8080"), ("[::1]:99", "[::1]:99"),
                        ("x\x1b[31m", own), ("a b", own), ("a:b", own), ("a:99999", own), ("[::1", own)]:
        raw = RawClient(server.port, {"Host": host})
        raw.send("hello 1 new")
        links = [line for text in raw.text_until("link") for line in text.split("\n") if line.startswith("link ")]
        want = f"link http://{shown}/"
        check(len(links) == 1 and links[0].startswith(want) and len(links[0].split(" ")) == 3 and
              links[0].isprintable(), f"Host {host!r}: {links}, not {want}...")
        raw.sock.close()
    check(server.wait_event(f" open http://{own}/"), f"the page's address in the open event: {server.events}")
    server.stop()
    server = Server(program=program_without_page())
    own = f"127.0.0.1:{server.port}"
    raw = RawClient(server.port, {"Host": own})
    raw.send("hello 1 new")
    links = [line for text in raw.text_until("link") for line in text.split("\n") if line.startswith("link ")]
    check(len(links) == 1 and links[0].split(" ")[1] == "http://" and links[0].split(" ")[2].startswith(own + "/"),
          f"without a page the link names none: {links}")
    check(server.wait_event(f" open - {own}/"), f"without a page the open event names none: {server.events}")
    raw.sock.close()
    server.stop()


class Host:
    """tapatan --host in a terminal of its own (a pseudo-terminal whose screen is thrown away),
    with the port and room its friend's line names, and all it said."""

    def __init__(self, *extra, state="none"):
        import os
        import pty
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ["TERM"] = "xterm-256color"
            os.execv(TAPATAN, [TAPATAN, "--host", "127.0.0.1:0", "--state", state, "--mute", *ROOMS_AS, *extra])
        said = b""
        until = time.monotonic() + 10
        while not (match := re.search(rb"--join 127\.0\.0\.1:(\d+)/([a-z0-9]{10})", said)) and time.monotonic() < until:
            said += os.read(self.fd, 65536)
        if not match:
            raise SystemExit("the host did not say its room: " + said.decode(errors="replace"))
        self.port, self.code = int(match.group(1)), match.group(2).decode()
        self.said = said.decode(errors="replace")
        self.url = f"ws://127.0.0.1:{self.port}/ws"
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        import os
        try:
            while os.read(self.fd, 65536):
                pass
        except OSError:
            pass

    def running(self):
        import os
        return os.waitpid(self.pid, os.WNOHANG) == (0, 0)

    def stop(self):
        import os
        os.kill(self.pid, signal.SIGTERM)
        os.waitpid(self.pid, 0)


async def host():
    """--host serves its one room: its own client holds seat 1 from the start, a stranger's
    `new` is refused, and a stranger leaving does not end the host's game."""
    hosting = Host()
    stranger = await websockets.connect(hosting.url)
    await stranger.send("hello 1 new")
    check(await closed_with(stranger) == (4405, "one room only"), "a stranger cannot open a room on a host")
    friend = await websockets.connect(hosting.url)
    await friend.send(f"hello 1 join {hosting.code}")
    message = await asyncio.wait_for(friend.recv(), 5)
    check(message.split("\n")[0].split(" ")[3:5] == ["seat", "2"], f"the friend plays 2: {message[:60]}")
    seats = [line for line in message.split("\n") if line.startswith("seats ")]
    check(seats[:1] == ["seats here here 0"], f"the host is in seat 1: {seats}")
    await friend.close()
    await asyncio.sleep(0.5)
    check(hosting.running(), "the host plays on after its friend left")
    hosting.stop()


async def stalled_events():
    """A reader of the room events that reads nothing (a full pipe) holds up no room: rooms
    open and play on, the lines past what may wait are dropped, and the stream says how many
    once it is read again."""
    import fcntl
    server = Server(read_events=False)
    fcntl.fcntl(server.process.stdout.fileno(), 1031, 4096)  # F_SETPIPE_SZ: the smallest pipe
    rooms = []
    for _ in range(60):
        ws = await websockets.connect(server.url)
        await ws.send("hello 1 new")
        try:
            rooms.append((await asyncio.wait_for(welcome(ws), 3))[2])
        except asyncio.TimeoutError:
            break
        await ws.close()
    check(len(rooms) == 60, f"rooms open while nobody reads the events: {len(rooms)} of 60")
    room = await Room.open(server)
    check(await room.still_plays(), "a room plays on while nobody reads the events")
    server.read_events()
    check(server.wait_event(f"room {room.code} seat 2 joined"), "the events come once they are read")
    server.stop()


async def vanished():
    """A peer that vanished without a close (it answers no ping) loses its connection, and
    its seat is away; a rejoin with the right secret takes a seat whose connection answers no
    ping, and is refused one whose connection answers."""
    server = Server("--ping-timeout", "1")
    silent = RawClient(server.port)
    silent.send("hello 1 new")
    code = silent.text_until("welcome")[0].split("\n")[0].split(" ")[2]
    friend = await websockets.connect(server.url)  # answers pings by itself
    await friend.send(f"hello 1 join {code}")
    await welcome(friend)
    reading = asyncio.create_task(Room()._read(friend))
    left = await asyncio.get_running_loop().run_in_executor(None, server.wait_event, f"room {code} seat 1 left", 8)
    check(left, "a seat that answers no ping is dropped")
    check(not any(f"room {code} seat 2 left" in e for e in server.events), "a seat that answers pings is kept")
    reading.cancel()
    # The same seat silent and still connected, taken back by its secret.
    silent = RawClient(server.port)
    silent.send("hello 1 new")
    fields = silent.text_until("welcome")[0].split("\n")[0].split(" ")
    code, secret = fields[2], fields[5]
    started = time.monotonic()
    again = await websockets.connect(server.url)
    await again.send(f"hello 1 rejoin {code} 1 {secret}")
    try:
        fields = await welcome(again)
    except (websockets.ConnectionClosed, asyncio.TimeoutError) as why:
        fields = [repr(why)]
    check(fields[:5] == ["welcome", "1", code, "seat", "1"], f"a rejoin takes a silent seat: {fields}")
    check(time.monotonic() - started < 2.5, f"within the ping timeout: {time.monotonic() - started:.1f} s")
    check(silent.closed_with(3) in ((4409, "seat taken by a rejoin"), (None, "no close")), "the silent one is let go")
    room = await Room.open(server)
    await expect_close(server, f"hello 1 rejoin {room.code} 2 {room.second_secret}", 4409, "seat taken",
                       "a rejoin of a seat whose player answers")
    check(await room.still_plays(), "the player who answered plays on")
    server.stop()


async def guessing():
    server = Server()
    room = await Room.open(server)
    codes = ["abcdefghj" + c for c in "abcdefghjkmn"]
    got = []
    for code in codes:
        ws = await websockets.connect(server.url)
        await ws.send(f"hello 1 join {code}")
        got.append(await closed_with(ws))
    check(all(g == (4404, "no such room") for g in got[:10]), f"the first ten guesses: {got[:10]}")
    check(all(g == (4429, "too many attempts") for g in got[10:]), f"guesses past ten: {got[10:]}")
    # Past the limit even the right code is refused from that address for the minute.
    ws = await websockets.connect(server.url)
    await ws.send(f"hello 1 join {room.code}")
    check(await closed_with(ws) == (4429, "too many attempts"), "a right code from a guesser")
    # Without --trust-proxy a header naming another client changes nothing.
    ws = await websockets.connect(server.url, extra_headers={"X-Forwarded-For": "203.0.113.9"})
    await ws.send(f"hello 1 join {room.code}")
    check(await closed_with(ws) == (4429, "too many attempts"), "a guesser naming another address")
    check(await room.still_plays(), "the room plays on while codes are guessed")
    server.stop()

    # Behind a trusted proxy, each client is the address the proxy names last: one guesser
    # locks out only itself, however it spells the header's first entries.
    server = Server("--trust-proxy", "127.0.0.1")
    room = await Room.open(server)

    async def join(code, headers):
        ws = await websockets.connect(server.url, extra_headers=headers)
        await ws.send(f"hello 1 join {code}")
        try:
            return (await welcome(ws))[0]
        except websockets.ConnectionClosed as closed:
            return closed.code
    guesser = {"X-Forwarded-For": "203.0.113.9"}
    got = [await join(code, guesser) for code in codes[:11]]
    check(got == [4404] * 10 + [4429], f"a guesser behind the proxy: {got}")
    check(await join(room.code, {"X-Forwarded-For": "203.0.113.9, 198.51.100.2"}) == "welcome",
          "another client behind the proxy joins, its header's first entry the guesser's")
    check(await join(room.code, {"X-Forwarded-For": "198.51.100.2, 203.0.113.9"}) == 4429,
          "the guesser naming another client first is still the guesser")
    check(await join(room.code, {"Forwarded": 'for="[2001:db8::5]:4711"'}) == "welcome", "Forwarded names a client too")
    # Wrong secrets and seats that are connected are counted apart from codes that are not
    # open: a player whose rejoins were refused can still join a room.
    rejoiner = {"X-Forwarded-For": "192.0.2.44"}
    refused = []
    for _ in range(11):
        ws = await websockets.connect(server.url, extra_headers=rejoiner)
        await ws.send(f"hello 1 rejoin {room.code} 2 " + "f" * 32)
        refused.append((await closed_with(ws))[0])
    check(refused == [4409] * 10 + [4429], f"refused rejoins are limited: {refused}")
    check(await join(room.code, rejoiner) == "welcome", "refused rejoins do not count as guessed codes")
    check(await room.still_plays(), "the room plays on behind the proxy")
    server.stop()


async def flood():
    server = Server()
    room = await Room.open(server)
    other = await Room.open(server)
    # Player 2's keys during player 1's turn wait, past 64 they are dropped; more than a
    # hundred in a second is a flood.
    await other.second.send("key 05 34\n" * 90)
    await other.second.send("key 05 34\n" * 20)
    # A key held through the other's turn: more than may wait, fewer than a flood.
    held = await Room.open(server)
    await held.second.send("key 05 34\n" * 70)
    await asyncio.sleep(0.5)
    check(not held.second.closed, "a held key's repeats are not a flood")
    await asyncio.wait_for(other.second.wait_closed(), 5)
    got = (other.second.close_code, other.second.close_reason)
    check(got == (4429, "key flood"), f"a key flood: {got}")
    check(server.wait_event(f"room {other.code} seat 2 left"), "the flooder's seat is left")
    check(await room.still_plays(), "the other room plays on past a flood")
    # Watchers: each coming and going is told to all of them, so a room holds at most 100.
    watchers = []
    for _ in range(100):
        watchers.append(await websockets.connect(server.url))
        await watchers[-1].send(f"hello 1 join {room.code}")
        await welcome(watchers[-1])
    await expect_close(server, f"hello 1 join {room.code}", 4503, "room full", "a watcher past the most")
    await watchers.pop().close()
    ws = await websockets.connect(server.url)
    await ws.send(f"hello 1 join {room.code}")
    check((await welcome(ws))[3] == "watch", "a watcher in once one has left")
    server.stop()


async def slow_reader():
    server = Server("--max-backlog", "24")
    room = await Room.open(server)
    # A watcher that reads nothing, with the smallest receive buffer the system gives.
    import socket
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)
    sock.connect(("127.0.0.1", server.port))
    watcher = await websockets.connect(server.url, sock=sock, max_queue=1, read_limit=1024)
    await watcher.send(f"hello 1 join {room.code}")
    watcher.transport.pause_reading()
    # Keep the room busy: boxes open and close, until the watcher is dropped.
    until = time.monotonic() + 30
    await room.first.send("key 02 31")
    await room.frames_until(room.second, "PLAYER 2")
    import select
    hang_up = select.poll()
    hang_up.register(sock.fileno(), select.POLLRDHUP)

    def server_hung_up():  # its end closed, whatever still waits unread on ours
        return bool(hang_up.poll(0))

    cycles = 0
    while time.monotonic() < until and not server_hung_up():
        cycles += 1
        await room.second.send("key 02 31")  # a taken cell: the refusal box
        await room.frames_until(room.first, "INVALID")
        await room.second.send("key 39 20")  # closes it
        await room.until_gone(room.first, "INVALID")
    check(server_hung_up(), f"the server drops a watcher that reads nothing (after {cycles} boxes)")
    watcher.transport.resume_reading()
    got = await closed_with(watcher, 5)
    check(got[0] in (4430, 1006), f"a slow reader is dropped: {got}")
    check(got[0] != 4430 or got[1] == "slow reader", f"with its reason: {got}")
    await room.second.send("key 05 34")
    check(await room.frames_until(room.first, "PLAYER 1"), "the room plays on past a slow reader")
    server.stop()


async def idle():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8192), hard))
    server = Server()
    room = await Room.open(server)
    started = time.monotonic()
    idle = [await websockets.connect(server.url) for _ in range(1500)]
    check(await room.still_plays(), "a room plays on among 1500 silent connections")
    got = await asyncio.gather(*(closed_with(ws, 20) for ws in idle))
    check(all(g == (4408, "no hello") for g in got), f"silent connections are closed: {set(got)}")
    check(time.monotonic() - started < 20, "within the hello time")
    check(await room.still_plays(), "the room plays on after them")
    server.stop()


async def abandoned():
    server = Server("--room-timeout", "1")
    room = await Room.open(server)
    kept = await Room.open(server)
    await room.first.close()
    await room.second.close()
    check(server.wait_event(f"room {room.code} closed abandoned", 5), "an empty room ends after its timeout")
    ws = await websockets.connect(server.url)
    await ws.send(f"hello 1 join {room.code}")
    check(await closed_with(ws) == (4404, "no such room"), "an ended room cannot be joined")
    check(await kept.still_plays(), "a room with players in it plays on")
    server.stop()
    check(any(f"room {kept.code} closed server-stopping" in e for e in server.events), "rooms close when the server stops")


def http():
    import os
    import tempfile
    folder = tempfile.mkdtemp()
    os.mkdir(os.path.join(folder, "tests"))
    for name, body in [("index.html", "<p>page</p>"), ("game.wasm", "\0asm"), ("app.webmanifest", "{}"),
                       ("tests/probe.html", "<p>a test's page</p>"),
                       ("served_files.tsv", "index.html\ttext/html; charset=utf-8\ngame.wasm\tapplication/wasm\n"
                                            "app.webmanifest\tapplication/manifest+json\n")]:
        with open(os.path.join(folder, name), "w") as f:
            f.write(body)
    server = Server("--page", folder)
    base = f"http://127.0.0.1:{server.port}"

    def get(path):
        try:
            with urllib.request.urlopen(base + path, timeout=5) as answer:
                return answer.status, answer.headers.get("Content-Type"), answer.read()
        except urllib.error.HTTPError as error:
            return error.code, None, b""

    for path, status, kind in [("/", 200, "text/html"), ("/abcdefghjk", 200, "text/html"),
                               ("/game.wasm", 200, "application/wasm"),
                               ("/app.webmanifest", 200, "application/manifest+json"), ("/nothing.js", 404, None),
                               ("/%2e%2e/etc/passwd", 404, None), ("/tests/probe.html", 404, None),
                               ("/served_files.tsv", 404, None)]:
        got = get(path)
        check(got[0] == status and (kind is None or (got[1] or "").startswith(kind)), f"GET {path}: {got[:2]}")
    # The library's complaint about headers too long for it: one line of ours, not one a request.
    # (One socket thread: the library writes each line into one buffer of its own, unguarded,
    # which ThreadSanitizer would rightly report between two threads.)
    complaining = Server("--page", folder, "--threads", "1")
    for _ in range(3):
        sock = socket.create_connection(("127.0.0.1", complaining.port), 5)
        sock.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + b"a" * 9000 + b"\r\n\r\n")
        try:
            sock.recv(65536)
        except OSError:
            pass
        sock.close()
    time.sleep(0.3)
    check(len(complaining.errors) == 1 and complaining.errors[0].startswith("tapatan: ") and
          "headers" in complaining.errors[0], f"one line of ours for headers too long: {complaining.errors}")
    complaining.stop()
    # Requests sent before the first is answered (pipelining): every one answered, or the
    # first alone and the connection closed, so a client knows to ask again; none lost.
    for paths in (["/", "/nothing.js", "/abcdefghjk", "/"], ["/nothing.js", "/"]):
        sock = socket.create_connection(("127.0.0.1", server.port), 5)
        sock.sendall("".join(f"GET {p} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" for p in paths).encode())
        answers, closed = b"", False
        try:
            while data := sock.recv(65536):
                answers += data
            closed = True
        except socket.timeout:
            pass
        count = answers.count(b"HTTP/1.1 ")
        check(count == len(paths) or (count == 1 and closed), f"pipelined {paths}: {count} answers, closed {closed}")
        sock.close()
    server.stop()


async def tls():
    """--cert and --key: the page over https and the rooms over wss, on one port."""
    import os
    import ssl
    import tempfile
    folder = tempfile.mkdtemp()
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write("<p>page</p>")
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=127.0.0.1"], check=True, capture_output=True)
    # A certificate that cannot be read: said once, by us, with the library's reason.
    bad = os.path.join(folder, "bad.pem")
    with open(bad, "w") as f:
        f.write("not a certificate\n")
    # (The library leaks a little of a context it could not make: not looked for here.)
    said = subprocess.run([TAPATAN, "--serve", "127.0.0.1:0", "--threads", "2", "--cert", bad, "--key", key],
                          capture_output=True, text=True, timeout=10,
                          env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
    lines = said.stderr.splitlines()
    check(said.returncode == 1 and len(lines) == 1 and lines[0].startswith("tapatan: ") and "certificate" in lines[0],
          f"a bad certificate is said once: {lines}")
    server = Server("--page", folder, "--cert", cert, "--key", key)
    context = ssl.create_default_context(cafile=cert)
    context.check_hostname = False
    with urllib.request.urlopen(f"https://127.0.0.1:{server.port}/abcdefghjk", context=context, timeout=5) as answer:
        check(answer.status == 200 and answer.read() == b"<p>page</p>", "the page over https")
    ws = await websockets.connect(f"wss://127.0.0.1:{server.port}/ws", ssl=context,
                                  origin=f"https://127.0.0.1:{server.port}")
    await ws.send("hello 1 new")
    check((await welcome(ws))[0] == "welcome", "a room over wss, from the server's own https origin")
    server.stop()


async def threads():
    """Rooms whose players and watchers land on different socket threads play, and all hear
    the server stop, as on one thread."""
    for count in ("1", "4"):
        server = Server("--threads", count)
        rooms = [await Room.open(server) for _ in range(6)]
        watcher = await websockets.connect(server.url)
        await watcher.send(f"hello 1 join {rooms[0].code}")
        check((await welcome(watcher))[3] == "watch", "a watcher in")
        watching = asyncio.create_task(rooms[0]._read(watcher))
        played = await asyncio.gather(*(room.still_plays() for room in rooms))
        check(all(played), f"every room plays, {count} thread(s): {played}")
        until = time.monotonic() + 5
        while screen_text(watcher, "") != screen_text(rooms[0].first, "") and time.monotonic() < until:
            await asyncio.sleep(0.01)
        check(screen_text(watcher, "") == screen_text(rooms[0].first, ""), f"the watcher sees the game, {count} thread(s)")
        check(server.stop() == 0, f"the server stops cleanly, {count} thread(s)")
        readers = [task for room in rooms for task in room.readers] + [watching]
        await asyncio.wait_for(asyncio.gather(*readers), 5)
        clients = [ws for room in rooms for ws in (room.first, room.second)] + [watcher]
        told = [(ws.close_code, ws.close_reason) for ws in clients]
        check(all(t == (1001, "server stopping") for t in told), f"every client told, {count} thread(s): {told}")


async def stopping():
    """A server told to stop while clients keep opening rooms stops cleanly: rooms whose
    thread had started when the stop came are refused and their games ended."""
    async def open_rooms(server, answers):
        while True:
            try:
                ws = await websockets.connect(server.url)
                await ws.send("hello 1 new")
                answers.append((await welcome(ws))[0])
                await ws.close()
            except (OSError, websockets.WebSocketException, asyncio.TimeoutError, IndexError):
                return  # the server has gone
    for attempt in range(3):
        server = Server()
        answers = []
        openers = [asyncio.create_task(open_rooms(server, answers)) for _ in range(24)]
        await asyncio.sleep(0.5)
        status = await asyncio.get_running_loop().run_in_executor(None, server.stop)
        await asyncio.wait_for(asyncio.gather(*openers), 10)
        check(answers.count("welcome") > 0, f"rooms opened before the stop, attempt {attempt + 1}")
        check(status == 0, f"the server stops cleanly while rooms open, attempt {attempt + 1}: status {status}")


GROUPS = {"vanished": vanished, "stalled-events": stalled_events, "host": host, "names": names, "threads": threads, "tls": tls, "messages": messages, "origins": origins, "guessing": guessing, "flood": flood,
          "slow-reader": slow_reader, "idle": idle, "abandoned": abandoned, "stopping": stopping}

def show_server_errors():
    for server in SERVERS:
        if server.errors:
            print(f"the server on port {server.port} said:", *server.errors, sep="\n  ", flush=True)


def run_group(groups, cleanup=None):
    """Runs the group of `groups` named on the command line: "ok", or status 1 with what the
    servers said. `cleanup` runs when the group raised."""
    group = sys.argv[2]
    try:
        asyncio.run(groups[group]())
    except BaseException:
        show_server_errors()
        if cleanup:
            cleanup()
        raise
    if FAILURES:
        show_server_errors()
        sys.exit(1)
    print("ok:", group)


if __name__ == "__main__":
    group = sys.argv[2]
    try:
        if group == "http":
            http()
        else:
            asyncio.run(GROUPS[group]())
    except BaseException:
        show_server_errors()
        raise
    if FAILURES:
        show_server_errors()
        sys.exit(1)
    print("ok:", group)
