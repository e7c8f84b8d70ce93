// Games in a room on a tapatan server on 127.0.0.1, played from the page in a headless
// Chromium and from a terminal: every front end in the room shows the script runner's
// screen for the keys typed so far, at every step.
//
// Environment (set by ctest): TAPATAN_WEB_PAGE, TAPATAN_CHROMIUM, TAPATAN_EXPECTED_RUN (as for
// browser_test.mjs), TAPATAN_BINARY (the program, which serves the rooms and plays at the
// terminal), TAPATAN_PTY_PLAYER (the terminal's driver).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import path from "node:path";
import { createInterface } from "node:readline";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

import { eventually, expectedRun, keyOf, removeScratch, wrongCells } from "./page_support.mjs";

const pageUrl = pathToFileURL(process.env.TAPATAN_WEB_PAGE).href;
const pageFolder = path.dirname(process.env.TAPATAN_WEB_PAGE);
const kSeed = "7";

// Lines of a child's standard output, each given once to the first wait that matches it.
class Lines {
  constructor(stream) {
    this.lines = [];
    this.waiters = [];
    createInterface({ input: stream }).on("line", (line) => {
      this.lines.push(line);
      this.waiters = this.waiters.filter((waiter) => !waiter());
    });
  }
  // The first line not yet taken that matches `pattern`, as its match.
  next(pattern, timeoutMs = 10000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no line like ${pattern} in:\n${this.lines.join("\n")}`)), timeoutMs);
      const waiter = () => {
        const at = this.lines.findIndex((line) => pattern.test(line));
        if (at < 0) return false;
        const [line] = this.lines.splice(at, 1);
        clearTimeout(timer);
        resolve(line.match(pattern));
        return true;
      };
      if (!waiter()) this.waiters.push(waiter);
    });
  }
}

const children = [];
function started(program, args, errors = "inherit") {
  const child = spawn(program, args, { stdio: ["pipe", "pipe", errors] });
  children.push(child);
  child.lines = new Lines(child.stdout);
  if (errors === "pipe") child.errorLines = new Lines(child.stderr);
  return child;
}

// A server on a free port of 127.0.0.1 that also hands out the page, takes pages opened
// from a file, and seeds its computer players.
async function startServer() {
  const server = started(process.env.TAPATAN_BINARY,
    ["--serve", "127.0.0.1:0", "--origin", "null", "--page", pageFolder, "--seed", kSeed], "pipe");
  // It takes connections once it says where: on a port it picked, so tests running at the
  // same time never meet.
  const [, address] = await server.errorLines.next(/serving on (127\.0\.0\.1:\d+)/);
  server.address = address;
  return server;
}

// tapatan at a terminal of 26 rows: the picture, and the row below it for words.
function startTerminal(args) {
  const terminal = started(process.env.TAPATAN_PTY_PLAYER, ["26", "80", process.env.TAPATAN_BINARY, ...args]);
  terminal.command = async (line, answer) => {
    terminal.stdin.write(line + "\n");
    return terminal.lines.next(answer);
  };
  terminal.keys = (tokens) => terminal.command(`keys ${tokens.join(" ")}`, /^ok$/);
  terminal.screen = async () => {
    terminal.stdin.write("screen\n");
    const rows = [];
    for (let row = 0; row < 26; ++row) rows.push((await terminal.lines.next(/^.*$/))[0]);
    await terminal.lines.next(/^\.$/);
    return rows;
  };
  return terminal;
}

let browser;
before(async () => {
  browser = await puppeteer.launch({ executablePath: process.env.TAPATAN_CHROMIUM, headless: true,
    args: ["--no-sandbox", "--disable-gpu"] });
});
after(async () => {
  await browser?.close();
  for (const child of children) child.kill("SIGKILL");
  removeScratch();
});

// A page in the room, once it has drawn the room's screen.
async function openRoomPage(url) {
  const page = await browser.newPage();
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => tapatanPage.room && tapatanPage.room.frames > 0, { timeout: 10000 });
  return page;
}

const room = (page) => page.evaluate(() => tapatanPage.room);
const strip = (page) => page.$eval("#strip", (line) => (line.hidden ? "" : line.textContent));

// Every front end shows what the script runner shows for `tokens`: the pages' canvases
// cell by cell, the terminal's 25 rows as text.
async function allShow(tokens, pages, terminal, options = []) {
  const expected = expectedRun(tokens, options);
  const waits = pages.map((page, i) => eventually(`page ${i} after ${tokens.join(" ")}`, () => wrongCells(page, expected)));
  if (terminal) {
    waits.push(eventually(`the terminal after ${tokens.join(" ")}`, async () => {
      const rows = (await terminal.screen()).slice(0, 25);
      return rows.flatMap((row, i) => (row === expected.rows[i] ? [] : [`row ${i}: ${row} | ${expected.rows[i]}`]));
    }));
  }
  await Promise.all(waits);
  return expected;
}

describe("a room on a server", () => {
  test("a whole game between a terminal and the page, watched, with the page dropped and back", async () => {
    const server = await startServer();
    const terminal = startTerminal(["--join", server.address]);
    const [, code] = await server.lines.next(/^room (\S+) open /);
    await server.lines.next(new RegExp(`^room ${code} seat 1 joined$`));

    const player = await openRoomPage(`${pageUrl}?join=${server.address}/${code}`);
    await server.lines.next(new RegExp(`^room ${code} seat 2 joined$`));
    assert.equal((await room(player)).seat, 2);
    assert.equal(await strip(player), `You play 2 in room ${code}.`);
    const watcher = await openRoomPage(`${pageUrl}?join=${server.address}/${code}`);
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
      await allShow(typed, [player, watcher], terminal);
    }
    // The tones the page heard since its sound started (with its first key after the
    // reload), at the room's times: the runner's last tones, lasting as long within 10 ms.
    const heard = await player.evaluate(() => tapatanPage.toneLog);
    const wanted = expectedRun(typed).tones.slice(-heard.length);
    assert.ok(heard.length >= 8, `the win's tune is heard (${heard.length} tones)`);
    assert.deepEqual(heard.map((tone) => tone.hz), wanted.map((tone) => tone.hz));
    for (let i = 0; i + 1 < heard.length; ++i) {
      const got = heard[i + 1].t - heard[i].t, want = wanted[i + 1].t - wanted[i].t;
      assert.ok(Math.abs(got - want) <= 10, `tone ${i} (${heard[i].hz} Hz) lasted ${got} ms, the runner's ${want} ms`);
    }

    // The game's end ends the room: everyone is told, and the pages end too.
    await server.lines.next(new RegExp(`^room ${code} closed game-over$`));
    for (const page of [player, watcher]) {
      await page.waitForFunction(() => tapatanPage.exitStatus !== null);
      assert.match(await strip(page), /game is over/);
      assert.deepEqual(page.errors, []);
      await page.close();
    }
    assert.equal((await terminal.command("exit 5000", /^\S+$/))[0], "0");
    server.kill("SIGTERM");
  });

  test("a ?join= that names no server says so, and no game starts", async () => {
    const page = await browser.newPage();
    await page.goto(`${pageUrl}?join=nowhere`);
    await page.waitForFunction(() => tapatanPage.exitStatus !== null);
    assert.match(await strip(page), /\?join= names no server/);
    assert.equal(await page.evaluate(() => tapatanPage.firstFrameAt), null);
    await page.close();
  });
});
