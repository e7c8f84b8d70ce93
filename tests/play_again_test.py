#!/usr/bin/python3
"""Play again in one room on a game server on 127.0.0.1, through the protocol: three games
(a win, an Esc + Y, a walkover claimed from a player away past --away-limit), the seats
swapping each time, the score per person, a watcher following, each secret following its
person; then a player who leaves ends the room. And what clients of before see: the end, as
ever.

Usage: play_again_test.py TAPATAN
"""
import asyncio
import sys

import server_inputs_test as common
from server_inputs_test import Client, check

ENTER, SPACE, ESC, YES = "1c 0d", "39 20", "01 1b", "15 79"
CELL = {n: f"{n + 1:02x} {0x30 + n:02x}" for n in range(1, 10)}  # the digit keys


async def through_the_credits(first, everyone):
    check(await first.shows("vorental@example.org", 15), "the credits run")
    await first.keys(SPACE)


async def expect(everyone, start, wanted, what):
    for who, client in everyone.items():
        got = await client.take(start)
        check(got == wanted, f"{what}: {who} was sent {got!r}, not {wanted!r}")


async def main():
    server = common.Server("--away-limit", "1")
    ann = await Client(server).connect("hello 1 new again")
    code = ann.lines[0].split()[2]
    bob = await Client(server).connect(f"hello 1 join {code} again")
    bob_secret = bob.lines[0].split()[5]
    watcher = await Client(server).connect(f"hello 1 join {code}")
    everyone = {"ann": ann, "bob": bob, "the watcher": watcher}

    # Another game is asked for only once one ended.
    early = await Client(server).connect("hello 1 new again")
    await early.ws.send("again")
    await early.reader
    check(early.closed == (4400, "malformed: again before the game ended"), f"an early again: {early.closed}")

    # Game 1: ann plays 1 and wins in the placement.
    await ann.keys(ENTER)
    for mine, theirs in [(1, 4), (2, 5)]:
        check(await bob.shows("PRESS A NUMBER"), "the game waits for a move")
        await ann.keys(CELL[mine])
        await asyncio.sleep(0.2)
        await bob.keys(CELL[theirs])
        await asyncio.sleep(0.2)
    await ann.keys(CELL[3])
    check(await bob.shows("WON"), "ann wins")
    await bob.keys(SPACE)
    await through_the_credits(ann, everyone)
    await expect(everyone, "result", "result 1 line", "game 1")
    await expect(everyone, "score", "score 1 0", "game 1")
    await expect(everyone, "again", "again no no", "game 1's end")
    # One who comes in during the wait is told what the others were: the result first of all,
    # or its client shows the old game's screen and its A goes to a finished game.
    late = await Client(server).connect(f"hello 1 join {code}")
    told = [line.split(" ")[0] for line in late.lines if line.split(" ")[0] in ("result", "score", "kept", "again")]
    check(told[:1] == ["result"] and {"result 1 line", "score 1 0", "again no no"} <= set(late.lines),
          f"a watcher who joins during the wait: {late.lines}")
    await late.ws.close()
    await ann.ws.send("again")
    await expect(everyone, "again", "again yes no", "ann asked")
    await bob.ws.send("again")
    # Game 2: the seats swap, the score with them.
    await expect({"ann": ann}, "game", "game 2 2", "game 2")
    await expect({"bob": bob}, "game", "game 2 1", "game 2")
    await expect({"the watcher": watcher}, "game", "game 2 watch", "game 2")
    await expect(everyone, "score", "score 0 1", "game 2")
    check(server.wait_event(f"room {code} game 2"), "the server says game 2 started")
    check(await watcher.shows("Press Any Key To Start Game"), "the watcher sees game 2's title")

    # Bob drops and takes back his seat, seat 1 now, with the secret he was given at first.
    await bob.ws.close()
    check(server.wait_event(f"room {code} seat 1 left"), "bob left seat 1")
    # The line printed at the start names seat 2: refused, and told the seat the secret is for.
    await common.expect_close(server, f"hello 1 rejoin {code} 2 {bob_secret} again", 4409,
                              "seat taken: this secret is seat 1's now", "a rejoin of the seat bob had")
    bob = await Client(server).connect(f"hello 1 rejoin {code} 1 {bob_secret} again")
    check(bob.lines[0].startswith(f"welcome 1 {code} seat 1 {bob_secret}"), f"bob rejoins seat 1: {bob.lines[0]}")
    check(await bob.line("game 2 1") is not None and await bob.line("score 0 1") is not None,
          f"a rejoin is told which game it is in, and the score: {bob.lines}")
    everyone["bob"] = bob
    await bob.take("seats")
    # Bob, now player 1, quits: Esc + Y counts for nobody.
    await bob.keys(ENTER)
    check(await ann.shows("PRESS A NUMBER"), "game 2 starts")
    await bob.keys(ESC)
    check(await ann.shows("ARE YOU SURE TO EXIT"), "bob asks to quit")
    await bob.keys(YES)
    await through_the_credits(ann, everyone)
    await expect(everyone, "result", "result none quit", "game 2")
    await expect(everyone, "score", "score 0 1", "game 2")
    await bob.ws.send("again")
    await ann.ws.send("again")
    await expect({"ann": ann}, "game", "game 3 1", "game 3")
    await expect({"bob": bob}, "game", "game 3 2", "game 3")
    await expect(everyone, "score", "score 1 0", "game 3")

    # Game 3: bob walks away; past the limit ann may claim the game.
    check(await ann.shows("Press Any Key To Start Game"), "game 3's title")
    await ann.keys(ENTER)
    await bob.ws.close()
    check(await ann.line("claimable 1", 5) is not None, "ann may claim once bob is away past the limit")
    late = await Client(server).connect(f"hello 1 join {code}")
    check(await late.line("claimable 1") is not None, f"a watcher who joins is told of the claim: {late.lines}")
    await late.ws.close()
    await ann.ws.send("claim")
    del everyone["bob"]
    # Claimed, it is no longer there to claim: the clients' notices must stop naming its key.
    await expect(everyone, "claimable none", "claimable none", "the claim taken")
    await expect(everyone, "result", "result 1 walkover", "game 3")
    await expect(everyone, "score", "score 2 0", "game 3")
    # Ann wants no other: the room ends, and the watcher is told.
    await ann.ws.close()
    check(server.wait_event(f"room {code} closed game-over"), "the room ends when a player leaves after a game")
    check(await watcher.line("end game-over") is not None, "the watcher hears the room ended")

    # Clients that did not say `again`: the result, then the end, as before.
    old = await Client(server).connect("hello 1 new")
    old_code = old.lines[0].split()[2]
    other = await Client(server).connect(f"hello 1 join {old_code} again")
    await old.keys(ENTER)
    check(await other.shows("PRESS A NUMBER"), "the old client's game starts")
    await old.keys(ESC)
    check(await other.shows("ARE YOU SURE TO EXIT"), "the old client asks to quit")
    await old.keys(YES)
    await through_the_credits(old, {})
    check(server.wait_event(f"room {old_code} closed game-over", 5), "a room with a client of before ends at once")
    check(await old.line("end game-over") is not None, "the client of before gets its end")
    check(server.stop() == 0, "the server stops cleanly")


if __name__ == "__main__":
    asyncio.run(main())
    if common.FAILURES:
        for server in common.SERVERS:
            print("\n".join(server.errors))
        sys.exit(1)
    print("ok: play again")
