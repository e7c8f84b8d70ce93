// The web page in a real headless Chromium. Keys are pressed as a person would, one at a
// time when the program waits for a key; the canvas and the tones are then compared with
// the script runner's for the same keys, the canvas against the renderer's picture of the
// screen the runner ends on (cells that blink may show either phase).
//
// Environment (set by ctest): TAPATAN_WEB_PAGE (the page), TAPATAN_CHROMIUM (the browser),
// TAPATAN_EXPECTED_RUN (the helper that runs the script runner and renders its last screen).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { canvasPixels, expectedRun, keyOf, launchChromium, removeScratch, wrongCells } from "./page_support.mjs";

const pageUrl = pathToFileURL(process.env.TAPATAN_WEB_PAGE).href;

// --- the page ----------------------------------------------------------------------------
let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  removeScratch();
});

async function openPage(query = "", url = pageUrl, viewport = null) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(url + query);
  // The game starts by waiting for a key; another program (the mouse probe) need not.
  await page.waitForFunction((game) => tapatanPage.firstFrameAt !== null && (tapatanPage.waitingForKey || !game),
                             {}, url === pageUrl);
  page.errors = errors;
  return page;
}

const settled = (page, timeout = 30000) =>
  page.waitForFunction(() => tapatanPage.waitingForKey || tapatanPage.exitStatus !== null, { timeout });

// Presses each key once the program waits for one, as the script runner hands keys over.
async function play(page, tokens) {
  for (const token of tokens) {
    await settled(page);
    await page.keyboard.press(keyOf(token));
  }
  await settled(page);
}

// Every cell of the canvas as the renderer draws it in one of the blink phases.
async function assertScreen(page, expected) {
  assert.deepEqual(await wrongCells(page, expected), [], "cells (row,column) that differ from the renderer's picture");
}

// The same tones in the same order, each sounding as long as the runner's within 10 ms,
// as a square wave at `volume`.
function assertTones(pageTones, expectedTones, volume = 0.25) {
  assert.deepEqual(pageTones.map((tone) => tone.hz), expectedTones.map((tone) => tone.hz));
  for (const tone of pageTones) {
    assert.equal(tone.wave, tone.hz === 0 ? null : "square");
    assert.equal(tone.volume, volume);
  }
  for (let i = 0; i + 1 < expectedTones.length; ++i) {
    if (expectedTones[i].hz === 0) continue;
    const want = expectedTones[i + 1].t - expectedTones[i].t, got = pageTones[i + 1].t - pageTones[i].t;
    assert.ok(Math.abs(got - want) <= 10, `tone ${i} (${expectedTones[i].hz} Hz) lasted ${got} ms, the runner's ${want} ms`);
  }
}

// --- the tests ---------------------------------------------------------------------------
describe("the page in Chromium", () => {
  for (const [name, tokens] of [["the title", []], ["F1 and the help page", ["F1"]]]) {
    test(`shows ${name} as the renderer draws it`, async () => {
      const page = await openPage();
      await play(page, tokens);
      await assertScreen(page, expectedRun(tokens));
      assert.deepEqual(page.errors, []);
      // Opened from disk it is the page alone: no manifest, no service worker.
      assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('link[rel="manifest"]').length,
                                                  navigator.serviceWorker?.controller ?? null]), [0, null]);
      await page.close();
    });
  }

  test("blinks by itself: each phase's canvas holds that phase's picture, and they take turns on the display's clock while the program sleeps, flipping only where the picture changes", async () => {
    // The movement phase: the selected symbol blinks, and so do the title's lines before it.
    const tokens = ["x", "1", "4", "2", "5", "6", "9", "Tab"];
    const page = await openPage();
    await play(page, tokens);
    const expected = expectedRun(tokens);
    for (let phase = 0; phase < 4; ++phase)
      assert.ok((await canvasPixels(page, phase)).equals(expected.phases[phase]), `the canvas of phase ${phase}`);
    // A phase whose picture is an earlier one's shows as that one: nothing flips for nothing.
    const alike = expected.phases.map((picture) => expected.phases.findIndex((other) => other.equals(picture)));
    assert.ok(new Set(alike).size > 1, "something blinks");
    const watched = await page.evaluate(async (alike) => {
      let sleeps = 0;
      const wait = tapatanPage.wait;
      tapatanPage.wait = (...args) => { ++sleeps; return wait(...args); };
      const layers = [...document.querySelectorAll("#picture > canvas")];
      const seen = new Set(), offPace = [];
      const until = performance.now() + 1500;
      while (performance.now() < until) {
        await new Promise((resolve) => setTimeout(resolve, 10));
        const atMs = performance.now() - tapatanPage.blinkOrigin;
        const shown = layers.indexOf(tapatanPage.shownCanvas());
        seen.add(shown);
        // 8 frames of 70 Hz a phase. Styles are computed at the browser's last frame, so a
        // sample up to a frame (of 60 Hz) from a change may see either side of it.
        const frames = (atMs * 70) / 1000, nearChange = Math.abs(frames / 8 - Math.round(frames / 8)) * 8000 / 70 < 20;
        if (!nearChange && shown !== alike[Math.floor(frames / 8) % 4]) offPace.push(`${shown} at ${atMs.toFixed(1)} ms`);
      }
      tapatanPage.wait = wait;
      return { sleeps, seen: [...seen].sort(), offPace };
    }, alike);
    assert.deepEqual(watched, { sleeps: 0, seen: [...new Set(alike)].sort(), offPace: [] });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("a refused cell shows its box and beeps as the script runner does; the sound can be switched off", async () => {
    const tokens = ["x", "1", "1"];
    const page = await openPage();
    // Before a gesture the browser lets no sound play, and the button does not pretend.
    const soundButton = () => page.$eval("#sound", (button) => [button.textContent, button.getAttribute("aria-pressed")]);
    assert.deepEqual(await soundButton(), ["Sound: with the first key", "false"]);
    await play(page, tokens);
    await page.waitForFunction(() => document.getElementById("sound").textContent === "Sound: on");
    assert.deepEqual(await soundButton(), ["Sound: on", "true"]);
    const expected = expectedRun(tokens);
    await assertScreen(page, expected);
    assertTones(await page.evaluate(() => tapatanPage.toneLog), expected.tones);
    // Silent, the audio is suspended, and the button still says what a player will hear.
    const lastState = () => page.evaluate(() => tapatanPage.audioStates.at(-1));
    await page.waitForFunction(() => tapatanPage.audioStates.at(-1) === "suspended");
    assert.deepEqual(await soundButton(), ["Sound: on", "true"]);
    // The next beep resumes it, and its end suspends it again.
    const statesBefore = await page.evaluate(() => tapatanPage.audioStates.length);
    await play(page, ["k", "1"]);
    await page.waitForFunction((from) => tapatanPage.audioStates.slice(from).join() === "running,suspended", {}, statesBefore);
    assert.equal(await lastState(), "suspended");
    await play(page, ["k"]);
    // With the sound off the next beep is asked for silent.
    await page.click("#sound");
    assert.equal(await page.$eval("#sound", (button) => button.textContent), "Sound: off");
    await play(page, ["1"]);
    const again = expectedRun([...tokens, "k", "1", "k", "1"]);
    await assertScreen(page, again);
    assertTones((await page.evaluate(() => tapatanPage.toneLog)).slice(4), again.tones.slice(4), 0);
    await page.close();
  });

  test("a whole game won by a move, through the credits, to the end", async () => {
    const tokens = ["x", "1", "4", "2", "5", "6", "9", "Tab", "Tab", "Up", "k"];
    const page = await openPage();
    await play(page, tokens);  // the credits play out, then wait for a last key
    // Tab went to the game, not to the next control on the page.
    assert.equal(await page.evaluate(() => document.activeElement.id), "picture");
    const credits = expectedRun(tokens);
    await assertScreen(page, credits);
    assertTones(await page.evaluate(() => tapatanPage.toneLog), credits.tones);
    await play(page, ["x"]);
    const end = expectedRun([...tokens, "x"]);
    assert.equal(await page.evaluate(() => tapatanPage.exitStatus), end.status);
    await assertScreen(page, end);
    assert.ok(await page.$eval("#ended", (line) => !line.hidden), "the play-again line shows");
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("Alt+Enter reaches no program; Ctrl+C ends it at once", async () => {
    const page = await openPage();
    await page.keyboard.down("Alt");
    await page.keyboard.press("Enter");
    await page.keyboard.up("Alt");
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await page.evaluate(() => document.fullscreenElement?.tagName), "HTML", "full screen");
    await assertScreen(page, expectedRun([]));  // still the title, which any key would leave
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyC");
    await page.keyboard.up("Control");
    await settled(page);
    const expected = expectedRun(["C-c"]);
    assert.equal(await page.evaluate(() => tapatanPage.exitStatus), expected.status);
    await assertScreen(page, expected);
    await page.close();
  });

  const nextFrames = (page) =>
    page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

  test("the picture is enlarged by whole pixels where that fills the room, else smoothly to its full size", async () => {
    const page = await openPage();
    // Viewport, device pixel ratio; then the canvas's own size, its width on the page, and
    // whether the browser may smooth it.
    for (const [width, height, ratio, canvasWidth, cssWidth, rendering] of [
      [1500, 1200, 1, 720, 1440, "pixelated"],   // 2 x fills 96 % of the width
      [1500, 1200, 2, 720, 1440, "pixelated"],   // 4 device pixels a pixel
      [1000, 900, 1, 1440, 1000, "auto"],        // 1 x would fill 72 %: drawn at 2 x, shown at 1.39 x
      [600, 700, 1, 600, 600, "auto"],           // narrower than the picture: drawn at the size shown
    ]) {
      await page.setViewport({ width, height, deviceScaleFactor: ratio });
      await nextFrames(page);
      // Every blink phase's canvas alike, lying exactly on the others.
      const sizes = await page.$$eval("#picture > canvas", (canvases) => canvases.map((canvas) => ({
        canvasWidth: canvas.width, aspect: Math.abs(canvas.width / canvas.height - 1.8) < 0.01,
        cssWidth: canvas.getBoundingClientRect().width, rendering: getComputedStyle(canvas).imageRendering,
        at: `${canvas.getBoundingClientRect().left},${canvas.getBoundingClientRect().top}` })));
      assert.equal(sizes.length, 4);
      for (const size of sizes)
        assert.deepEqual(size, { canvasWidth, aspect: true, cssWidth, rendering, at: sizes[0].at }, `${width} x ${height} at ${ratio}`);
      // A canvas drawn at a whole factor holds the same picture, redrawn on the change.
      if (canvasWidth % 720 === 0) {
        const expected = expectedRun([]);
        for (let phase = 0; phase < 4; ++phase)
          assert.ok((await canvasPixels(page, phase)).equals(expected.phases[phase]), `phase ${phase} at ${width} x ${height}`);
      }
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("a picture shrunk below its own size keeps every row of pixels", async () => {
    const page = await openPage();
    await page.setViewport({ width: 600, height: 500, deviceScaleFactor: 1 });
    await nextFrames(page);
    // The program ended, so nothing but these pictures reaches the canvas: each a single
    // white row on black. Shrunk by nearest neighbour, one row in six would vanish.
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyC");
    await page.keyboard.up("Control");
    await settled(page);
    const brightest = await page.evaluate(() => {
      const canvas = document.getElementById("screen");
      const found = [];
      for (let row = 200; row < 212; ++row) {
        const rgba = new Uint8Array(720 * 400 * 4);
        for (let i = 0; i < rgba.length; i += 4) rgba[i + 3] = 255;
        rgba.fill(255, row * 720 * 4, (row + 1) * 720 * 4);
        tapatanPage.showRows(rgba, 0, 400);
        const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        let most = 0;
        for (let i = 0; i < data.length; i += 4) most = Math.max(most, data[i + 1]);
        found.push(most);
      }
      return found;
    });
    assert.ok(brightest.every((level) => level >= 64), `brightest green of each row's picture: ${brightest}`);
    await page.close();
  });

  // Upright: the picture across the whole width, the keys below it. On its side: the
  // board's pad left of the picture and the movement keys right of it.
  for (const [held, width, height, keysAt] of [["upright", 412, 915, "below"], ["on its side", 915, 412, "beside"]]) {
    test(`on a phone held ${held} the picture is smooth and as wide as it can be, the keys are on screen ${keysAt} it, nothing scrolls`, async () => {
      const phone = { width, height, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, isLandscape: width > height };
      const page = await openPage("", pageUrl, phone);
      const layout = await page.evaluate(() => {
        const box = (element) => {
          const r = element.getBoundingClientRect();
          return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
        };
        const root = document.documentElement;
        return { picture: box(document.getElementById("screen")), stage: box(document.getElementById("stage")),
          rendering: getComputedStyle(document.getElementById("screen")).imageRendering,
          cells: [...document.querySelectorAll("#pad button")].map(box),
          keys: [...document.querySelectorAll("#moves button")].map(box),
          scrolls: root.scrollWidth > innerWidth || root.scrollHeight > innerHeight };
      });
      assert.equal(layout.scrolls, false);
      assert.equal(layout.rendering, "auto");
      assert.deepEqual([layout.cells.length, layout.keys.length], [9, 10]);
      // The pad is laid out as the board is numbered: 1 2 3 across the top, 1 4 7 down.
      assert.ok(layout.cells[0].right <= layout.cells[1].left && layout.cells[1].right <= layout.cells[2].left);
      assert.ok(layout.cells[0].bottom <= layout.cells[3].top && layout.cells[3].bottom <= layout.cells[6].top);
      const picture = layout.picture;
      for (const button of [...layout.cells, ...layout.keys]) {
        assert.ok(button.left >= 0 && button.top >= 0 && button.right <= width && button.bottom <= height, JSON.stringify(button));
        assert.ok(button.top >= picture.bottom || button.right <= picture.left || button.left >= picture.right, "clear of the picture");
      }
      if (keysAt === "below") {
        assert.ok([...layout.cells, ...layout.keys].every((button) => button.top >= picture.bottom));
        assert.ok(Math.abs(picture.right - picture.left - width) < 0.5, "the whole width");
      } else {
        assert.ok(layout.cells.every((cell) => cell.right <= picture.left) && layout.keys.every((key) => key.left >= picture.right));
        // As large as the room between the keys allows.
        assert.ok(Math.abs(picture.right - picture.left - (layout.stage.right - layout.stage.left)) < 0.5 ||
                  Math.abs(picture.bottom - picture.top - (layout.stage.bottom - layout.stage.top)) < 0.5, JSON.stringify(layout));
      }
      // The screenshot itself: the title's blue runs the picture's whole width near its
      // foot, and each key is drawn where its box says.
      const shot = await page.screenshot({ encoding: "base64" });
      writeFileSync(`phone_${width}x${height}.png`, Buffer.from(shot, "base64"));  // to look at
      const ratio = phone.deviceScaleFactor;
      const probes = { row: Math.round((picture.top + 0.9 * (picture.bottom - picture.top)) * ratio),
        keys: [...layout.cells, ...layout.keys].map((b) => [Math.round(((b.left + b.right) / 2) * ratio), Math.round(((b.top + b.bottom) / 2) * ratio)]) };
      const seen = await page.evaluate(async (png, probes) => {
        const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext("2d");
        context.drawImage(image, 0, 0);
        const line = context.getImageData(0, probes.row, image.width, 1).data;
        let first = -1, last = -1;
        for (let x = 0; x < image.width; ++x) {
          const [r, g, b] = line.subarray(x * 4, x * 4 + 3);
          if (b > 120 && r < 40 && g < 40) {
            if (first < 0) first = x;
            last = x;
          }
        }
        const brightest = ([x, y]) => Math.max(...context.getImageData(x, y, 1, 1).data.subarray(0, 3));
        return { width: image.width, blue: [first, last], keys: probes.keys.map(brightest) };
      }, shot, probes);
      assert.equal(seen.width, Math.ceil(width * ratio));
      const [left, right] = [picture.left * ratio, picture.right * ratio];
      assert.ok(Math.abs(seen.blue[0] - left) <= 1.5 && Math.abs(seen.blue[1] + 1 - right) <= 1.5,
                `blue from ${seen.blue[0]} to ${seen.blue[1]}, the picture from ${left} to ${right}`);
      assert.ok(seen.keys.every((level) => level > 20), `key faces: ${seen.keys}`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  // The board in words is there once the game begins: hidden from sight, it must still
  // widen nothing, or the phone lays the page out wider than its screen and zooms.
  test("a phone turned on its side in a game: nothing hidden widens the page, every key stays on screen, unzoomed", async () => {
    const upright = { width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, isLandscape: false };
    const page = await openPage("", pageUrl, upright);
    // The game begins, 5 is taken, and 5 again is refused: the cells' words at their longest.
    for (const button of ['#moves [data-code="KeyY"]', '#pad [data-code="Digit5"]', '#pad [data-code="Digit5"]']) {
      await page.tap(button);
      await settled(page);
    }
    assert.match(await page.$eval("#words-board", (board) => board.textContent), /4 covered5 covered/);
    for (const phone of [upright, { ...upright, width: 915, height: 412, isLandscape: true }]) {
      if (phone !== upright) await page.setViewport(phone);  // the turn
      // The page settles into the new size, or the assertion below says how it did not.
      await page.waitForFunction((width) => innerWidth === width && visualViewport.scale === 1, { timeout: 2000 },
                                 phone.width).catch(() => {});
      const seen = await page.evaluate(() => ({
        width: innerWidth, height: innerHeight, scale: visualViewport.scale,
        off: [...document.querySelectorAll("#touch-keys button")].filter((button) => {
          const box = button.getBoundingClientRect();
          return box.left < 0 || box.top < 0 || box.right > innerWidth || box.bottom > innerHeight;
        }).map((button) => button.textContent),
      }));
      assert.deepEqual(seen, { width: phone.width, height: phone.height, scale: 1, off: [] }, `${phone.width} x ${phone.height}`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("?computer=1 seats the computer at player 1's keys, as --computer 1 does", async () => {
    const page = await openPage("?computer=1&seed=7");
    await play(page, ["x"]);  // the title; then the computer places its first symbol
    await assertScreen(page, expectedRun(["x"], ["--computer", "1", "7"]));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("&hints=1 puts the hint for the player to move on the strip below the canvas, and nothing on the canvas", async () => {
    const page = await openPage("?hints=1");
    const strip = () => page.$eval("#strip", (element) => element.textContent);
    assert.equal(await strip(), "");  // the title asks for no move
    await play(page, ["x"]);
    assert.equal(await strip(), "player 1 to move: wins in 9, best 5");
    await play(page, ["5"]);
    assert.match(await strip(), /^player 2 to move: loses in 8, best /);
    await assertScreen(page, expectedRun(["x", "5"]));
    const below = await page.$eval("#strip", (element) =>
      element.getBoundingClientRect().top >= document.getElementById("screen").getBoundingClientRect().bottom);
    assert.ok(below);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("the mouse over the canvas reaches the mouse driver, which draws its pointer", async () => {
    const page = await openPage("", pathToFileURL(process.env.TAPATAN_WEB_MOUSE_PROBE).href);
    const box = await page.$eval("#screen", (canvas) => {
      const r = canvas.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    // The middle of the cell in row 5, column 10, with the left button held.
    await page.mouse.move(box.left + (10.5 / 80) * box.width, box.top + (5.5 / 25) * box.height);
    await page.mouse.down();
    await new Promise((resolve) => setTimeout(resolve, 200));
    await page.keyboard.press("KeyX");
    await settled(page);
    assert.equal(await page.evaluate(() => tapatanPage.exitStatus), 0);
    assert.equal(await page.$eval("#screen", (canvas) => canvas.style.cursor), "none");
    await assertScreen(page, expectedRun(["wait:50", "mouse:5:10:1", "wait:50", "x"], ["--mouse-probe"]));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("the on-screen keys type on a touch screen; play again starts afresh", async () => {
    // Upright, as a phone is held: the keys go below the picture.
    const page = await openPage("?touch", pageUrl, { width: 720, height: 1000 });
    await page.click('#touch-keys button[data-code="F1"]');
    await settled(page);
    await assertScreen(page, expectedRun(["F1"]));
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyC");
    await page.keyboard.up("Control");
    await settled(page);
    await Promise.all([page.waitForNavigation(), page.click("#again")]);
    await page.waitForFunction(() => tapatanPage.firstFrameAt !== null && tapatanPage.waitingForKey);
    await assertScreen(page, expectedRun([]));
    await page.close();
  });
});

// --- served over http, as an app ---------------------------------------------------------
// A server on 127.0.0.1 (a secure context, as a service worker needs) that serves exactly
// the files the build lists, with the MIME types it lists, and nothing else. `change`
// stands for a new build: it alters the page and names the worker's cache anew.
function appServer() {
  const folder = path.dirname(process.env.TAPATAN_WEB_PAGE);
  const served = new Map(readFileSync(path.join(folder, "served_files.tsv"), "utf8").split("\n")
    .filter((line) => line && !line.startsWith("#")).map((line) => line.split("\t")));
  const requests = [];
  let build = 1;
  const server = createServer((request, response) => {
    let file = new URL(request.url, "http://127.0.0.1").pathname.slice(1) || "index.html";
    requests.push(file);
    if (!served.has(file)) {
      response.writeHead(404).end();
      return;
    }
    let body = readFileSync(path.join(folder, file));
    if (build > 1 && file === "index.html") body = Buffer.concat([body, Buffer.from(`<!-- build ${build} -->`)]);
    if (build > 1 && file === "service-worker.js")
      body = Buffer.from(body.toString().replace(/const kCache = "tapatan-[0-9a-f]+";/, `const kCache = "tapatan-build${build}";`));
    response.writeHead(200, { "Content-Type": served.get(file) }).end(body);
  });
  const sockets = new Set();
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  return {
    requests, served,
    start: () => new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(`http://127.0.0.1:${server.address().port}/`))),
    change: () => ++build,
    // The network gone: no server, and no connection left open to it.
    stop: () => new Promise((resolve) => {
      for (const socket of sockets) socket.destroy();
      server.close(resolve);
    }),
  };
}

// Opens the served page and waits until its service worker is active and in control.
async function openApp(url, query = "") {
  const page = await openPage(query, url);
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((resolve) => navigator.serviceWorker.addEventListener("controllerchange", resolve, { once: true }));
  });
  return page;
}

// Each test's server has a port, so an origin, of its own: no worker or cache carries over.
describe("the page served over http, as an app", () => {
  test("the browser finds the manifest valid; its worker keeps the page, which offline plays a whole game", async () => {
    const server = appServer();
    const url = await server.start();
    const page = await openApp(url, "");
    const cdp = await page.createCDPSession();
    const manifest = await cdp.send("Page.getAppManifest");
    assert.deepEqual(manifest.errors, []);
    assert.equal(manifest.url, `${url}tapatan.webmanifest`);
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.theme_color, "#0000aa");  // the PC's blue
    assert.deepEqual([parsed.display, parsed.orientation], ["standalone", "any"]);
    // Every icon the manifest names is one the server serves as a PNG.
    for (const icon of parsed.icons) assert.equal(server.served.get(icon.src), "image/png", icon.src);
    assert.deepEqual((await cdp.send("Page.getInstallabilityErrors")).installabilityErrors, []);
    assert.equal(await page.evaluate(async () => (await navigator.serviceWorker.ready).active.state), "activated");

    await server.stop();
    await page.setOfflineMode(true);
    await page.reload();
    await page.waitForFunction(() => tapatanPage.firstFrameAt !== null && tapatanPage.waitingForKey);
    const tokens = ["x", "1", "4", "2", "5", "6", "9", "Tab", "Tab", "Up", "k", "x"];
    await play(page, tokens);
    const end = expectedRun(tokens);
    assert.equal(await page.evaluate(() => tapatanPage.exitStatus), end.status);
    await assertScreen(page, end);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("a new build is picked up on the visit after the one that finds it", async () => {
    const server = appServer();
    const url = await server.start();
    const page = await openApp(url);
    // The build's comment, beside the licence's that every build carries.
    const build = () => page.evaluate(() => [...document.childNodes].filter((node) => node.nodeType === Node.COMMENT_NODE)
      .map((node) => node.data.trim()).filter((text) => text.startsWith("build")).join());
    const caches = () => page.evaluate(() => caches.keys());
    assert.equal(await build(), "");
    const [first] = await caches();
    server.change();
    // This visit plays the page the worker kept, while the browser finds the new worker.
    await page.reload();
    assert.equal(await build(), "");
    await page.waitForFunction(async () => (await caches.keys()).join() === "tapatan-build2", { polling: 100, timeout: 10000 });
    assert.match(first, /^tapatan-[0-9a-f]{16}$/);
    await page.reload();
    assert.equal(await build(), "build 2");
    await page.close();
    await server.stop();
  });

  test("served plainly under a name that is not this machine's own, the page plays, with no worker", async () => {
    const server = appServer();
    const port = new URL(await server.start()).port;
    // tapatan.test is 127.0.0.1 to this browser alone, but not a secure context to it.
    const plain = await launchChromium(["--host-resolver-rules=MAP tapatan.test 127.0.0.1"]);
    try {
      const page = await plain.newPage();
      const errors = [];
      page.on("pageerror", (error) => errors.push(error.message));
      await page.goto(`http://tapatan.test:${port}/`);
      await page.waitForFunction(() => tapatanPage.firstFrameAt !== null && tapatanPage.waitingForKey);
      assert.deepEqual(await page.evaluate(() => [window.isSecureContext, "serviceWorker" in navigator]), [false, false]);
      await play(page, ["F1"]);
      await assertScreen(page, expectedRun(["F1"]));
      assert.deepEqual(errors, []);
      assert.ok(!server.requests.includes("service-worker.js"));
    } finally {
      await plain.close();
      await server.stop();
    }
  });

  test("with the address's options the page still comes from the worker", async () => {
    const server = appServer();
    const url = await server.start();
    (await openApp(url)).close();
    await server.stop();
    const page = await openPage("?computer=1&seed=7", url);
    await play(page, ["x"]);
    await assertScreen(page, expectedRun(["x"], ["--computer", "1", "7"]));
    await page.close();
  });
});
