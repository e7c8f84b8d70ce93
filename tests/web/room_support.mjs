// What the browser tests of rooms share: the programs they start (a server on 127.0.0.1, a
// terminal), each child's lines, and a page joined to a room.
import { spawn } from "node:child_process";
import path from "node:path";
import { createInterface } from "node:readline";

import { eventually, expectedRun, wrongCells } from "./page_support.mjs";

export const pageFolder = path.dirname(process.env.TAPATAN_WEB_PAGE);

// Lines of a child's standard output, each given once to the first wait that matches it.
export class Lines {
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

export const children = [];
export function started(program, args, errors = "inherit") {
  const child = spawn(program, args, { stdio: ["pipe", "pipe", errors] });
  children.push(child);
  child.lines = new Lines(child.stdout);
  if (errors === "pipe") child.errorLines = new Lines(child.stderr);
  return child;
}

// A server on 127.0.0.1 that also hands out the page and takes pages opened from a file,
// keeping its rooms in `state` where given, with `options` besides.
export async function startServer({ state = "none", options = [] } = {}) {
  const server = started(process.env.TAPATAN_BINARY,
    ["--serve", "127.0.0.1:0", "--state", state, "--origin", "null", "--page", pageFolder, ...options], "pipe");
  // It takes connections once it says where: on a port it picked, so tests running at the
  // same time never meet.
  const [, address] = await server.errorLines.next(/serving on (127\.0\.0\.1:\d+)/);
  server.address = address;
  return server;
}

// A page in the room, once it has drawn the room's screen.
export async function openRoomPage(browser, url) {
  const page = await browser.newPage();
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error.message));
  // Only the page opened last is in the front, and a page behind it gets no animation
  // frames, puppeteer's way of asking a wait's question again: it would ask once and never
  // see the answer change. Every wait on these pages asks on a timer instead.
  const waitForFunction = page.waitForFunction.bind(page);
  page.waitForFunction = (question, options = {}, ...args) =>
    waitForFunction(question, { polling: 50, ...options }, ...args);
  // Room for the picture at its own size under a strip of two or three lines (a friend's
  // link), so the canvas holds the picture pixel for pixel.
  await page.setViewport({ width: 790, height: 720 });
  await page.goto(url);
  await page.waitForFunction(() => tapatanPage.room && tapatanPage.room.frames > 0, { timeout: 10000 });
  return page;
}

// tapatan at a terminal of 26 rows: the picture, and the row below it for words.
export function startTerminal(args) {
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

// What the page's room is (its code, seat, frames) and what its strip says.
export const room = (page) => page.evaluate(() => tapatanPage.room);
export const strip = (page) => page.$eval("#strip", (line) => (line.hidden ? "" : line.textContent));

// Every front end shows what the script runner shows for `tokens`: the pages' canvases
// cell by cell, the terminal's 25 rows as text.
export async function allShow(tokens, pages, terminal) {
  const expected = expectedRun(tokens);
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
