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
import { children, openRoomPage, startServer, strip } from "./room_support.mjs";

const pageUrl = pathToFileURL(process.env.TAPATAN_WEB_PAGE).href;

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  for (const child of children) child.kill("SIGKILL");
});

async function openPage(query = "") {
  const page = await browser.newPage();
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error.message));
  await page.goto(pageUrl + query);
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

const kKeys = { Tab: "Tab", Up: "ArrowUp", Down: "ArrowDown", Left: "ArrowLeft", Right: "ArrowRight", Esc: "Escape", F1: "F1" };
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
    ["1", "!Invalid position: cell 1 is taken. Press a key.", "X..##...."],
    ["x", "Player 2, place a symbol.", "X........"],
    ["2", "Player 2 placed on 2. Player 1, place a symbol.", "XO......."],
    ["6", "Player 1 placed on 6. Player 2, place a symbol.", "XO...X..."],
    ["4", "Player 2 placed on 4. Player 1, place a symbol.", "XO.O.X..."],
    ["8", "Player 1 placed on 8. Player 2, place a symbol.", "XO.O.X.X."],
    ["9", "Player 2 placed on 9. Player 1, move a symbol. Selected: 1.", "xO.O.X.XO"],
    ["Tab", "Selected: 6.", "XO.O.x.XO"],
    ["Right", "!Invalid move: 6 cannot slide right: the board ends there. Press a key.", "XO.##x.XO"],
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
  const page = await openPage("?touch");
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

// The moves so far as the page's log keeps them.
async function movesLogged(page) {
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const log = find(tree, (n) => n.role === "log" && n.name === "The moves so far");
  return (log?.children ?? []).map(textOf).filter((line) => line !== "");
}

// The question keys answer from the board and never reach the game; with &cell-moves=1 two
// digits slide a symbol, and a pair that makes no move is refused in words before the game
// sees it; a refused key of one's own says why.
test("questions, moves by cell numbers and refusals that say why", async () => {
  const page = await openPage("?cell-moves=1");
  const steps = [
    ["F2", "There is no board on the screen now."],  // and the game has not started
    ["x", "The game begins. Player 1, place a symbol."],
    ["F7", "No move yet."],
    ["1", "Player 1 placed on 1. Player 2, place a symbol."],
    ["1", "!Invalid position: cell 1 is taken. Press a key."],
    ["Space", "Player 2, place a symbol."],
    ["2", "Player 2 placed on 2. Player 1, place a symbol."],
    ["6", "Player 1 placed on 6. Player 2, place a symbol."],
    ["F4", "Symbols slide once all six are placed. Free cells: 3, 4, 5, 7, 8 and 9."],
    ["4", "Player 2 placed on 4. Player 1, place a symbol."],
    ["8", "Player 1 placed on 8. Player 2, place a symbol."],
    ["9", "Player 2 placed on 9. Player 1, move a symbol. Selected: 1."],
    // By cell numbers F4 speaks of the cell typed, never of the game's selection and Tab.
    ["F4", "No symbol chosen: type 6 or 8 to choose one that can slide."],
    ["2", "!That is player 2's symbol."],
    ["6", "6 chosen: type 3 or 5 to slide it there."],
    ["7", "!7 is not next to 6."],
    ["F4", "6 chosen: type 3 or 5 to slide it there."],
    ["5", "Player 1 moved from 6 to 5. Player 2, move a symbol. Selected: 2."],
    ["F7", "The last move: player 1 moved from 6 to 5."],
    ["2", "2 chosen: type 3 to slide it there."],
    ["1", "!Cell 1 is taken."],
    ["F9", "Cell 1 is taken."],
    ["F3", "Player 1: 1, 5 and 8. Player 2: 2, 4 and 9."],
    ["F8", "Moves so far: 1. Player 1: 1. 2. Player 2: 2. 3. Player 1: 6. 4. Player 2: 4. 5. Player 1: 8. " +
           "6. Player 2: 9. 7. Player 1: 6\u21925."],
    ["Control+KeyL", "Player 2, move a symbol. Selected: 2. Board: 1 player 1, 2 player 2 selected, 3 empty, " +
                     "4 player 2, 5 player 1, 6 empty, 7 empty, 8 player 1, 9 player 2. Tab selects your next symbol, " +
                     "an arrow slides it one cell onto a free one. Esc asks to quit."],
    ["9", "9 chosen: type 6 to slide it there."],
    ["6", "Player 2 moved from 9 to 6. Player 1, move a symbol. Selected: 1."],
    ["Tab", "Selected: 5."],  // the game's own keys still work
  ];
  for (const [token, said] of steps) {
    const [modifier, key] = token.includes("+") ? token.split("+") : [null, token];
    if (modifier) await page.keyboard.down(modifier);
    await page.keyboard.press(key === "Space" ? "Space" : /^F\d$/.test(key) || key.startsWith("Key") ? key : keyOf(key));
    if (modifier) await page.keyboard.up(modifier);
    await settled(page);
    const now = await heard(page);
    const urgent = said.startsWith("!");
    assert.equal(urgent ? now.assertive : now.polite, urgent ? said.slice(1) : said, `after ${token}`);
  }
  // The list numbers its entries as the analysis does.
  assert.deepEqual(await movesLogged(page), ["1. Player 1: 1", "2. Player 2: 2", "3. Player 1: 6", "4. Player 2: 4",
    "5. Player 1: 8", "6. Player 2: 9", "7. Player 1: 6\u21925", "8. Player 2: 9\u21926"]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Every sentence a page's live regions hold, in order, from now on.
async function recordSentences(page) {
  await page.evaluate(() => {
    window.sentencesHeard = [];
    for (const id of ["words-polite", "words-assertive"]) {
      const region = document.getElementById(id);
      new MutationObserver(() => {
        if (region.textContent !== "") window.sentencesHeard.push(region.textContent.replace(/\u00a0$/, ""));
      }).observe(region, { childList: true, characterData: true, subtree: true });
    }
  });
  return async () => page.evaluate(() => window.sentencesHeard.splice(0));
}

// The keys that slide one of player 1's symbols to a free cell beside it, read off the board
// in words: Tabs from the selected symbol to one that can move, then the arrow.
function slideKeys(cells) {
  const holds = cells.map((cell) => /^\d (empty|player 1|player 2)/.exec(cell)[1]);
  const selected = cells.findIndex((cell) => cell.includes("selected"));
  const mine = [0, 1, 2, 3, 4, 5, 6, 7, 8].filter((cell) => holds[cell] === "player 1");
  const ways = [["Left", 0, -1], ["Right", 0, 1], ["Up", -1, 0], ["Down", 1, 0]];
  // The program's Tab goes to the next of the mover's symbols in cell order, round.
  const order = [...mine.filter((cell) => cell >= selected), ...mine.filter((cell) => cell < selected)];
  for (const [tabs, from] of order.entries()) {
    for (const [arrow, down, across] of ways) {
      const row = Math.floor(from / 3) + down, column = (from % 3) + across;
      if (row >= 0 && row < 3 && column >= 0 && column < 3 && holds[row * 3 + column] === "empty")
        return [...Array(tabs).fill("Tab"), arrow];
    }
  }
  throw new Error(`no slide for player 1 on ${cells}`);
}

// A game against the computer, alone or in a room: `press` types a token and waits until
// the game has answered.
async function playTheComputer(page, press) {
  const sentences = await recordSentences(page);
  await press("x");
  const lines = [[0, 1, 2], [3, 4, 5], [6, 7, 8], [0, 3, 6], [1, 4, 7], [2, 5, 8], [0, 4, 8], [2, 4, 6]];
  for (;;) {
    const { cells, polite } = await heard(page);
    if (!/place a symbol/.test(polite)) break;
    // The cell that stops the computer's line, else the first free one of a few good ones.
    const holds = cells.map((cell) => cell.slice(2));
    const stop = lines.find((line) => line.filter((c) => holds[c] === "player 2").length === 2 &&
                                      line.some((c) => holds[c] === "empty"));
    const cell = stop ? stop.find((c) => holds[c] === "empty") : [4, 0, 8, 2, 6, 1, 3, 5, 7].find((c) => holds[c] === "empty");
    await press(String(cell + 1));
    assert.match((await heard(page)).polite, /^The computer placed on \d\. Player 1, (place|move) a symbol\./,
                 JSON.stringify(await heard(page)));
  }
  await sentences();
  for (let move = 0; move < 3; ++move) {
    for (const token of slideKeys((await heard(page)).cells)) await press(token);
    // From one's own move on (a room may bring several sentences as one): the computer's
    // move, and no selection of its Tabs besides the prompts' own.
    const said = await sentences();
    const since = said.join(" ").split(/Player 1 moved from \d to \d\. /).pop();
    assert.ok(/The computer moved|wins/.test(since) && !/Selected/.test(since.replace(/move a symbol\. Selected: \d\./g, "")),
              `only the computer's move is told: ${JSON.stringify(said)}`);
    const last = (await heard(page));
    if (/wins/.test(last.assertive)) break;
    assert.match(last.polite, /^The computer moved from \d to \d\. Player 1, move a symbol\. Selected: \d\.$/);
  }
  assert.deepEqual(page.errors, []);
}

test("against the computer the page names its moves, and its Tabs are not told one by one", async () => {
  const page = await openPage("?computer=2&seed=7");
  const press = async (token) => {
    await page.keyboard.press(keyOf(token));
    await settled(page);
  };
  await playTheComputer(page, press);
  // And on to the end: the exit question, the credits, the end.
  if (/wins/.test((await heard(page)).assertive)) {
    await press("x");
  } else {
    await press("Esc");
    assert.equal((await heard(page)).polite, "Are you sure to exit? Y quits, any other key goes back.");
    await press("y");
  }
  assert.match((await heard(page)).polite, /Press a key to finish\.$/);
  await press("x");
  assert.equal((await heard(page)).polite, "The game has ended. Enter plays again.");
  await page.close();
});

test("in a room against the computer, the same", async () => {
  const server = await startServer();
  const page = await openRoomPage(browser, `${pageUrl}?join=${server.address}&computer`);
  await hearsInRoom(page, "the title in a room", "Title screen. F1 opens the help page; any other key starts the game.");
  // The room has answered once the page has said something new that leaves the computer
  // nothing to do.
  await playTheComputer(page, async (token) => {
    const before = await page.evaluate(() => window.sentencesHeard.length);
    await page.keyboard.press(keyOf(token));
    await eventually(`the room's answer to ${token}`, async () => {
      const said = await page.evaluate(() => window.sentencesHeard);
      const last = said[said.length - 1] ?? "";
      return said.length > before && !/Player 2, (place|move) a symbol/.test(last) ? [] : [`still at ${last}`];
    });
  });
  await page.close();
  server.kill("SIGTERM");
});

// What one page hears once the room has moved on: the live region that spoke ("!" before
// an urgent sentence) and the board, asked until they are as expected or time runs out.
async function hearsInRoom(page, what, said, board) {
  const urgent = typeof said === "string" && said.startsWith("!");
  await eventually(what, async () => {
    const now = await heard(page);
    const wrong = [];
    const region = urgent ? now.assertive : now.polite;
    if (said instanceof RegExp ? !said.test(region) : region !== (urgent ? said.slice(1) : said))
      wrong.push(`said ${JSON.stringify(now)}`);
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
  await hearsInRoom(one, "the friend's coming", "Your friend joined as player 2.");
  const watcher = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
  await server.lines.next(new RegExp(`^room ${code} watcher joined$`));
  const pages = { one, two, watcher };

  // Who presses what, and what each hears: [seat 1, seat 2, the watcher], or one sentence
  // for all three as the watcher hears it, where each player hears the other's moves as
  // their friend's.
  const seatOf = { one: 1, two: 2, watcher: 0 };
  // A watcher's keys go nowhere: it hears whose key ends the credits.
  const asHeardBy = (viewer, said) => (typeof said !== "string" ? said : said.replace(/(^!?|\. )Player ([12]) (placed|moved|wins)/g,
    (all, before, mover, verb) => (seatOf[viewer] && seatOf[viewer] !== Number(mover) ? `${before}Your friend ${verb}` : all))
    .replace("Press a key to finish.", seatOf[viewer] ? "Press a key to finish." : "A player's key ends the credits."));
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
    ["two", "x", "vorental@example.org. Press a key to finish.", null],
    ["watcher", "x", "vorental@example.org. Press a key to finish.", null],  // a watcher's keys go nowhere
    // The credits' end: the room waits for both players to play again, and says so.
    ["one", "x", /(^| )The room waits 120 seconds for another game, the seats swapped: (press A or the Play again button to play again, as player [12] with the (face|club)|the players choose)\.$/, null],
  ];
  for (const [who, token, said, board] of steps) {
    if (who === "drop") {
      await pages[token].reload();
      await pages[token].waitForFunction(() => tapatanPage.room && tapatanPage.room.frames > 0);
    } else {
      await pages[who].keyboard.press(keyOf(token));
    }
    const sentences = Array.isArray(said) ? said : Object.keys(pages).map((viewer) => asHeardBy(viewer, said));
    await Promise.all(Object.values(pages).map((page, i) =>
      hearsInRoom(page, `${Object.keys(pages)[i]} after ${who} ${token}`, sentences[i], board)));
  }
  // Player 1 wants no other game and leaves: the room closes for the others.
  await one.keyboard.down("Control");
  await one.keyboard.press("KeyC");
  await one.keyboard.up("Control");
  await Promise.all([two, watcher].map((page) =>
    hearsInRoom(page, "the room's end",
      /^(The room has closed: (your friend|a player) left instead of playing again\. )?The game has ended\. Enter plays again\.$/)));
  for (const page of Object.values(pages)) {
    await page.waitForFunction(() => tapatanPage.exitStatus !== null);
    assert.equal(await page.evaluate(() => document.activeElement.id), "again");
    assert.deepEqual(page.errors, []);
    await page.close();
  }
  server.kill("SIGTERM");
});

// Everything a page's live regions say from now on, each time they change, as one text.
async function logWords(page) {
  await page.evaluate(() => {
    window.wordsSaid = [];
    for (const id of ["words-polite", "words-assertive"]) {
      const region = document.getElementById(id);
      new MutationObserver(() => { if (region.textContent) wordsSaid.push(region.textContent.replace(/\u00a0$/, "")); })
        .observe(region, { childList: true, characterData: true, subtree: true });
    }
  });
}
const wordsSaid = (page) => page.evaluate(() => wordsSaid.join("\n"));

// What the strip below the picture speaks from now on: each line of it that changes, unless
// the line is a quiet region (the words' live region says it).
async function logStripSpoken(page) {
  await page.evaluate(() => {
    window.stripSpoken = [];
    const strip = document.getElementById("strip");
    new MutationObserver((changes) => {
      for (const change of changes) {
        const line = change.type === "characterData" ? change.target.parentElement : change.target;
        const lines = line === strip ? [...change.addedNodes] : [line];
        for (const each of lines) {
          // Text straight in the strip is spoken whole, as the strip's own.
          const speaker = each.nodeType === Node.ELEMENT_NODE ? each : strip;
          if (speaker.getAttribute("aria-live") !== "off") stripSpoken.push(each.textContent);
        }
      }
    }).observe(strip, { childList: true, characterData: true, subtree: true });
  });
}

// Each of `sentences` (patterns) said once, in this order.
function saidOnceInOrder(said, sentences, who) {
  let last = -1;
  for (const sentence of sentences) {
    const found = [...said.matchAll(new RegExp(sentence, "g"))];
    assert.equal(found.length, 1, `${who}: ${sentence} said ${found.length} times in\n${said}`);
    assert.ok(found[0].index > last, `${who}: ${sentence} out of order in\n${said}`);
    last = found[0].index;
  }
}

const buttonNamed = async (page, name) =>
  find(await page.accessibility.snapshot({ interestingOnly: false }), (n) => n.role === "button" && n.name === name);

// F6 out of the game, Tab to the room's button named `name`, and Enter on it: a keyboard's
// way to it, which then hands the keyboard back to the game.
async function pressRoomButton(page, id, name) {
  assert.ok(await buttonNamed(page, name), `a button named ${name}`);
  await page.keyboard.press("F6");
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), id);
  await page.keyboard.press("Enter");
  assert.equal(await page.evaluate(() => document.activeElement.id), "picture");
}

test("in a room the page plays again in words: the result, the score, the offer, the next seat, a walkover", async () => {
  const server = await startServer({ options: ["--away-limit", "1"] });
  const one = await openRoomPage(browser, `${pageUrl}?join=${server.address}`);
  const [, code] = await server.lines.next(/^room (\S+) open /);
  const two = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
  await hearsInRoom(one, "the friend's coming", "Your friend joined as player 2.");
  await Promise.all([one, two].map(logWords));
  await Promise.all([one, two].map(logStripSpoken));
  const pages = { one, two };
  for (const [who, token, said] of [["one", "x", /^The game begins\./], ["one", "1", /^Player 1 placed on 1\./],
    ["two", "4", /^Your friend placed on 4\./], ["one", "2", /^Player 1 placed on 2\./],
    ["two", "5", /^Your friend placed on 5\./], ["one", "3", /Player 1 wins: 1, 2, 3\./],
    ["two", "x", /Press a key to finish\.$/], ["two", "x", /The room waits 120 seconds/]]) {
    // The credits' last line is told as it is typed in full, a moment before they wait for the key that ends them.
    if (/room waits/.test(said.source)) await new Promise((resolve) => setTimeout(resolve, 300));
    await pages[who].keyboard.press(keyOf(token));
    await eventually(`${who} ${token}`, async () => {
      const now = await heard(one);
      return said.test(now.polite) || said.test(now.assertive) ? [] : [`said ${JSON.stringify(now)}`];
    }, 30000);
  }
  // Player 2 asks by the button, player 1 by the key.
  await two.waitForFunction(() => !document.getElementById("rematch").hidden);
  await pressRoomButton(two, "rematch", "Play again");
  await eventually("the friend's asking", async () => (/Your friend asked/.test(await wordsSaid(one)) ? [] : ["not yet"]));
  await one.keyboard.press("KeyA");
  await server.lines.next(new RegExp(`^room ${code} game 2$`));
  await eventually("game 2 told", async () => (/Game 2 begins/.test(await wordsSaid(two)) ? [] : ["not yet"]));
  saidOnceInOrder(await wordsSaid(two), [
    "Game 1 is over: your friend won with three in a line\\. Score: you 0, your friend 1\\.",
    "The room waits 120 seconds for another game, the seats swapped: press A or the Play again button to play again, as player 1 with the face\\.",
    "Game 2 begins: you now play 1, the face; your friend plays 2, the club\\.",
  ], "player 2 of game 1");
  // Player 1 of game 2 walks away; past the limit the other claims the game by the button.
  await two.close();
  await one.waitForFunction(() => !document.getElementById("claim").hidden);
  await pressRoomButton(one, "claim", "Claim the game");
  await eventually("the walkover told", async () => (/Game 2 is over/.test(await wordsSaid(one)) ? [] : ["not yet"]));
  await one.waitForFunction(() => !document.getElementById("rematch").hidden);
  saidOnceInOrder(await wordsSaid(one), [
    "Game 1 is over: you won with three in a line\\. Score: you 1, your friend 0\\.",
    "The room waits 120 seconds for another game, the seats swapped: press A or the Play again button to play again, as player 2 with the club\\.",
    "Your friend asked for another game, 1[0-2][0-9] seconds left: press A or the Play again button to play again\\.",
    "Game 2 begins: you now play 2, the club; your friend plays 1, the face\\.",
    "Your friend has been away too long: F10 or the Claim the game button wins the game by walkover\\.",
    "Game 2 is over: you won by walkover: the other player was away too long\\. Score: you 2, your friend 0\\.",
    "The room waits 120 seconds for another game, the seats swapped: press A or the Play again button to play again, as player 1 with the face\\.",
  ], "player 1 of game 1");
  // The strip shows the result, the score and the offer too, but a screen reader hears them
  // from the words alone; the strip still speaks the lines only it has.
  assert.match(await strip(one), /Game 2 is over.*Score: you 2, your friend 0\./);
  const stripSaid = await one.evaluate(() => stripSpoken.join("\n"));
  assert.doesNotMatch(stripSaid, /is over|Score:|Play again|room waits/, stripSaid);
  assert.match(stripSaid, /You play 2 in room/, "the notice of game 2 is still spoken");
  assert.deepEqual(one.errors, []);
  await one.close();
  server.kill("SIGTERM");
});

test("in a room the questions are answered from the page's copy, and cells slide a symbol", async () => {
  const server = await startServer();
  const one = await openRoomPage(browser, `${pageUrl}?join=${server.address}&cell-moves=1`);
  const [, code] = await server.lines.next(/^room (\S+) open /);
  const two = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
  await hearsInRoom(one, "the friend's coming", "Your friend joined as player 2.");
  const pages = { one, two };
  for (const [who, token, said] of [
    ["one", "x", "The game begins. Player 1, place a symbol."],
    ["one", "1", "Player 1 placed on 1. Player 2, place a symbol."],
    ["two", "2", "Your friend placed on 2. Player 1, place a symbol."],
    ["one", "6", "Player 1 placed on 6. Player 2, place a symbol."],
    ["two", "4", "Your friend placed on 4. Player 1, place a symbol."],
    ["one", "8", "Player 1 placed on 8. Player 2, place a symbol."],
    ["two", "9", "Your friend placed on 9. Player 1, move a symbol. Selected: 1."],
    ["one", "F7", "The last move: your friend placed on 9."],
    ["one", "6", "6 chosen: type 3 or 5 to slide it there."],
    ["one", "5", "Player 1 moved from 6 to 5. Player 2, move a symbol. Selected: 2."],
    ["one", "8", "!It is your friend's turn."],
    ["two", "Tab", "Selected: 4."],
    ["one", "F8", "Moves so far: 1. Player 1: 1. 2. Your friend: 2. 3. Player 1: 6. 4. Your friend: 4. " +
                  "5. Player 1: 8. 6. Your friend: 9. 7. Player 1: 6\u21925."],
  ]) {
    await pages[who].keyboard.press(/^F\d$/.test(token) ? token : keyOf(token));
    await hearsInRoom(one, `seat 1 after ${who} ${token}`, said);
  }
  // A watcher who comes in now knows nothing of the moves before, and numbers those it sees
  // from 1, since symbols slide.
  const late = await openRoomPage(browser, `${pageUrl}?join=${server.address}/${code}`);
  await server.lines.next(new RegExp(`^room ${code} watcher joined$`));
  pages.late = late;
  await late.keyboard.press("F8");
  await hearsInRoom(late, "the late watcher's F8", "Moves before you came in are not known. Since then: no move.");
  await two.keyboard.press(keyOf("Down"));
  await hearsInRoom(late, "the late watcher at player 2's slide", /^Player 2 moved from 4 to 7\./);
  await late.keyboard.press("F8");
  await hearsInRoom(late, "the late watcher's F8 after a slide",
    "Moves before you came in are not known. Since then: 1. Player 2: 4\u21927.");
  assert.deepEqual(await movesLogged(late), ["1. Player 2: 4\u21927"]);
  const before = await late.evaluate(() => document.getElementById("words-moves-before").textContent);
  assert.equal(before, "Moves before you came in are not known.");
  for (const page of Object.values(pages)) {
    assert.deepEqual(page.errors, []);
    await page.close();
  }
  server.kill("SIGTERM");
});

