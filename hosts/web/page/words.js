// The game in words, for screen readers: the program tells each change as a sentence
// (hosts/web/page_words.cpp), which goes to a live region (assertive for a refusal or a
// win, polite otherwise), and the board and the whole screen to text kept for review. All
// of it is hidden only visually, so assistive technology always finds it.
//
// Tab belongs to the game, so F6 is the way out: from the game it moves to the words and
// the page's buttons, from anywhere else back to the game. Outside the game the page's keys
// are the browser's again (Tab moves between the buttons); the game never sees F6.
"use strict";

const tapatanWords = (() => {
  const game = document.getElementById("picture");  // what has the keyboard in the game
  const section = document.getElementById("words");
  const polite = document.getElementById("words-polite");
  const assertive = document.getElementById("words-assertive");
  const board = document.getElementById("words-board");
  const cells = Array.from(board.querySelectorAll("td"));
  const screen = document.getElementById("words-screen");

  const inGame = () => {
    const focused = document.activeElement;
    return !focused || focused === game || focused === document.body;
  };

  // Before the game's own listener (which takes every key): F6, and the keys of the rest
  // of the page.
  window.addEventListener("keydown", (event) => {
    if (event.code === "F6" && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (inGame()) section.focus();
      else game.focus();
      return;
    }
    if (!inGame()) event.stopImmediatePropagation();
  }, true);

  let lastSaid = "";
  // What the program has said since it last gave the browser back its thread: a live
  // region speaks what it holds once the script is done, so sentences said in one go (a
  // room's last screen and the program's end) go together.
  let saidInOneGo = null;
  // A live region speaks what changes in it: the same sentence twice in a row (a box
  // closed onto the same prompt) gets a no-break space, so it is still a change.
  function say(sentence, urgent) {
    if (saidInOneGo) {
      sentence = `${saidInOneGo.sentence} ${sentence}`;
      urgent = urgent || saidInOneGo.urgent;
    } else {
      queueMicrotask(() => { saidInOneGo = null; });
    }
    saidInOneGo = { sentence, urgent };
    const text = sentence === lastSaid.trimEnd() && !lastSaid.endsWith("\u00a0") ? sentence + "\u00a0" : sentence;
    lastSaid = text;
    (urgent ? polite : assertive).textContent = "";
    (urgent ? assertive : polite).textContent = text;
  }

  // The touch pad's cells say what they hold ("5, player 1"), or only their number while no
  // board shows.
  const padCells = Array.from(document.querySelectorAll("#pad button"));

  const moves = document.getElementById("words-moves");
  const movesBefore = document.getElementById("words-moves-before");

  function tell(sentence, urgent, cellLines, screenLines, moveLines, before, firstMove) {
    say(sentence, urgent);
    const named = cellLines.split("\n").filter((line) => line !== "");
    board.hidden = named.length !== cells.length;
    if (!board.hidden) cells.forEach((cell, i) => { cell.textContent = named[i]; });
    padCells.forEach((button, i) => {
      if (board.hidden) button.removeAttribute("aria-label");
      else button.setAttribute("aria-label", named[i].replace(" ", ", "));
    });
    screen.replaceChildren(...screenLines.split("\n").filter((line) => line !== "").map((line) => {
      const paragraph = document.createElement("p");
      paragraph.textContent = line;
      return paragraph;
    }));
    // A log that began in the middle of a game (a watcher who joined, a player who came back)
    // says so before its moves, and numbers them from where it can.
    movesBefore.textContent = before;
    movesBefore.hidden = before === "";
    // A log grows at its end: the moves already there stay, unless the game is a new one.
    const played = moveLines.split("\n").filter((line) => line !== "");
    const kept = Array.from(moves.children, (item) => item.textContent);
    if (moves.start !== firstMove || kept.length > played.length || kept.some((line, i) => line !== played[i])) {
      moves.replaceChildren();
      moves.start = firstMove;
    }
    for (const line of played.slice(moves.children.length)) {
      const item = document.createElement("li");
      item.textContent = line;
      moves.append(item);
    }
  }

  return { tell, say };
})();
