// What the browser tests share with a page in Chromium: the script runner's screens and tones
// for a list of keys, the canvas read back, and the two compared cell by cell.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

// Debian's Chromium, headless, with `args` besides. Its sandbox cannot start as root, so only
// there it goes without.
export function launchChromium(args = []) {
  const sandbox = process.getuid?.() === 0 ? ["--no-sandbox"] : [];
  return puppeteer.launch({ executablePath: process.env.TAPATAN_CHROMIUM, headless: true,
    args: [...sandbox, "--disable-gpu", ...args] });
}

export const kWidth = 720, kHeight = 400, kCellWidth = 9, kCellHeight = 16, kRows = 25, kColumns = 80;
const kPictureBytes = kWidth * kHeight * 4;

// Script tokens as the keys puppeteer presses.
const kNamedKeys = { Tab: "Tab", Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft", Right: "ArrowRight",
  Esc: "Escape", Enter: "Enter", F1: "F1" };
export function keyOf(token) {
  if (/^[0-9]$/.test(token)) return `Digit${token}`;
  if (/^[a-z]$/.test(token)) return `Key${token.toUpperCase()}`;
  if (token in kNamedKeys) return kNamedKeys[token];
  throw new Error(`no key for script token ${token}`);
}

// The script runner with `tokens` (through TAPATAN_EXPECTED_RUN; a string is a whole
// script's text): its exit status, tones,
// the last screen as the renderer draws it in each blink phase, and that screen's rows as
// text (trailing blanks cut, as the terminal player reports them).
let scratch = null;  // made at the first run, so a test that runs none leaves nothing behind
export function removeScratch() { if (scratch) rmSync(scratch, { recursive: true, force: true }); }
export function expectedRun(tokens, options = []) {
  scratch ??= mkdtempSync(path.join(tmpdir(), "tapatan-web-"));
  const script = path.join(scratch, "keys.txt"), transcript = path.join(scratch, "out.txt");
  const pictures = path.join(scratch, "pictures.rgba");
  writeFileSync(script, typeof tokens === "string" ? tokens : tokens.join(" ") + "\n");
  const run = spawnSync(process.env.TAPATAN_EXPECTED_RUN, [...options, script, transcript, pictures]);
  assert.ok(run.status === 0 || run.status === 3 || run.status === 130, `runner failed: ${run.stderr}`);
  const lines = readFileSync(transcript, "utf8").split("\n");
  const tones = lines.filter((l) => l.startsWith("tone ")).map((l) => {
    const [, t, hz] = /^tone t=(\d+) (?:hz=(\d+)|off)$/.exec(l);
    return { t: Number(t), hz: hz === undefined ? 0 : Number(hz) };
  });
  const lastSnap = lines.findLastIndex((l) => l.startsWith("snap "));
  const rows = lines.slice(lastSnap + 1, lastSnap + 1 + kRows).map((row) => row.replace(/[ \u00a0]+$/, ""));
  const all = readFileSync(pictures);
  const phases = [0, 1, 2, 3].map((i) => all.subarray(i * kPictureBytes, (i + 1) * kPictureBytes));
  return { status: run.status, tones, phases, rows };
}

// The picture a player sees now (the canvas of the blink phase that shows): a canvas drawn
// at a whole factor above the picture's own size gives one pixel of each of its squares.
// With `layer`, the canvas of that blink phase, shown or not.
export async function canvasPixels(page, layer = null) {
  const base64 = await page.evaluate((layer) => {
    const canvas = layer === null ? tapatanPage.shownCanvas() : document.querySelectorAll("#picture > canvas")[layer];
    const scale = canvas.width / 720;
    if (!Number.isInteger(scale) || canvas.height !== 400 * scale) throw new Error(`canvas ${canvas.width} x ${canvas.height}`);
    const all = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const data = new Uint8Array(720 * 400 * 4);
    for (let y = 0; y < 400; ++y)
      for (let x = 0; x < 720; ++x)
        data.set(all.subarray(((y * canvas.width + x) * scale) * 4, ((y * canvas.width + x) * scale) * 4 + 4), (y * 720 + x) * 4);
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  }, layer);
  return Buffer.from(base64, "base64");
}

export function cellMatches(actual, picture, row, column) {
  for (let y = row * kCellHeight; y < (row + 1) * kCellHeight; ++y) {
    const start = (y * kWidth + column * kCellWidth) * 4, end = start + kCellWidth * 4;
    if (actual.compare(picture, start, end, start, end) !== 0) return false;
  }
  return true;
}

// The cells (row,column) of the canvas that match the renderer's picture in no blink phase.
export async function wrongCells(page, expected) {
  const actual = await canvasPixels(page);
  assert.equal(actual.length, kPictureBytes);
  const wrong = [];
  for (let row = 0; row < kRows; ++row)
    for (let column = 0; column < kColumns; ++column)
      if (!expected.phases.some((picture) => cellMatches(actual, picture, row, column))) wrong.push(`${row},${column}`);
  return wrong;
}

// Asks `differences` (an async function: a list of what differs, empty when nothing does)
// until nothing differs or `timeoutMs` has passed; then asserts nothing does. A far screen
// arrives a little after the key that changed it, and a settled one stays.
export async function eventually(what, differences, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await differences();
    if (last.length === 0 || Date.now() > until) break;
    await new Promise((resolve) => setTimeout(resolve, 40));
  }
  assert.deepEqual(last, [], what);
}
