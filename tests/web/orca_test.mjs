// The page under a real screen reader: Orca and Chromium on an X server of the test's own,
// with the session's message bus and the accessibility bus, the keys typed at the X server
// as a person types them. Every key of a short game (digits, Tab, arrows) and F6 out and
// back must reach the game with no mode switch by hand: Orca passes each key on (its debug
// log says so) and speaks the game's sentence, where a key Orca keeps for its browse mode
// ("5": the next heading of level 5) would never reach the page. At the end Orca speaks
// the end, and Tab is the page's again.
//
// Environment (set by ctest): TAPATAN_WEB_PAGE, TAPATAN_CHROMIUM. Ends as skipped (77) with
// one line naming what is missing when Xvfb, xdotool, the message bus, the accessibility bus
// or Orca is not installed.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { promisify } from "node:util";
import puppeteer from "puppeteer-core";

const kAccessibilityBusLauncher = "/usr/libexec/at-spi-bus-launcher";
const missing = ["Xvfb", "xdotool", "dbus-daemon", "dbus-send", "orca"].filter(
  (tool) => spawnSync("sh", ["-c", `command -v ${tool}`]).status !== 0);
if (!existsSync(kAccessibilityBusLauncher)) missing.push(kAccessibilityBusLauncher);
if (missing.length > 0) {
  console.log(`SKIP: needs ${missing.join(" ")} (./scripts/test installs what the tests need)`);
  process.exit(77);
}

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(what, check, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what} within ${timeoutMs} ms`);
    await sleep(100);
  }
}

const work = mkdtempSync(path.join(tmpdir(), "tapatan-orca-"));
const orcaLog = path.join(work, "orca.log");
const env = { ...process.env, HOME: path.join(work, "home"), XDG_RUNTIME_DIR: path.join(work, "run"),
  XDG_CONFIG_HOME: path.join(work, "home/.config"), XDG_DATA_HOME: path.join(work, "home/.local/share"),
  XDG_CACHE_HOME: path.join(work, "home/.cache") };
mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
mkdirSync(env.HOME, { recursive: true });

// Each process the test starts, in order; they end in reverse, each given a few seconds.
const started = [];
function start(program, args, stdio = "ignore") {
  const child = spawn(program, args, { env, stdio });
  child.ended = new Promise((resolve) => child.on("exit", resolve));
  started.push(child);
  return child;
}
async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill("SIGTERM");
  if (await Promise.race([child.ended.then(() => true), sleep(10000)])) return;
  child.kill("SIGKILL");
  await child.ended;
}
// The first line a child writes on `stream` (Xvfb's display number, the bus's address).
function firstLine(stream, what) {
  return new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error(`no ${what} within 10 s`)), 10000);
    stream.on("data", (chunk) => {
      text += chunk;
      if (!text.includes("\n")) return;
      clearTimeout(timer);
      resolve(text.split("\n")[0].trim());
    });
  });
}

let browser = null, orca = null;
before(async () => {
  const xvfb = start("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
    ["ignore", "ignore", "ignore", "pipe"]);
  env.DISPLAY = ":" + await firstLine(xvfb.stdio[3], "display from Xvfb");
  const bus = start("dbus-daemon", ["--session", "--nofork", "--print-address=1", `--address=unix:dir=${work}`],
    ["ignore", "pipe", "ignore"]);
  env.DBUS_SESSION_BUS_ADDRESS = await firstLine(bus.stdout, "address from the message bus");
  start(kAccessibilityBusLauncher, ["--launch-immediately"]);
  // Orca runs once for each user: one started while another is running (another run of
  // this test: ctest takes a lock for it) says so and ends at once.
  orca = start("orca", ["--debug-file", orcaLog], ["ignore", "pipe", "pipe"]);
  let orcaSaid = "";
  orca.stdout.on("data", (chunk) => { orcaSaid += chunk; });
  orca.stderr.on("data", (chunk) => { orcaSaid += chunk; });
  // Orca listens once it has asked the accessibility bus for the keys: before that a key
  // would pass it by and prove nothing.
  await until("Orca listening to the keyboard", async () => {
    if (orca.exitCode !== null || orca.signalCode !== null)
      throw new Error(`Orca ended (${orca.exitCode ?? orca.signalCode}) before it listened: ${orcaSaid.trim()}`);
    try {
      const { stdout } = await run("dbus-send", ["--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
        "org.a11y.Bus.GetAddress"], { env });
      const accessibilityBus = /string "(.*)"/.exec(stdout)[1];
      const listeners = await run("dbus-send", ["--print-reply", `--bus=${accessibilityBus}`,
        "--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/registry/deviceeventcontroller",
        "org.a11y.atspi.DeviceEventController.GetKeystrokeListeners"], { env });
      return /object path/.test(listeners.stdout);
    } catch {
      return false;
    }
  }, 60000);  // Orca's own start takes seconds, many more on a busy machine
  // The page named on the command line, as a person opens it: the page, not the address
  // bar, has the keyboard once it has loaded.
  const sandbox = process.getuid?.() === 0 ? ["--no-sandbox"] : [];
  browser = await puppeteer.launch({ executablePath: process.env.TAPATAN_CHROMIUM, headless: false, env,
    args: [...sandbox, "--disable-gpu", "--force-renderer-accessibility", "--no-first-run", "--window-position=0,0",
      "--window-size=1200,900", pathToFileURL(process.env.TAPATAN_WEB_PAGE).href] });
});

after(async () => {
  await browser?.close();
  for (const child of started.reverse()) await stop(child);
  if (process.env.KEEP_ORCA_LOG) writeFileSync(process.env.KEEP_ORCA_LOG, readFileSync(orcaLog));
  rmSync(work, { recursive: true, force: true });
});

// Orca's log, whole once Orca has ended (it writes its log in blocks), as the keys it was
// given (each press with whether Orca kept it) and what it spoke.
function readOrcaLog() {
  const text = readFileSync(orcaLog, "utf8");
  const presses = [...text.matchAll(/vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT: '([^']*)'[^]*?CONSUME:\s+(True|False)/g)]
    .map(([, key, kept]) => ({ key, kept: kept === "True" }));
  const spoken = [...text.matchAll(/SPEECH OUTPUT: '(.*?)'\s*(?:[[{].*)?$/gm)].map(([, words]) => words);
  return { presses, spoken, modes: [...text.matchAll(/WEB: ((?:Using|Not using) focus mode.*)/g)].map(([, line]) => line) };
}

// Keys as xdotool names them, and the sentence the game says after each.
const kGame = [
  ["5", "The game begins. Player 1, place a symbol."],
  ["1", "Player 1 placed on 1. Player 2, place a symbol."],
  ["2", "Player 2 placed on 2. Player 1, place a symbol."],
  ["6", "Player 1 placed on 6. Player 2, place a symbol."],
  ["4", "Player 2 placed on 4. Player 1, place a symbol."],
  ["8", "Player 1 placed on 8. Player 2, place a symbol."],
  ["9", "Player 2 placed on 9. Player 1, move a symbol. Selected: 1."],
  ["Tab", "Selected: 6."],
  ["Left", "Player 1 moved from 6 to 5. Player 2, move a symbol. Selected: 2."],
  // Out to the words and back (where the keyboard then is): the game's keys still reach it.
  ["F6", "focus: words"],
  ["F6", "focus: the game"],
  ["Tab", "Selected: 4."],
  ["Tab", "Selected: 9."],
  ["Up", "Player 2 moved from 9 to 6. Player 1, move a symbol. Selected: 1."],
  ["Tab", "Selected: 5."],
  ["Tab", "Selected: 8."],
  ["Right", "Player 1 moved from 8 to 9. Player 1 wins: 1, 5, 9. Press a key."],
  ["x", "vorental@example.org. Press a key to finish.", 30000],  // the credits are typed a letter at a time
  // The end: heard, and the keyboard at playing again, where Tab is the page's.
  ["x", "The game has ended. Enter plays again."],
  ["Tab", "focus: sound"],
];

test("under Orca the game's keys reach the page, also after F6 out and back, with no mode switch by hand", async () => {
  const page = await until("the page in Chromium", async () =>
    (await browser.pages()).find((candidate) => candidate.url().startsWith("file:")), 20000);
  await page.waitForFunction(() => typeof tapatanPage !== "undefined" && tapatanPage.waitingForKey, { timeout: 30000 });
  // Bare X has no window manager: the window gets the keyboard by hand.
  const { stdout } = await run("xdotool", ["search", "--sync", "--onlyvisible", "--class", "chromium"], { env });
  await run("xdotool", ["windowfocus", "--sync", stdout.trim().split("\n").pop()], { env });
  // Orca reads the page once it has loaded; the keys come after, when its log stops growing.
  let size = -1;
  await until("Orca done with the page's load", async () => {
    const now = statSync(orcaLog).size;
    const still = now === size;
    size = now;
    if (!still) await sleep(1500);
    return still;
  }, 20000);

  const said = () => page.evaluate(() =>
    (document.getElementById("words-polite").textContent + document.getElementById("words-assertive").textContent)
      .replace(/\u00a0$/, ""));
  const focus = () => page.evaluate(() =>
    "focus: " + (document.activeElement.closest("#stage") ? "the game" : document.activeElement.id));
  const heard = [];
  for (const [key, expected, timeoutMs = 5000] of kGame) {
    await run("xdotool", ["key", key], { env });
    const now = expected.startsWith("focus: ") ? focus : said;
    // A key Orca keeps changes nothing: the wait runs out.
    await until(`"${expected}" after ${key}`, async () => (await now()) === expected, timeoutMs).catch(() => {});
    heard.push([key, await now()]);
    await sleep(300);  // Orca speaks the sentence before the next key
  }
  await browser.close();
  browser = null;
  await stop(orca);
  const log = readOrcaLog();
  assert.deepEqual(heard, kGame.map(([key, expected]) => [key, expected]),
    `the game did not hear every key; Orca said:\n  ${log.spoken.join("\n  ")}\nand decided:\n  ${log.modes.join("\n  ")}`);
  const ours = new Set(kGame.map(([key]) => key));
  assert.deepEqual(log.presses.filter(({ key }) => ours.has(key)),
    kGame.map(([key]) => ({ key, kept: false })), "Orca saw every key and passed each on");
  for (const [, sentence] of kGame)
    if (!sentence.startsWith("focus: ")) assert.ok(log.spoken.includes(sentence), `Orca spoke "${sentence}"`);
});
