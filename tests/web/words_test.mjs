// The page for screen readers, in a real headless Chromium and read through its
// accessibility tree: after each key of a whole game the live region says what changed and
// the text board shows the board; F6 leaves the game for the rest of the page and returns.
//
// Environment (set by ctest): TAPATAN_WEB_PAGE (the page), TAPATAN_CHROMIUM (the browser).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { pathToFileURL } from "node:url";
import { launchChromium } from "./page_support.mjs";

const pageUrl = pathToFileURL(process.env.TAPATAN_WEB_PAGE).href;

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => { await browser?.close(); });

async function openPage() {
  const page = await browser.newPage();
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error.message));
  await page.goto(pageUrl);
  await settled(page);
  return page;
}

const settled = (page) =>
  page.waitForFunction(() => tapatanPage.waitingForKey || tapatanPage.exitStatus !== null, { timeout: 30000 });

// --- the accessibility tree ----------------------------------------------------------------
function find(node, match) {
  if (match(node)) return node;
  for (const child of node.children ?? []) {
    const found = find(child, match);
    if (found) return found;
  }
  return null;
}
const textOf = (node) =>
  node.role === "StaticText" ? node.name : (node.children ?? []).map(textOf).join("");

// What a screen reader finds: the live regions' text, the board's nine cells (null when
// there is no board), the whole screen's lines, and whether the game sits in an application.
async function heard(page) {
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const status = find(tree, (n) => n.role === "status"), alert = find(tree, (n) => n.role === "alert");
  const board = find(tree, (n) => n.role === "table" && n.name === "Board");
  const cells = [];
  if (board) (function collect(n) { if (n.role === "cell") cells.push(textOf(n)); else (n.children ?? []).forEach(collect); })(board);
  const screen = find(tree, (n) => n.role === "region" && n.name === "The screen in words");
  const application = find(tree, (n) => n.role === "application");
  return {
    polite: textOf(status).replace(/\u00a0$/, ""), assertive: textOf(alert).replace(/\u00a0$/, ""),
    cells: board ? cells : null,
    screen: screen ? (screen.children ?? []).map(textOf).filter((line) => line !== "") : [],
    gameInApplication: Boolean(application && find(application, (n) => n.name === "The game's screen")),
  };
}

// "X" player 1, "O" player 2, lower case when selected, "." free, "#" under a box.
function cellsOf(board) {
  if (board === null) return null;
  return [...board].map((c, i) => {
    const words = { X: "player 1", x: "player 1 selected", O: "player 2", o: "player 2 selected", ".": "empty", "#": "covered" };
    return `${i + 1} ${words[c]}`;
  });
}

const kKeys = { Tab: "Tab", Up: "ArrowUp", Left: "ArrowLeft", Right: "ArrowRight", Esc: "Escape", F1: "F1" };
const keyOf = (token) => kKeys[token] ?? (/^[0-9]$/.test(token) ? `Digit${token}` : `Key${token.toUpperCase()}`);

test("after each key of a whole game the live region says what changed and the board shows the board", async () => {
  const page = await openPage();
  let now = await heard(page);
  assert.ok(now.gameInApplication, "the canvas sits in role=application, so a screen reader passes the keys on");
  assert.equal(now.polite, "Title screen. F1 opens the help page; any other key starts the game.");
  assert.equal(now.cells, null);

  const steps = [
    ["F1", /^Help page\. This is a simple game program\. .* Any key returns to the board\.$/, null],
    ["x", "The game begins. Player 1, place a symbol.", "........."],
    ["1", "Player 1 placed on 1. Player 2, place a symbol.", "X........"],
    ["Esc", "Are you sure to exit? Y quits, any other key goes back.", "##......."],
    ["n", "Player 2, place a symbol.", "X........"],
    ["1", "!Invalid position. Press a key.", "X..##...."],
    ["x", "Player 2, place a symbol.", "X........"],
    ["2", "Player 2 placed on 2. Player 1, place a symbol.", "XO......."],
    ["6", "Player 1 placed on 6. Player 2, place a symbol.", "XO...X..."],
    ["4", "Player 2 placed on 4. Player 1, place a symbol.", "XO.O.X..."],
    ["8", "Player 1 placed on 8. Player 2, place a symbol.", "XO.O.X.X."],
    ["9", "Player 2 placed on 9. Player 1, move a symbol. Selected: 1.", "xO.O.X.XO"],
    ["Tab", "Selected: 6.", "XO.O.x.XO"],
    ["Right", "!Invalid move. Press a key.", "XO.##x.XO"],
    ["x", "Player 1, move a symbol. Selected: 6.", "XO.O.x.XO"],
    ["Left", "Player 1 moved from 6 to 5. Player 2, move a symbol. Selected: 2.", "Xo.OX..XO"],
    ["Tab", "Selected: 4.", "XO.oX..XO"],
    ["Tab", "Selected: 9.", "XO.OX..Xo"],
    ["Up", "Player 2 moved from 9 to 6. Player 1, move a symbol. Selected: 1.", "xO.OXO.X."],
    ["Tab", "Selected: 5.", "XO.OxO.X."],
    ["Tab", "Selected: 8.", "XO.OXO.x."],
    // The box covers cell 1; the blinking line through 5 and 9 says whose it is.
    ["Right", "!Player 1 moved from 8 to 9. Player 1 wins: 1, 5, 9. Press a key.", "XO.OXO..X"],
    // The credits are told a line at a time; the last is the one heard at the end, with
    // the key that finishes.
    ["x", "vorental@example.org. Press a key to finish.", null],
  ];
  for (const [token, said, board] of steps) {
    await page.keyboard.press(keyOf(token));
    await settled(page);
    now = await heard(page);
    const urgent = typeof said === "string" && said.startsWith("!");
    const region = urgent ? now.assertive : now.polite;
    if (said instanceof RegExp) assert.match(region, said, `after ${token}`);
    else assert.equal(region, urgent ? said.slice(1) : said, `after ${token}`);
    assert.equal(urgent ? now.polite : now.assertive, "", `after ${token}: one region speaks`);
    assert.deepEqual(now.cells, cellsOf(board), `the board after ${token}`);
  }
  assert.deepEqual(now.screen, ["The closing credits.", "THANG YOU FOR INTERESTING THIS PROGRAM",
    "THIS PROGRAM IS DEVELOPED BY VORENTAL", "YOUR SUGGESSIONS AND COMMENTS FEEL FREE CONTACT ME AT",
    "vorental@example.org", "Press a key to finish."]);
  await page.keyboard.press("KeyX");
  await settled(page);
  assert.equal(await page.evaluate(() => tapatanPage.exitStatus), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("F6 leaves the game for the words and the buttons, where Tab is the page's, and returns", async () => {
  const page = await openPage();
  const focused = () => page.evaluate(() => document.activeElement.id);
  assert.equal(await focused(), "screen");
  await page.keyboard.press("F6");
  assert.equal(await focused(), "words");
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "sound", "Tab moves on to the page's button");
  await page.keyboard.press("Digit5");  // outside the game a key is not the game's
  await page.keyboard.press("F6");
  assert.equal(await focused(), "screen");
  await settled(page);
  assert.equal((await heard(page)).polite, "Title screen. F1 opens the help page; any other key starts the game.",
               "the game saw none of those keys: the title still waits");
  await page.keyboard.press("KeyX");
  await settled(page);
  assert.equal((await heard(page)).polite, "The game begins. Player 1, place a symbol.");
  await page.close();
});
