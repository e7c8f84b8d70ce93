#!/usr/bin/python3
"""A terminal client whose connection drops (a proxy between it and the server cuts every
connection once) takes its seat back by itself, and the game goes on.

Usage: rejoin_test.py TAPATAN
"""
import asyncio
import fcntl
import os
import pty
import struct
import sys
import termios
import threading

import server_inputs_test as common


class Proxy:
    """Forwards 127.0.0.1:port to the server; cut() drops every connection it carries."""

    def __init__(self, target_port):
        self.target_port = target_port
        self.writers = []

    async def start(self):
        self.server = await asyncio.start_server(self._carry, "127.0.0.1", 0)
        self.port = self.server.sockets[0].getsockname()[1]

    async def _carry(self, reader, writer):
        up_reader, up_writer = await asyncio.open_connection("127.0.0.1", self.target_port)
        self.writers += [writer, up_writer]

        async def pipe(source, sink):
            try:
                while data := await source.read(65536):
                    sink.write(data)
                    await sink.drain()
            except (ConnectionError, asyncio.CancelledError):
                pass
            sink.close()

        await asyncio.gather(pipe(reader, up_writer), pipe(up_reader, writer))

    def cut(self):
        for writer in self.writers:
            writer.transport.abort()
        self.writers = []


def start_in_terminal(args):
    """The client in a pseudo-terminal of 25 x 80; what it writes is read and thrown away."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.execv(args[0], args)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def drain():
        try:
            while os.read(fd, 65536):
                pass
        except OSError:
            pass

    threading.Thread(target=drain, daemon=True).start()
    return pid, fd


async def main():
    server = common.Server()
    room = await common.Room.open(server)
    # Player 2 leaves the test's own seat to the terminal client, which comes in through the proxy.
    await room.second.close()
    common.check(server.wait_event(f"room {room.code} seat 2 left"), "the test's player 2 leaves")
    proxy = Proxy(server.port)
    await proxy.start()
    pid, fd = start_in_terminal([common.TAPATAN, "--join", f"127.0.0.1:{proxy.port}/{room.code}", "--mute",
                                 "--rejoin", "2:" + room.second_secret])
    joined = lambda n: sum(1 for e in server.events if e == f"room {room.code} seat 2 joined") >= n
    for _ in range(100):
        if joined(2):
            break
        await asyncio.sleep(0.05)
    common.check(joined(2), "the terminal client takes seat 2")
    proxy.cut()
    for _ in range(100):
        if sum(1 for e in server.events if e == f"room {room.code} seat 2 left") >= 2:
            break
        await asyncio.sleep(0.05)
    for _ in range(100):
        if joined(3):
            break
        await asyncio.sleep(0.05)
    common.check(joined(3), "after the drop it takes seat 2 back by itself")
    common.check(os.waitpid(pid, os.WNOHANG) == (0, 0), "the client plays on")
    # Player 1 places; the rejoined player 2's key goes in through the terminal.
    await room.first.send("key 02 31")
    await room.frames_until(room.first, "PLAYER 2")
    os.write(fd, b"5")
    common.check(await room.frames_until(room.first, "PLAYER 1"), "player 2 plays from the rejoined terminal")
    os.write(fd, b"\x03")
    os.waitpid(pid, 0)
    server.stop()


if __name__ == "__main__":
    asyncio.run(main())
    if common.FAILURES:
        sys.exit(1)
    print("ok: rejoin")
