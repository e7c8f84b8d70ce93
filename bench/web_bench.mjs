// The web page's figures, in Debian's Chromium: its weight (alone, and with the app's files),
// the time from navigation to the first picture on the canvas, and what the page costs while
// the game waits for a key: the main thread's busy time (from the browser's own performance
// metrics) and the whole browser's CPU (every Chromium process, as /proc counts them: the
// compositor, the audio service and the rest), beside a bare page that blinks as it does and
// about:blank.
// Usage: node bench/web_bench.mjs [SECONDS]   (after ./scripts/web and npm ci in tests/web)
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { gzipSync } from "node:zlib";
import { fileURLToPath, pathToFileURL } from "node:url";

const require = createRequire(new URL("../tests/web/package.json", import.meta.url));
const puppeteer = require("puppeteer-core");
const pagePath = fileURLToPath(new URL("../build-web/index.html", import.meta.url));
const seconds = Number(process.argv[2] ?? 10);

const bytes = readFileSync(pagePath);
console.log(`page weight: ${bytes.length} bytes (${(bytes.length / 1024).toFixed(1)} KiB), ` +
            `${gzipSync(bytes, { level: 9 }).length} bytes gzipped`);
// Everything a first visit to the served app fetches: the page, its manifest, its service
// worker and the icons, as the build lists them; the budget is 400 KB.
const kBudget = 400 * 1000;
const appFolder = path.dirname(pagePath);
const appFiles = readFileSync(path.join(appFolder, "served_files.tsv"), "utf8").split("\n")
  .filter((line) => line && !line.startsWith("#")).map((line) => line.split("\t")[0]);
const appBytes = appFiles.reduce((sum, file) => sum + statSync(path.join(appFolder, file)).size, 0);
console.log(`app weight (${appFiles.length} files): ${appBytes} bytes (${(appBytes / 1024).toFixed(1)} KiB), ` +
            `${appBytes <= kBudget ? "within" : "OVER"} the budget of ${kBudget} bytes`);
if (appBytes > kBudget) process.exitCode = 1;

const browser = await puppeteer.launch({ executablePath: process.env.TAPATAN_CHROMIUM ?? "/usr/bin/chromium",
  headless: true, args: ["--no-sandbox", "--disable-gpu"] });
const clockTicks = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

// CPU ticks so far of the browser's process and each below it alive now, by process.
function browserTicks() {
  const root = browser.process().pid, parents = new Map(), ticks = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^[0-9]+$/.test(name)) continue;
    let stat;
    try { stat = readFileSync(`/proc/${name}/stat`, "utf8"); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    parents.set(Number(name), Number(fields[1]));
    ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));  // utime + stime
  }
  const tree = new Map();
  for (const [pid, count] of ticks) {
    let up = pid;
    while (up && up !== root) up = parents.get(up);
    if (up === root) tree.set(pid, count);
  }
  return tree;
}
// CPU seconds the browser's processes spent between two counts (one that began meanwhile
// counts whole; one that ended meanwhile, such as a closed page's, not at all).
function cpuSecondsBetween(before, after) {
  let total = 0;
  for (const [pid, count] of after) total += count - (before.get(pid) ?? 0);
  return total / clockTicks;
}

// The main thread's busy share and the whole browser's CPU share while `page` sits for the
// bench's seconds.
async function idleCost(page) {
  const before = await page.metrics(), cpuBefore = browserTicks();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = await page.metrics(), cpuAfter = browserTicks();
  const wall = after.Timestamp - before.Timestamp;
  return {
    busy: after.TaskDuration - before.TaskDuration, script: after.ScriptDuration - before.ScriptDuration, wall,
    browser: cpuSecondsBetween(cpuBefore, cpuAfter) / wall,
  };
}
const percent = (share) => `${(share * 100).toFixed(2)} %`;

const waitingForKey = (page) => page.waitForFunction(() => tapatanPage.waitingForKey, { timeout: 20000 });

// Navigation to first frame, over fresh loads.
const firstFrames = [];
for (let run = 0; run < 7; ++run) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(pagePath).href);
  await waitingForKey(page);
  firstFrames.push(await page.evaluate(() => performance.getEntriesByName("tapatan-first-frame")[0].startTime));
  await page.close();
}
firstFrames.sort((a, b) => a - b);
console.log(`navigation to first frame: median ${firstFrames[3].toFixed(1)} ms ` +
            `(min ${firstFrames[0].toFixed(1)}, max ${firstFrames[6].toFixed(1)}, 7 loads)`);

// Busy time of the main thread while the program waits for a key, with something blinking
// on the screen (the title's lines; the selected symbol in the movement phase).
async function busyWhileWaiting(what, keys) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(pagePath).href);
  for (const key of keys) {
    await waitingForKey(page);
    await page.keyboard.press(key);
  }
  await waitingForKey(page);
  const { busy, script, wall, browser: whole } = await idleCost(page);
  console.log(`while waiting (${what}): main thread ${(busy * 1000).toFixed(1)} ms busy in ${wall.toFixed(1)} s ` +
              `= ${percent(busy / wall)} (script ${(script * 1000).toFixed(1)} ms); whole browser ${percent(whole)} of a core`);
  await page.close();
  return whole;
}
// The floor for a page that blinks: a bare page putting a band of 48 pixel rows on a canvas
// like ours at every flip of the characters' blink (every 229 ms), doing nothing else.
async function bareBlinkingPage() {
  const page = await browser.newPage();
  await page.setContent(`<canvas id="c" width="720" height="400"></canvas><script>
    const context = c.getContext("2d", { alpha: false, desynchronized: true });
    const phases = [new ImageData(720, 48), new ImageData(720, 48)];
    phases[1].data.fill(255);
    let phase = 0;
    (function flip() { context.putImageData(phases[phase ^= 1], 0, 16); setTimeout(flip, 229); })();
  </script>`);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const { busy, wall, browser: whole } = await idleCost(page);
  console.log(`the floor, a bare page blinking a band of its canvas: main thread ${(busy * 1000).toFixed(1)} ms busy ` +
              `in ${wall.toFixed(1)} s = ${percent(busy / wall)}; whole browser ${percent(whole)} of a core`);
  await page.close();
  return whole;
}
async function blankPage() {
  const page = await browser.newPage();
  await page.goto("about:blank");
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const { browser: whole } = await idleCost(page);
  console.log(`about:blank: whole browser ${percent(whole)} of a core`);
  await page.close();
}

const title = await busyWhileWaiting("title", []);
const movement = await busyWhileWaiting("movement phase", ["KeyX", "Digit1", "Digit4", "Digit2", "Digit5", "Digit6", "Digit9", "Tab"]);
const floor = await bareBlinkingPage();
await blankPage();
console.log(`whole browser, the page / the floor: ${(title / floor).toFixed(2)} x at the title, ` +
            `${(movement / floor).toFixed(2)} x in the movement phase`);
await browser.close();
