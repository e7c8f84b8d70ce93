// The page for screen readers, in a real headless Chromium and read through its
// accessibility tree: after each key of a whole game the live region says what changed and
// the text board shows the board, alone and in a room (for both players and a watcher);
// F6 leaves the game for the rest of the page and returns.
//
// Environment (set by ctest): TAPATAN_WEB_PAGE (the page), TAPATAN_CHROMIUM (the browser),
// TAPATAN_BINARY (the program, which serves the rooms).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { pathToFileURL } from "node:url";
import { eventually, launchChromium } from "./page_support.mjs";
import { children, openRoomPage, startServer } from "./room_support.mjs";

const pageUrl = pathToFileURL(process.env.TAPATAN_WEB_PAGE).href;

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  for (const child of children) child.kill("SIGKILL");
});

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
    // The credits are told a line at a time; the last is the one heard at the end.
    ["x", "vorental@example.org.", null],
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
    "vorental@example.org"]);
  await page.keyboard.press("KeyX");
  await settled(page);
  assert.equal(await page.evaluate(() => tapatanPage.exitStatus), 0);
  // The end is heard, and the keyboard is at playing again, and Tab goes on from there.
  assert.equal((await heard(page)).polite, "The game has ended. Enter plays again.");
  const focused = () => page.evaluate(() => document.activeElement.id);
  assert.equal(await focused(), "again");
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "sound");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("F6 leaves the game for the words and the buttons, where Tab is the page's, and returns", async () => {
  const page = await openPage();
  const focused = () => page.evaluate(() => document.activeElement.id);
  assert.equal(await focused(), "picture");
  await page.keyboard.press("F6");
  assert.equal(await focused(), "words");
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "sound", "Tab moves on to the page's button");
  await page.keyboard.press("Digit5");  // outside the game a key is not the game's
  await page.keyboard.press("F6");
  assert.equal(await focused(), "picture");
  await settled(page);
  assert.equal((await heard(page)).polite, "Title screen. F1 opens the help page; any other key starts the game.",
               "the game saw none of those keys: the title still waits");
  await page.keyboard.press("KeyX");
  await settled(page);
  assert.equal((await heard(page)).polite, "The game begins. Player 1, place a symbol.");
  await page.close();
});

test("the touch pad types with a click and with Enter and Space, and its keys say what they are", async () => {
  const page = await browser.newPage();
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error.message));
  await page.goto(`${pageUrl}?touch`);
  await settled(page);
  const names = async () => {
    const tree = await page.accessibility.snapshot({ interestingOnly: false });
    const pad = find(tree, (n) => n.name === "The board's cells"), keys = find(tree, (n) => n.name === "Keys");
    const buttons = (node) => (node.children ?? []).filter((n) => n.role === "button").map((n) => n.name);
    return { pad: buttons(pad), keys: buttons(keys) };
  };
  assert.deepEqual(await names(), { pad: ["1", "2", "3", "4", "5", "6", "7", "8", "9"],
    keys: ["Esc", "Up", "F1", "Left", "Tab", "Right", "Y", "Down", "N", "Enter"] });
  // A click alone, as a screen reader activates a button: no pointer pressed it.
  const click = (code) => page.$eval(`#touch-keys [data-code="${code}"]`, (button) => button.click());
  // The focused button, as the keyboard presses it.
  const press = async (code, key) => {
    await page.focus(`#touch-keys [data-code="${code}"]`);
    await page.keyboard.press(key);
  };
  for (const [type, said, pad] of [
    [() => click("KeyY"), "The game begins. Player 1, place a symbol.", "........."],
    [() => click("Digit5"), "Player 1 placed on 5. Player 2, place a symbol.", "....X...."],
    [() => press("Digit1", "Enter"), "Player 2 placed on 1. Player 1, place a symbol.", "O...X...."],
    [() => press("Digit3", "Space"), "Player 1 placed on 3. Player 2, place a symbol.", "O.X.X...."],
  ]) {
    await type();
    await settled(page);
    assert.equal((await heard(page)).polite, said);
    assert.deepEqual((await names()).pad, cellsOf(pad).map((cell) => cell.replace(" ", ", ")));
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

// What one page hears once the room has moved on: the live region that spoke ("!" before
// an urgent sentence) and the board, asked until they are as expected or time runs out.
async function hearsInRoom(page, what, said, board) {
  const urgent = said.startsWith("!");
  await eventually(what, async () => {
    const now = await heard(page);
    const wrong = [];
    if ((urgent ? now.assertive : now.polite) !== (urgent ? said.slice(1) : said)) wrong.push(`said ${JSON.stringify(now)}`);
    if (board !== undefined && JSON.stringify(now.cells) !== JSON.stringify(cellsOf(board))) wrong.push(`board ${now.cells}`);
    return wrong;
  }, 10000);
}

test("in a room both players and a watcher hear every move, and the room's news", async () => {
  const server = await startServer();
  const one = await openRoomPage(browser, `${pageUrl}?join=${server.address}`);
  const [, code] = await server.lines.next(/^room (\S+) open /);
  await hearsInRoom(one, "the title in a room", "Title screen. F1 opens the help page; any other key starts the game.", null);
  const two = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
  await hearsInRoom(one, "the friend's coming", "Your friend joined.");
  const watcher = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
  await server.lines.next(new RegExp(`^room ${code} watcher joined$`));
  const pages = { one, two, watcher };

  // Who presses what, and what each hears: [seat 1, seat 2, the watcher], or one sentence
  // for all three.
  const steps = [
    ["one", "x", "The game begins. Player 1, place a symbol.", "........."],
    ["one", "1", "Player 1 placed on 1. Player 2, place a symbol.", "X........"],
    ["two", "2", "Player 2 placed on 2. Player 1, place a symbol.", "XO......."],
    ["one", "6", "Player 1 placed on 6. Player 2, place a symbol.", "XO...X..."],
    ["two", "4", "Player 2 placed on 4. Player 1, place a symbol.", "XO.O.X..."],
    ["one", "8", "Player 1 placed on 8. Player 2, place a symbol.", "XO.O.X.X."],
    ["two", "9", "Player 2 placed on 9. Player 1, move a symbol. Selected: 1.", "xO.O.X.XO"],
    // The friend's page goes away and comes back to its seat.
    ["drop", "two", ["Your friend came back.", "Player 1, move a symbol. Selected: 1.", "Player 2 came back."], "xO.O.X.XO"],
    ["one", "Tab", "Selected: 6.", "XO.O.x.XO"],
    ["one", "Left", "Player 1 moved from 6 to 5. Player 2, move a symbol. Selected: 2.", "Xo.OX..XO"],
    ["two", "Tab", "Selected: 4.", "XO.oX..XO"],
    ["two", "Tab", "Selected: 9.", "XO.OX..Xo"],
    ["two", "Up", "Player 2 moved from 9 to 6. Player 1, move a symbol. Selected: 1.", "xO.OXO.X."],
    ["one", "Tab", "Selected: 5.", "XO.OxO.X."],
    ["one", "Tab", "Selected: 8.", "XO.OXO.x."],
    ["one", "Right", "!Player 1 moved from 8 to 9. Player 1 wins: 1, 5, 9. Press a key.", "XO.OXO..X"],
    ["two", "x", "vorental@example.org.", null],
    ["watcher", "x", "vorental@example.org.", null],  // a watcher's keys go nowhere
    ["one", "x", "The game has ended. Enter plays again.", null],
  ];
  for (const [who, token, said, board] of steps) {
    if (who === "drop") {
      await pages[token].reload();
      await pages[token].waitForFunction(() => tapatanPage.room && tapatanPage.room.frames > 0);
    } else {
      await pages[who].keyboard.press(keyOf(token));
    }
    const sentences = Array.isArray(said) ? said : [said, said, said];
    await Promise.all(Object.values(pages).map((page, i) =>
      hearsInRoom(page, `${Object.keys(pages)[i]} after ${who} ${token}`, sentences[i], board)));
  }
  for (const page of Object.values(pages)) {
    assert.equal(await page.evaluate(() => document.activeElement.id), "again");
    assert.deepEqual(page.errors, []);
    await page.close();
  }
  server.kill("SIGTERM");
});
