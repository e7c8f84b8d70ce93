// A whole game between the page and a terminal through several servers as one
// (scripts/cluster: its own redis-server, HAProxy with the shipped configuration, two
// nodes): the page is served by the front and opens its room there, the terminal joins it
// there, and the room's node is killed (SIGKILL) part way. Both come back by themselves
// through the front to the node that adopts the room, and every screen is the script
// runner's for the keys typed so far, at every step.
//
// Environment (set by ctest): as room_test.mjs, and TAPATAN_CLUSTER (scripts/cluster). Ends
// as skipped (77), naming it, where redis-server or haproxy is missing.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";

import { keyOf, launchChromium, removeScratch } from "./page_support.mjs";
import { Lines, allShow, children, openRoomPage, room, startTerminal, strip } from "./room_support.mjs";

const missing = ["redis-server", "redis-cli", "haproxy"].filter(
  (tool) => spawnSync("sh", ["-c", `command -v ${tool}`]).status !== 0);
if (missing.length > 0) {
  console.log(`SKIP: needs ${missing.join(" ")} (Debian's redis-server and haproxy; ./scripts/test installs them)`);
  process.exit(77);
}

// The codes' letters, in the order scripts/cluster names its nodes: node K's is the K-th.
const kNodeLetters = "abcdefghjkmnpqrstuvwxyz23456789";

// scripts/cluster with `nodes` nodes: its front (HOST:PORT) and each node's pid. Stopped
// with SIGTERM, which stops everything it started.
async function startCluster(nodes) {
  // The front on a port the script binds itself and names on its "front" line.
  const cluster = spawn(process.env.TAPATAN_CLUSTER,
    ["--nodes", String(nodes), "--port", "0", "--tapatan", process.env.TAPATAN_BINARY,
     "--page", process.env.TAPATAN_WEB_PAGE.replace(/\/[^/]*$/, "")], { stdio: ["ignore", "pipe", "inherit"] });
  cluster.lines = new Lines(cluster.stdout);
  cluster.stop = () => new Promise((resolve) => {
    if (cluster.exitCode !== null) return resolve();
    cluster.on("exit", resolve);
    cluster.kill("SIGTERM");
  });
  const [, front] = await cluster.lines.next(/^front http:\/\/(\S+)$/, 30000);
  cluster.front = front;
  cluster.pids = [];
  for (let k = 1; k <= nodes; ++k) cluster.pids[k] = Number((await cluster.lines.next(new RegExp(`^node ${k} pid (\\d+)$`)))[1]);
  return cluster;
}

let browser, cluster;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await cluster?.stop();
  await browser?.close();
  for (const child of children) child.kill("SIGKILL");
  removeScratch();
});

test("a whole game between the page and a terminal through the front, their room's node killed part way", async () => {
  cluster = await startCluster(2);
  const player = await openRoomPage(browser, `http://${cluster.front}/?join=${cluster.front}`);
  const { code, seat } = await room(player);
  assert.equal(seat, 1);
  const terminal = startTerminal(["--join", `${cluster.front}/${code}`]);
  const together = `You play 1 in room ${code}.`;
  await player.waitForFunction((text) => document.getElementById("strip").textContent === text, { timeout: 10000 }, together);

  // Player 1 at the page, player 2 at the terminal; the title takes either's key.
  const steps = [["page", "x"], ["page", "1"], ["terminal", "4"], ["page", "2"], ["kill"], ["terminal", "5"],
    ["page", "6"], ["terminal", "9"], ["page", "Tab"], ["page", "Tab"], ["page", "Up"], ["terminal", "k"], ["page", "x"]];
  const typed = [];
  for (const [who, token] of steps) {
    if (who === "kill") {
      process.kill(cluster.pids[kNodeLetters.indexOf(code[0]) + 1], "SIGKILL");
      // The page sees its room go, then both players back in it on the node that took it.
      await player.waitForFunction((text) => document.getElementById("strip").textContent !== text, { timeout: 10000 }, together);
      await player.waitForFunction((text) => document.getElementById("strip").textContent === text, { timeout: 30000 }, together);
      await allShow(typed, [player], terminal);
      continue;
    }
    if (who === "terminal") await terminal.keys([token]);
    else await player.keyboard.press(keyOf(token));
    typed.push(token);
    // Once the credits' last key is in, the terminal shows its own end screen instead.
    const last = typed.length === steps.filter(([who]) => who !== "kill").length;
    if (!last) await allShow(typed, [player], terminal);
  }
  // The credits' last key ends the game: the page says so, and where the game is kept (a
  // strip of two lines, under which the picture is drawn smaller).
  await player.waitForFunction((code) => {
    const strip = document.getElementById("strip").textContent;
    return strip.startsWith("Game 1 is over: you won") && strip.includes(`/${code}/1.keys`);
  }, { timeout: 20000 }, code);
  assert.equal((await room(player)).code, code);
  assert.deepEqual(player.errors, []);
  await player.close();
  terminal.kill("SIGTERM");
  await cluster.stop();
});
