// Games in a room on a tapatan server on 127.0.0.1, played from the page in a headless
// Chromium and from a terminal: every front end in the room shows the script runner's
// screen for the keys typed so far, at every step.
//
// Environment (set by ctest): TAPATAN_WEB_PAGE, TAPATAN_CHROMIUM, TAPATAN_EXPECTED_RUN (as for
// browser_test.mjs), TAPATAN_BINARY (the program, which serves the rooms and plays at the
// terminal), TAPATAN_PTY_PLAYER (the terminal's driver).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { connect, createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { eventually, expectedRun, keyOf, launchChromium, removeScratch, wrongCells } from "./page_support.mjs";
import { allShow, children, openRoomPage, room, started, startServer, startTerminal, strip } from "./room_support.mjs";

const pageUrl = pathToFileURL(process.env.TAPATAN_WEB_PAGE).href;

// A room server that says only what a test tells it (127.0.0.1, a port of its own): it
// answers the WebSocket handshake and hands the socket to `talk`, which writes frames with
// sendFrame; of what the page sends it answers only a close, with a close. A plain HTTP
// request gets `http`'s answer ({ status, body }), readable from any origin. Closed by the test.
async function fakeRoomServer(talk, http = () => ({ status: 404, body: "" })) {
  const server = createServer((socket) => {
    let request = "";
    let frames = Buffer.alloc(0);
    socket.on("error", () => {});
    socket.on("data", (data) => {
      if (request === null) {
        // The page's frames: masked, so two bytes, the length's, then four of mask.
        frames = Buffer.concat([frames, data]);
        while (frames.length >= 2) {
          const short = frames[1] & 127;
          const start = short === 126 ? 8 : short === 127 ? 14 : 6;
          const length = short === 126 ? frames.readUInt16BE(2) : short === 127 ? Number(frames.readBigUInt64BE(2)) : short;
          if (frames.length < start + length) break;
          if ((frames[0] & 15) === 0x8) {
            if (!socket.closeSent) sendFrame(socket, 0x8, Buffer.alloc(0));
            socket.end();
          }
          frames = frames.subarray(start + length);
        }
        return;
      }
      request += data.toString("latin1");
      if (!request.includes("\r\n\r\n")) return;
      if (!/^Upgrade:/im.test(request)) {
        const { status, body } = http(request.split(" ")[1]);
        socket.end(`HTTP/1.1 ${status} -\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: ${body.length}\r\n` +
                   `Connection: close\r\n\r\n${body}`);
        return;
      }
      const key = /Sec-WebSocket-Key: *(\S+)/i.exec(request)[1];
      const accept = createHash("sha1").update(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest("base64");
      socket.write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
                   `Sec-WebSocket-Accept: ${accept}\r\nSec-WebSocket-Protocol: tapatan\r\n\r\n`);
      request = null;
      talk(socket);
    });
  });
  server.on("connection", (socket) => server.sockets = [...(server.sockets || []), socket]);
  const close = server.close.bind(server);
  server.close = (done) => { for (const socket of server.sockets || []) socket.destroy(); close(done); };
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return server;
}

// One unmasked frame, as a server sends it.
function sendFrame(socket, opcode, payload) {
  if (opcode === 0x8) socket.closeSent = true;  // a close is sent once, not again in answer
  const length = payload.length;
  const header = length < 126 ? Buffer.from([0x80 | opcode, length])
    : length < 65536 ? Buffer.from([0x80 | opcode, 126, length >> 8, length & 255])
    : Buffer.concat([Buffer.from([0x80 | opcode, 127, 0, 0, 0, 0]), Buffer.from([length >>> 24, (length >> 16) & 255, (length >> 8) & 255, length & 255])]);
  socket.write(Buffer.concat([header, payload]));
}

// A TCP relay to `address` on a port of its own, which can cut every connection through it
// at once: the network going away under a client, as far as the client can tell. Each
// connection goes to `relay.target`, which a test may change (a server started anew).
function startRelay(address) {
  const pairs = new Set();
  const relay = createServer((incoming) => {
    const [host, port] = relay.target.split(":");
    const outgoing = connect(Number(port), host);
    const pair = [incoming, outgoing];
    pairs.add(pair);
    for (const socket of pair) socket.on("error", () => {}).on("close", () => { pairs.delete(pair); pair.forEach((s) => s.destroy()); });
    incoming.pipe(outgoing);
    outgoing.pipe(incoming);
  });
  relay.target = address;
  relay.cut = () => { for (const pair of pairs) pair.forEach((socket) => socket.resetAndDestroy()); };
  return new Promise((resolve) => relay.listen(0, "127.0.0.1", () => {
    relay.address = `127.0.0.1:${relay.address().port}`;
    resolve(relay);
  }));
}

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  for (const child of children) child.kill("SIGKILL");
  removeScratch();
});

// Ctrl+C on the page, which leaves the room (its PC never sees it); resolves once the server
// has seen seat `seat` of room `code` go and the page's program has ended.
async function leaveWithCtrlC(page, server, code, seat) {
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyC");
  await page.keyboard.up("Control");
  await server.lines.next(new RegExp(`^room ${code} seat ${seat} left$`));
  await page.waitForFunction(() => tapatanPage.exitStatus !== null);
}

describe("a room on a server", () => {
  test("a whole game between a terminal and the page, watched, with the page dropped and back", async () => {
    const server = await startServer();
    const terminal = startTerminal(["--join", server.address]);
    const [, code] = await server.lines.next(/^room (\S+) open /);
    await server.lines.next(new RegExp(`^room ${code} seat 1 joined$`));

    const player = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
    await server.lines.next(new RegExp(`^room ${code} seat 2 joined$`));
    assert.equal((await room(player)).seat, 2);
    assert.equal(await strip(player), `You play 2 in room ${code}.`);
    const watcher = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
    await server.lines.next(new RegExp(`^room ${code} watcher joined$`));
    assert.equal((await room(watcher)).watching, true);
    assert.match(await strip(watcher), new RegExp(`^Watching room ${code}`));

    // Who types each key: the title takes either seat's, the moves only the mover's.
    const steps = [["terminal", "x"], ["terminal", "1"], ["page", "4"], ["terminal", "2"], ["page", "5"], ["drop"],
      ["terminal", "6"], ["page", "9"], ["terminal", "Tab"], ["terminal", "Tab"], ["terminal", "Up"],
      ["page", "k"], ["terminal", "x"]];
    const typed = [];
    await allShow(typed, [player, watcher], terminal);
    for (const [who, token] of steps) {
      if (who === "drop") {
        // The page goes away and comes back to its seat (the tab keeps its secret), and is
        // handed the whole screen at once.
        await player.reload();
        await server.lines.next(new RegExp(`^room ${code} seat 2 left$`));
        await server.lines.next(new RegExp(`^room ${code} seat 2 joined$`));
        await player.waitForFunction(() => tapatanPage.room && tapatanPage.room.frames > 0);
        assert.equal((await room(player)).seat, 2);
      } else if (who === "terminal") {
        await terminal.keys([token]);
        typed.push(token);
      } else {
        await player.keyboard.press(keyOf(token));
        typed.push(token);
      }
      // Once the credits' last key is in, the terminal shows its own end screen instead.
      const last = typed.length === steps.filter(([who]) => who !== "drop").length;
      await allShow(typed, [player, watcher], last ? null : terminal);
      if (typed.join(" ") === "x 1 4 2 5") {
        // The whole screen in words offers the players' keys to a player only: a watcher's go nowhere.
        for (const [page, offered] of [[player, true], [watcher, false]]) {
          await page.waitForFunction(() => document.getElementById("words-screen").textContent.includes("5 player 2"));
          const screen = await page.evaluate(() => document.getElementById("words-screen").textContent);
          assert.equal(screen.includes("Esc asks to quit"), offered, screen);
        }
      }
    }
    // The tones the page heard since its sound started (with its first key after the
    // reload), at the room's times: the runner's last tones, lasting as long within 10 ms.
    const heard = await player.evaluate(() => tapatanPage.toneLog);
    // A tone that lasts no time at all (a beep's end at the very moment the curtain's first
    // note starts) is heard by nobody; the room sends the speaker as each wait leaves it.
    const audible = expectedRun(typed).tones.filter((tone, i, all) => i + 1 === all.length || all[i + 1].t !== tone.t);
    const wanted = audible.slice(-heard.length);
    assert.ok(heard.length >= 8, `the win's tune is heard (${heard.length} tones)`);
    assert.deepEqual(heard.map((tone) => tone.hz), wanted.map((tone) => tone.hz));
    for (let i = 0; i + 1 < heard.length; ++i) {
      const got = heard[i + 1].t - heard[i].t, want = wanted[i + 1].t - wanted[i].t;
      assert.ok(Math.abs(got - want) <= 10, `tone ${i} (${heard[i].hz} Hz) lasted ${got} ms, the runner's ${want} ms`);
    }

    // The game's end: the room waits for both players to play again, and the page offers it
    // (a button and the key A). The terminal declines by leaving: the room ends, everyone is
    // told how the game went, and the pages end too.
    await player.waitForFunction(() => !document.getElementById("rematch").hidden);
    assert.match(await strip(player), /Game 1 is over: your friend won with three in a line\. .*Press A or Play again/);
    assert.match(await strip(player), /Score: you 0, your friend 1\./);
    assert.equal(await watcher.evaluate(() => document.getElementById("rematch").hidden), true);
    await player.keyboard.press("KeyA");
    await player.waitForFunction(() => document.getElementById("rematch").hidden);
    assert.match(await strip(player), /You asked for another game; waiting for your friend\./);
    await terminal.keys(["Esc"]);
    await server.lines.next(new RegExp(`^room ${code} closed game-over$`));
    for (const [page, winner] of [[player, "your friend"], [watcher, "player 1"]]) {
      await page.waitForFunction(() => tapatanPage.exitStatus !== null);
      assert.match(await strip(page), new RegExp(`has closed: Game 1 is over: ${winner} won with three in a line`));
      assert.deepEqual(page.errors, []);
    }
    // Playing again opens a new room on the same server.
    await Promise.all([watcher.waitForNavigation(), watcher.click("#again")]);
    const [, again] = await server.lines.next(/^room (\S+) open /);
    assert.notEqual(again, code);
    await watcher.waitForFunction(() => tapatanPage.room && tapatanPage.room.seat === 1);
    for (const page of [player, watcher]) await page.close();
    assert.equal((await terminal.command("exit 5000", /^\S+$/))[0], "0");
    server.kill("SIGTERM");
  });

  test("three games between a terminal and the page, watched: seats swap, the score follows, each game kept as played", async () => {
    const state = mkdtempSync(path.join(tmpdir(), "tapatan-games-"));
    const server = await startServer({ state, options: ["--away-limit", "1"] });
    const ann = startTerminal(["--join", server.address]);
    const [, code] = await server.lines.next(/^room (\S+) open /);
    await server.lines.next(new RegExp(`^room ${code} seat 1 joined$`));
    const bob = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
    await server.lines.next(new RegExp(`^room ${code} seat 2 joined$`));
    const watcher = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
    await server.lines.next(new RegExp(`^room ${code} watcher joined$`));
    const kept = async (game) => (await fetch(`http://${server.address}/${code}/${game}.keys`)).text();
    const keysOf = (script) => script.split("\n").filter((line) => line.startsWith("wait:")).map((line) => line.split(" ")[1]);

    // A game as typed, every front end on the runner's screen for its keys so far (the
    // terminal shows its own end screen once the game is over); then the game as the server
    // keeps it (/CODE/N.keys) is those very keys, and its runner's end the pages' screen.
    const play = async (game, steps) => {
      const typed = [];
      for (const [i, [who, token]] of steps.entries()) {
        if (who === "terminal") await ann.keys([token]);
        else await bob.keyboard.press(keyOf(token));
        typed.push(token);
        await allShow(typed, [bob, watcher], i + 1 === steps.length ? null : ann);
      }
      const script = await kept(game);
      assert.deepEqual(keysOf(script), typed, `game ${game} as kept: ${script}`);
      const expected = expectedRun([script]);
      for (const page of [bob, watcher]) assert.deepEqual(await wrongCells(page, expected), [], `game ${game}'s end as kept`);
    };
    const found = (game) => `Game ${game} can be found again at http://${server.address}/${code}/${game}.keys.`;
    // The end of game `game` on the strip of each page: how it went, the score, where it is kept.
    const ended = async (game, said) => {
      for (const [page, words, score] of said) {
        await page.waitForFunction((game) => new RegExp(`Game ${game} is over`).test(document.getElementById("strip").textContent), {}, game);
        const shown = await strip(page);
        for (const text of [words, score, found(game)]) assert.ok(shown.includes(text), `game ${game}: ${text} in ${shown}`);
      }
    };
    const again = async (game) => {
      await bob.waitForFunction(() => !document.getElementById("rematch").hidden);
      await ann.keys(["a"]);
      await bob.keyboard.press("KeyA");
      await server.lines.next(new RegExp(`^room ${code} game ${game}$`));
      await bob.waitForFunction((game) => tapatanPage.room.frames > 0 && tapatanPage.room.seat === (game % 2 ? 2 : 1), {}, game);
    };

    // Game 1: Ann at the terminal plays 1 and wins.
    await play(1, [["terminal", "x"], ["terminal", "1"], ["page", "4"], ["terminal", "2"], ["page", "5"],
      ["terminal", "3"], ["page", "Enter"], ["terminal", "x"]]);
    await ended(1, [[bob, "your friend won with three in a line", "Score: you 0, your friend 1."],
      [watcher, "player 1 won with three in a line", "Score: player 1 1, player 2 0."]]);
    await again(2);
    // Game 2: Bob on the page plays 1 now, and quits: counted for nobody.
    await play(2, [["page", "x"], ["page", "Esc"], ["page", "y"], ["terminal", "x"]]);
    await ended(2, [[bob, "it was quit, and counts for nobody", "Score: you 0, your friend 1."],
      [watcher, "it was quit", "Score: player 1 0, player 2 1."]]);
    await again(3);
    // Game 3: Ann plays 1 again, and walks away; past the limit Bob claims the game.
    await play(3, [["terminal", "x"]]);
    await ann.keys(["C-c"]);
    assert.equal((await ann.command("exit 5000", /^\S+$/))[0], "130");
    await bob.waitForFunction(() => !document.getElementById("claim").hidden);
    // The button, clicked as a person would; a page behind another gets no animation frames,
    // which puppeteer's own click waits for.
    await bob.$eval("#claim", (button) => button.click());
    await ended(3, [[bob, "you won by walkover", "Score: you 1, your friend 1."],
      [watcher, "player 2 won by walkover", "Score: player 1 1, player 2 1."]]);
    assert.deepEqual(keysOf(await kept(3)), ["x"], "the game claimed stopped where it was");
    // Bob wants no other: the room ends, and the watcher's strip still says where the game is.
    await bob.close();
    await server.lines.next(new RegExp(`^room ${code} closed game-over$`));
    await watcher.waitForFunction(() => tapatanPage.exitStatus !== null);
    assert.ok((await strip(watcher)).includes(found(3)), await strip(watcher));
    assert.deepEqual(watcher.errors, []);
    await watcher.close();
    server.kill("SIGTERM");
    rmSync(state, { recursive: true, force: true });
  });

  // The end of a game says much on the strip (how it went, the offer, the score, where the
  // game is kept): room the strip keeps from the start, so the picture never gives way.
  for (const [name, viewport, wholeStrip] of [
    ["a window 1 280 wide", { width: 1280, height: 720 }, true],
    ["a phone held upright", { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true }, true],
    // Too low for it all: the strip keeps two lines and scrolls the rest.
    ["a phone on its side", { width: 915, height: 412, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, isLandscape: true }, false]]) {
    test(`in ${name} the picture keeps its size when a game ends and the strip says where it is kept`, async () => {
      const state = mkdtempSync(path.join(tmpdir(), "tapatan-end-"));
      const server = await startServer({ state });
      const terminal = startTerminal(["--join", server.address]);
      const [, code] = await server.lines.next(/^room (\S+) open /);
      await server.lines.next(new RegExp(`^room ${code} seat 1 joined$`));
      const page = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
      await page.setViewport(viewport);
      const layout = async (when) => {
        // Two frames on, the resize observer has fitted the picture to the new layout.
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        const shot = await page.screenshot({ encoding: "base64" });
        writeFileSync(`room_${when}_${viewport.width}x${viewport.height}.png`, Buffer.from(shot, "base64"));  // to look at
        return page.evaluate(() => {
          const canvas = document.getElementById("screen"), strip = document.getElementById("strip");
          return { canvas: [canvas.width, canvas.height, canvas.style.width, canvas.style.height],
                   // All it says is in sight, in the room its box keeps.
                   stripFits: strip.scrollHeight <= strip.parentElement.clientHeight,
                   pageFits: document.documentElement.scrollHeight <= innerHeight };
        });
      };
      const before = await layout("start");
      assert.deepEqual([before.stripFits, before.pageFits], [true, true], "before the game");
      const steps = [["terminal", "x"], ["terminal", "1"], ["page", "4"], ["terminal", "2"], ["page", "5"],
        ["terminal", "3"], ["page", "Enter"], ["terminal", "x"]];
      const typed = [];
      for (const [who, token] of steps) {
        if (who === "terminal") await terminal.keys([token]);
        else await page.keyboard.press(keyOf(token));
        typed.push(token);
        await allShow(typed, [], typed.length < steps.length ? terminal : null);
      }
      await page.waitForFunction((where) => document.getElementById("strip").textContent.includes(where) &&
                                            !document.getElementById("rematch").hidden, {}, `${code}/1.keys.`);
      const end = await layout("end");
      assert.deepEqual(end.canvas, before.canvas, "the picture's size at the game's end");
      assert.deepEqual([end.stripFits, end.pageFits], [wholeStrip, true], `the strip's room: ${await strip(page)}`);
      assert.deepEqual(page.errors, []);
      await page.close();
      assert.equal((await terminal.command("exit 5000", /^\S+$/))[0], "0");
      server.kill("SIGTERM");
      rmSync(state, { recursive: true, force: true });
    });
  }

  test("a room opened from the page: the friend's link on the strip, served by the server, joins it", async () => {
    const server = await startServer();
    const host = await openRoomPage(browser, `${pageUrl}?join=${server.address}`);
    const [, code, link, join] = await server.lines.next(/^room (\S+) open (\S+) (\S+)$/);
    assert.equal(link, `http://${server.address}/${code}`);
    assert.equal(join, `${server.address}/${code}`);
    assert.deepEqual(await room(host), { code, seat: 1, watching: false, frames: 1 });
    const words = await strip(host);
    assert.ok(words.includes(link) && words.includes(`tapatan --join ${join}`), words);
    // The page now names its room, so a reload comes back to it.
    assert.ok(host.url().endsWith(`?join=${server.address}/${code}`), host.url());

    const friend = await openRoomPage(browser, link);
    await server.lines.next(new RegExp(`^room ${code} seat 2 joined$`));
    assert.equal((await room(friend)).seat, 2);
    await host.waitForFunction((code) => document.getElementById("strip").textContent === `You play 1 in room ${code}.`,
                               {}, code);
    await host.keyboard.press("KeyX");
    await friend.keyboard.press("Digit5");  // not the friend's turn: it waits for theirs
    await host.keyboard.press("Digit1");
    await allShow(["x", "1", "5"], [host, friend]);

    // Ctrl+C leaves the room and never reaches its PC; the other player is told.
    await leaveWithCtrlC(friend, server, code, 2);
    assert.equal(await strip(friend), "You left the room.");
    assert.ok(friend.url().endsWith(`/${code}?join=${server.address}`), `playing again opens a new room: ${friend.url()}`);
    await host.waitForFunction(() => /Player 2 dropped out/.test(document.getElementById("strip").textContent));
    await allShow(["x", "1", "5"], [host]);
    for (const page of [host, friend]) {
      assert.deepEqual(page.errors, []);
      await page.close();
    }
    server.kill("SIGTERM");
  });

  test("the computer in a room takes the empty seat and moves; the page plays against it, a terminal watches", async () => {
    const server = await startServer();
    const page = await openRoomPage(browser, `${pageUrl}?join=${server.address}&computer`);
    const [, code] = await server.lines.next(/^room (\S+) open /);
    assert.equal((await room(page)).seat, 1);
    // The computer answers with a cell of its choosing: whichever it is, the page shows what
    // the runner shows when that cell is typed for player 2.
    const answered = async (typed) => {
      const free = ["1", "2", "3", "4", "5", "6", "7", "8", "9"].filter((cell) => !typed.includes(cell));
      const candidates = free.map((cell) => ({ cell, expected: expectedRun([...typed, cell]) }));
      let found;
      await eventually(`the computer's answer to ${typed.join(" ")}`, async () => {
        for (const { cell, expected } of candidates)
          if ((await wrongCells(page, expected)).length === 0) return (found = cell, []);
        return ["no free cell's screen"];
      });
      return found;
    };
    // A terminal watches the room.
    const terminal = startTerminal(["--join", `${server.address}/${code}`]);
    await server.lines.next(new RegExp(`^room ${code} watcher joined$`));
    const typed = ["x", "5"];
    for (const token of typed) await page.keyboard.press(keyOf(token));
    typed.push(await answered(typed));
    await allShow(typed, [page], terminal);
    const next = ["1", "3", "7", "9", "2", "4"].find((cell) => !typed.includes(cell));
    await page.keyboard.press(keyOf(next));
    typed.push(next);
    typed.push(await answered(typed));
    await allShow(typed, [page], terminal);
    assert.deepEqual(page.errors, []);
    await page.close();
    await server.lines.next(new RegExp(`^room ${code} seat 1 left$`));
    terminal.stdin.end();  // the player ends, and its terminal with it
    server.kill("SIGTERM");
  });

  test("a connection lost under the page comes back by itself: a player to the seat, a watcher to watch", async () => {
    const server = await startServer();
    const relay = await startRelay(server.address);
    const page = await openRoomPage(browser, `${pageUrl}?join=${relay.address}`);
    const [, code] = await server.lines.next(/^room (\S+) open /);
    await server.lines.next(new RegExp(`^room ${code} seat 1 joined$`));
    const friend = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
    const watcher = await openRoomPage(browser, `${pageUrl}?join=${relay.address}/${code}`);
    await server.lines.next(new RegExp(`^room ${code} watcher joined$`));
    relay.cut();
    await server.lines.next(new RegExp(`^room ${code} seat 1 left$`));
    await server.lines.next(new RegExp(`^room ${code} seat 1 joined$`));
    await server.lines.next(new RegExp(`^room ${code} watcher joined$`));
    await page.waitForFunction((code) => document.getElementById("strip").textContent === `You play 1 in room ${code}.`,
                               {}, code);
    // The server counts the watcher in before the page has read its welcome.
    await watcher.waitForFunction((code) => document.getElementById("strip").textContent.startsWith(`Watching room ${code}`),
                                  {}, code);
    await page.keyboard.press("KeyX");
    await page.keyboard.press("Digit5");
    await allShow(["x", "5"], [page, friend, watcher]);
    for (const each of [page, friend, watcher]) {
      assert.deepEqual(each.errors, []);
      await each.close();
    }
    relay.close();
    server.kill("SIGTERM");
  });

  test("a server that restarts keeps the room, stopped or killed: the pages come back to their seats", async () => {
    const state = mkdtempSync(path.join(tmpdir(), "tapatan-state-"));
    let server = await startServer({ state });
    // The pages reach the server at an address that stays while it restarts: a relay of the
    // test's own, which holds its port all along. The server started again takes a port of
    // its own too, never the one the last left, which anything else on the machine may have
    // taken meanwhile.
    const relay = await startRelay(server.address);
    const page = await openRoomPage(browser, `${pageUrl}?join=${relay.address}`);
    const [, code] = await server.lines.next(/^room (\S+) open /);
    const friend = await openRoomPage(browser, `${pageUrl}?join=${relay.address}/${code}`);
    await server.lines.next(new RegExp(`^room ${code} seat 2 joined$`));
    await page.keyboard.press("KeyX");
    await page.keyboard.press("Digit5");
    const typed = ["x", "5"];
    await allShow(typed, [page, friend]);
    // A stop tells the pages the game is kept; a kill only drops them. Either way they come
    // back by themselves to the room the journal kept, and play on.
    for (const [signal, by, key] of [["SIGTERM", friend, "1"], ["SIGKILL", page, "2"]]) {
      const stopped = new Promise((resolve) => server.on("exit", resolve));
      server.kill(signal);
      await stopped;
      if (signal === "SIGTERM")
        for (const each of [page, friend])
          await each.waitForFunction(() => /server is restarting; your game is kept/.test(document.getElementById("strip").textContent));
      server = await startServer({ state });
      relay.target = server.address;
      await server.lines.next(new RegExp(`^room ${code} resumed$`));
      await server.lines.next(new RegExp(`^room ${code} seat [12] joined$`), 20000);
      await server.lines.next(new RegExp(`^room ${code} seat [12] joined$`), 20000);
      // Seated again as the page sees it: a key before that would be typed into nothing.
      for (const [each, seat] of [[page, 1], [friend, 2]])
        await each.waitForFunction((text) => document.getElementById("strip").textContent === text, { timeout: 20000 },
                                   `You play ${seat} in room ${code}.`);
      await by.keyboard.press(`Digit${key}`);
      typed.push(key);
      await allShow(typed, [page, friend]);
    }
    for (const each of [page, friend]) {
      assert.deepEqual(each.errors, []);
      await each.close();
    }
    relay.close();
    server.kill("SIGTERM");
    rmSync(state, { recursive: true, force: true });
  });

  test("a closed room's page plays its kept game again, with the analysis --analyse prints beside it", async () => {
    const state = mkdtempSync(path.join(tmpdir(), "tapatan-state-"));
    const server = await startServer({ state });
    const host = await openRoomPage(browser, `${pageUrl}?join=${server.address}`);
    const [, code] = await server.lines.next(/^room (\S+) open /);
    const friend = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
    await server.lines.next(new RegExp(`^room ${code} seat 2 joined$`));
    // Player 1 makes a line in the placement, with two mistakes on the way; a key closes the
    // win box and one the credits. The host leaves while the room waits for another game.
    const typed = [];
    for (const [page, token] of [[host, "x"], [host, "1"], [friend, "4"], [host, "2"], [friend, "5"], [host, "3"],
                                 [friend, "x"], [host, "x"]]) {
      await page.keyboard.press(keyOf(token));
      typed.push(token);
      await allShow(typed, [host]);
    }
    await host.waitForFunction(() => !document.getElementById("rematch").hidden);
    await leaveWithCtrlC(host, server, code, 1);
    await server.lines.next(new RegExp(`^room ${code} closed `));
    await friend.waitForFunction(() => tapatanPage.exitStatus !== null);

    const answer = await fetch(`http://${server.address}/${code}.keys`);
    assert.equal(answer.status, 200);
    const keys = await answer.text();
    const scriptFile = `${state}.keys`;
    writeFileSync(scriptFile, keys);
    const analysed = spawnSync(process.env.TAPATAN_BINARY, ["--analyse", scriptFile], { encoding: "utf8" });
    assert.equal(analysed.status, 0, analysed.stderr);
    assert.match(analysed.stdout, /^3 .* mistake, best 3$/m);

    // The room's own address now shows its game, to the end, as the runner plays the keys.
    const replay = await browser.newPage();
    replay.errors = [];
    replay.on("pageerror", (error) => replay.errors.push(error.message));
    await replay.setViewport({ width: 1200, height: 800 });
    await replay.goto(`http://${server.address}/${code}`);
    await replay.waitForFunction(() => tapatanPage.exitStatus !== null, { polling: 50, timeout: 60000 });
    assert.deepEqual(await wrongCells(replay, expectedRun(keys)), []);
    assert.equal(await strip(replay), `Room ${code} has closed, and the game here has ended. Enter opens a new room on its server.`);
    // The analysis beside it: the same lines in cells, the ending and the players' lines.
    const shown = await replay.evaluate(() => [
      ...Array.from(document.querySelectorAll("#analysis tbody tr"), (row) => Array.from(row.cells, (cell) => cell.textContent).join(" ")),
      ...Array.from(document.querySelectorAll("#analysis-end p"), (line) => line.textContent)]);
    const printed = analysed.stdout.trimEnd().split("\n").slice(1);
    assert.deepEqual(shown.map((line) => line.replace(/\s+/g, " ").trim()), printed.map((line) => line.replace(/\s+/g, " ").trim()));
    assert.deepEqual(replay.errors, []);
    for (const page of [host, friend, replay]) await page.close();
    server.kill("SIGTERM");
    rmSync(state, { recursive: true, force: true });
    rmSync(scriptFile);
  });

  test("hints on the page's strip and a terminal's row 26 while both seats asked, on none where one did not", async () => {
    const server = await startServer();
    for (const pageAsks of [true, false]) {
      const terminal = startTerminal(["--join", server.address, "--hints"]);
      const [, code] = await server.lines.next(/^room (\S+) open /);
      await server.lines.next(new RegExp(`^room ${code} seat 1 joined$`));
      const player = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}${pageAsks ? "&hints=1" : ""}`);
      await server.lines.next(new RegExp(`^room ${code} seat 2 joined$`));
      // A watcher asks for nothing: it sees what the room shows.
      const watcher = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
      await server.lines.next(new RegExp(`^room ${code} watcher joined$`));
      const typed = [];
      for (const [who, token, hint] of [["terminal", "x", "player 1 to move: wins in 9, best 5"],
                                        ["terminal", "5", "player 2 to move: loses in 8, best 1"],
                                        ["page", "1", "player 1 to move: wins in 7, best 6"]]) {
        if (who === "terminal") await terminal.keys([token]);
        else await player.keyboard.press(keyOf(token));
        typed.push(token);
        // The screens are the other tests' concern (a strip of two lines draws the canvas
        // smaller); here the room has moved on once the terminal shows it.
        await allShow(typed, [], terminal);
        for (const page of [player, watcher]) {
          if (pageAsks) {
            await page.waitForFunction((hint) => document.getElementById("strip").textContent.endsWith(` · ${hint}`), {}, hint);
          } else {
            await new Promise((resolve) => setTimeout(resolve, 200));
            assert.doesNotMatch(await strip(page), /to move/);
          }
        }
        const row26 = (await terminal.screen())[25];
        if (pageAsks) assert.ok(row26.includes(hint.slice(0, 20)), row26);
        else assert.doesNotMatch(row26, /to move/);
      }
      // A page that leaves the room (Ctrl+C) keeps none of the room's hint on its strip.
      await leaveWithCtrlC(player, server, code, 2);
      assert.equal(await strip(player), "You left the room.");
      for (const page of [player, watcher]) {
        assert.deepEqual(page.errors, []);
        await page.close();
      }
      terminal.stdin.end();
    }
    server.kill("SIGTERM");
  });

  test("a page that cannot join says why on its strip", async () => {
    const server = await startServer();
    // Without --origin null a page opened from a file is refused.
    const strict = started(process.env.TAPATAN_BINARY, ["--serve", "127.0.0.1:0", "--state", "none"], "pipe");
    const [, strictAddress] = await strict.errorLines.next(/serving on (127\.0\.0\.1:\d+)/);
    // A port that was just free and that nothing listens on any more.
    const closed = await startRelay("127.0.0.1:1");
    const nobody = closed.address;
    await new Promise((resolve) => closed.close(resolve));
    // A code with no room: there was no game to end, and nothing to play again.
    for (const [join, words, playsAgain] of [
      [`${server.address}/abcdefghjk`, "No room abcdefghjk here.", false],
      [`${strictAddress}`, "Left the room: origin not allowed (4403).", true],
      [`${nobody}/abcdefghjk`, "Left the room: the server cannot be reached (1006).", true],
    ]) {
      const page = await browser.newPage();
      await page.goto(`${pageUrl}?join=${join}`);
      await page.waitForFunction(() => tapatanPage.exitStatus !== null, { timeout: 10000 });
      assert.equal(await strip(page), words, join);
      assert.equal(await page.evaluate(() => !document.getElementById("ended").hidden), playsAgain, join);
      await page.close();
    }
    strict.kill("SIGTERM");
    server.kill("SIGTERM");
  });

  test("a server's words reach the strip only as text: hostile lines refused, a close reason escaped", async () => {
    const welcome = `welcome 1 abcdefghjk seat 1 ${"a".repeat(32)}\n`;
    const link = "link http://127.0.0.1:1/abcdefghjk 127.0.0.1:1/abcdefghjk\nseats here empty 0\n";
    // A browser takes only well-formed UTF-8 in a text message or a reason: C1 goes as UTF-8.
    for (const [what, message, close, words] of [
      ["ESC in a line it cannot read", welcome + "seats \x1b[31mPWNED\n", null,
       "The server sent what this page cannot read (bad seats: seats \\x1B[31mPWNED)."],
      ["C1 CSI in the link", welcome + "link http://h/\u009b2J h:1\n", null,
       "The server sent what this page cannot read (a bad link: link http://h/\\xC2\\x9B2J h:1)."],
      ["C1 in a hint", welcome + link + "hint best \u009b2J\n", null,
       "The server sent what this page cannot read (a bad hint: hint best \\xC2\\x9B2J)."],
      ["ESC and C1 in the close reason", welcome + link, "\x1b]0;PWNED\x07\u009b31m",
       "Left the room: \\x1B]0;PWNED\\x07\\xC2\\x9B31m (4000)."],
      ["a message over 256 KiB", welcome + link + "x".repeat(300 * 1024), null,
       "The server sent a message larger than any room sends."],
    ]) {
      const server = await fakeRoomServer((socket) => {
        sendFrame(socket, 0x1, Buffer.from(message));
        if (close !== null) {
          const reason = Buffer.from(close);
          const payload = Buffer.alloc(2 + reason.length);
          payload.writeUInt16BE(4000, 0);
          reason.copy(payload, 2);
          setTimeout(() => sendFrame(socket, 0x8, payload), 300);
        }
      });
      const page = await browser.newPage();
      await page.goto(`${pageUrl}?join=127.0.0.1:${server.address().port}`);
      await page.waitForFunction(() => tapatanPage.exitStatus !== null, { timeout: 10000 });
      assert.equal(await strip(page), words, what);
      await page.close();
      await new Promise((resolve) => server.close(resolve));
    }
  });

  test("a closed room's kept game from a hostile server: what cannot be read is no game", async () => {
    const gone = Buffer.concat([Buffer.from([4404 >> 8, 4404 & 255]), Buffer.from("no such room")]);
    for (const [what, answer, words] of [
      ["no game kept", { status: 404, body: "" }, /^No room abcdefghjk here\.$/],
      ["a script that does not parse", { status: 200, body: "wait:10 x\n[ 1 [ 2\n" },
       /^Left the room: no such room \(4404\)\. The game its server kept cannot be read \(line 2: brackets do not nest\)\.$/],
      ["more than any game", { status: 200, body: "x\n".repeat(200 * 1024) }, /^No room abcdefghjk here\.$/],
    ]) {
      let asked = null;
      const server = await fakeRoomServer((socket) => sendFrame(socket, 0x8, gone), (path) => (asked = path, answer));
      const page = await browser.newPage();
      await page.goto(`${pageUrl}?join=127.0.0.1:${server.address().port}/abcdefghjk`);
      await page.waitForFunction(() => tapatanPage.exitStatus !== null, { timeout: 10000 });
      assert.equal(asked, "/abcdefghjk.keys", what);
      assert.match(await strip(page), words, what);
      assert.equal(await page.evaluate(() => document.getElementById("analysis").hidden), true, what);
      await page.close();
      await new Promise((resolve) => server.close(resolve));
    }
  });

  test("a closed room's kept game: a long wait of its players says so and Space goes on; its end says what Enter does", async () => {
    const gone = Buffer.concat([Buffer.from([4404 >> 8, 4404 & 255]), Buffer.from("no such room")]);
    // Half a minute on the title, then a quick quit through the credits, which ends the game.
    const keys = "wait:30000 x wait:100 Esc wait:100 y wait:300 z wait:300 z\n";
    const server = await fakeRoomServer((socket) => sendFrame(socket, 0x8, gone), () => ({ status: 200, body: keys }));
    const at = `127.0.0.1:${server.address().port}`;
    const page = await browser.newPage();
    await page.goto(`${pageUrl}?join=${at}/abcdefghjk`);
    const opening = "Room abcdefghjk has closed: its game again, at its own pace, with its analysis. Esc twice: play on.";
    await page.waitForFunction((words) => document.getElementById("strip").textContent === words, {},
                               `${opening} · The players waited here 30 s; Space goes on.`);
    await page.keyboard.press("Space");
    // Far sooner than the players' 30 s.
    await page.waitForFunction(() => tapatanPage.exitStatus !== null, { timeout: 10000 });
    assert.equal(await strip(page), "Room abcdefghjk has closed, and the game here has ended. Enter opens a new room on its server.");
    await Promise.all([page.waitForNavigation(), page.keyboard.press("Enter")]);
    assert.equal(new URL(page.url()).searchParams.get("join"), at);
    await page.close();
    await new Promise((resolve) => server.close(resolve));
  });

  test("a ?join= that names no server says so, and no game starts", async () => {
    const page = await browser.newPage();
    await page.goto(`${pageUrl}?join=nowhere:http`);
    await page.waitForFunction(() => tapatanPage.exitStatus !== null);
    assert.match(await strip(page), /\?join= names no server/);
    assert.equal(await page.evaluate(() => tapatanPage.firstFrameAt), null);
    await page.close();
  });
});
