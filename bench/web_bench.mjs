// The web page's figures, in Debian's Chromium: its weight (alone, and with the app's files),
// the time from navigation to the first picture on the canvas, and the main thread's busy
// time while the game waits for a key (from the browser's own performance metrics).
// Usage: node bench/web_bench.mjs [SECONDS]   (after ./scripts/web and npm ci in tests/web)
import { createRequire } from "node:module";
import { readFileSync, statSync } from "node:fs";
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
  const before = await page.metrics();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = await page.metrics();
  const busy = after.TaskDuration - before.TaskDuration, wall = after.Timestamp - before.Timestamp;
  const script = after.ScriptDuration - before.ScriptDuration;
  console.log(`main thread while waiting (${what}): ${(busy * 1000).toFixed(1)} ms busy in ${wall.toFixed(1)} s ` +
              `= ${((busy / wall) * 100).toFixed(2)} % (script ${(script * 1000).toFixed(1)} ms)`);
  await page.close();
}
await busyWhileWaiting("title", []);
await busyWhileWaiting("movement phase", ["KeyX", "Digit1", "Digit4", "Digit2", "Digit5", "Digit6", "Digit9", "Tab"]);
await browser.close();
