// SPDX-License-Identifier: MIT
// The page around the program: the canvas, the keyboard, the mouse, the on-screen keys,
// the speaker and the end line. The program (compiled to WebAssembly) calls the methods of
// `tapatanPage`; everything the browser reports is queued here until the program takes it.
"use strict";

const tapatanPage = (() => {
  const kWidth = 720, kHeight = 400, kColumns = 80, kRows = 25;
  const canvas = document.getElementById("screen");
  const gameKeyboard = document.getElementById("picture");  // the element that has the keyboard in the game
  // The picture in each blink phase, on canvases lying on one another (see blinkFrom).
  const layers = [canvas, ...document.querySelectorAll("#picture > canvas.blink")];
  const pictures = layers.map(() => new ImageData(kWidth, kHeight));

  // --- events, and the program's sleep -----------------------------------------------------
  const events = [];
  let wake = null;  // ends the program's current sleep, while it sleeps

  function queue(event) {
    events.push(event);
    if (wake) wake();
  }

  let waitingForKey = false;

  // Something besides the page's events (a message from a room) ends the current sleep.
  function wakeUp() {
    if (wake) wake();
  }

  // Resolves when an event arrives, or after timeoutMs (negative: no time limit). forKey:
  // the program waits for a key rather than for time to pass.
  function wait(timeoutMs, forKey) {
    if (events.length > 0) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = timeoutMs >= 0 ? setTimeout(done, timeoutMs) : null;
      function done() {
        if (timer !== null) clearTimeout(timer);
        wake = null;
        waitingForKey = false;
        resolve();
      }
      wake = done;
      waitingForKey = forKey;
    });
  }

  // --- keyboard --------------------------------------------------------------------------
  const kModifierCodes = new Set(["ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft",
    "AltRight", "MetaLeft", "MetaRight", "CapsLock", "NumLock", "ScrollLock", "ContextMenu", "OSLeft", "OSRight"]);

  // Keys the browser keeps, so a player can still reload the page, leave full screen and
  // open the developer tools; and anything with the system's own modifier.
  function browserKeeps(event) {
    if (event.metaKey) return true;
    if (["F5", "F11", "F12"].includes(event.code)) return true;
    return event.ctrlKey && (event.code === "KeyR" || event.code === "F5");
  }

  function modifiers(event) {
    const state = (name) => (event.getModifierState ? event.getModifierState(name) : false);
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (state("NumLock") ? 8 : 0) | (state("CapsLock") ? 16 : 0);
  }

  function toggleFullScreen() {
    const request = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
    if (request && request.catch) request.catch(() => {});
  }

  window.addEventListener("keydown", (event) => {
    // Once the program has ended the keys are the page's again: Tab leaves for the links.
    if (exitStatus !== null) return;
    startSound();
    // Alt+Enter is the page's: full screen on and off. The program never sees it.
    if (event.altKey && event.code === "Enter") {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
      return;
    }
    if (browserKeeps(event) || kModifierCodes.has(event.code)) return;
    // Everything else is the PC's: Tab, F1 and the arrows must not move the focus or
    // scroll the page, and Ctrl+C is the break key, not copy. A held key repeats at the
    // PC keyboard's own pace, so the browser's repeats are dropped.
    event.preventDefault();
    if (!event.repeat) queue({ kind: "key", code: event.code, key: event.key, modifiers: modifiers(event) });
  });
  window.addEventListener("keyup", (event) => queue({ kind: "keyup", code: event.code }));
  window.addEventListener("blur", () => queue({ kind: "blur" }));

  // --- on-screen keys, for touch screens ------------------------------------------------
  const touchKeys = document.getElementById("touch-keys");
  // ?touch in the address stands for a touch screen, on any screen.
  const touchScreen = window.matchMedia("(pointer: coarse)").matches || new URLSearchParams(location.search).has("touch");
  if (touchScreen) {
    touchKeys.hidden = false;
    document.body.classList.add("touch");
  }
  // A key held down on the screen repeats as a held key does; Num Lock counts as on.
  const press = (button) => {
    startSound();
    queue({ kind: "key", code: button.dataset.code, key: button.dataset.key, modifiers: 8 });
  };
  // The button a pointer has just let go of: the click that follows, which has typed its
  // key already (at the press), is the pointer's. It is known by that and by its count
  // (a pointer's click has one, Enter's or a screen reader's none), never by a timer: the
  // click is a task of its own, which a busy page runs after a timer set at the release.
  let clickEndsPress = null;
  touchKeys.addEventListener("pointerdown", (event) => {
    const button = event.target.closest("button");
    if (!button) return;
    event.preventDefault();
    clickEndsPress = null;
    press(button);
  });
  for (const type of ["pointerup", "pointercancel", "pointerout"]) {
    touchKeys.addEventListener(type, (event) => {
      const button = event.target.closest("button");
      if (!button) return;
      queue({ kind: "keyup", code: button.dataset.code });
      if (type === "pointerup") clickEndsPress = button;
    });
  }
  // A click with no pointer pressing first is a screen reader's activation, or Enter or
  // Space on the focused button: a key pressed and released.
  touchKeys.addEventListener("click", (event) => {
    const button = event.target.closest("button");
    if (!button) return;
    const pointers = button === clickEndsPress && event.detail > 0;
    clickEndsPress = null;
    if (pointers) return;
    press(button);
    queue({ kind: "keyup", code: button.dataset.code });
  });

  // The room's own buttons (play again, claim a walkover) type the keys they name.
  document.getElementById("room-buttons").addEventListener("click", (event) => {
    const button = event.target.closest("button");
    if (!button) return;
    queue({ kind: "key", code: button.dataset.code, key: button.dataset.key, modifiers: modifiers(event) });
    queue({ kind: "keyup", code: button.dataset.code });
    // The keyboard goes back to the game (its application, where a screen reader passes
    // the keys on), which the next game needs.
    document.getElementById("picture").focus();
  });

  // --- mouse -----------------------------------------------------------------------------
  let lastMouse = "";
  function mouse(event) {
    const box = canvas.getBoundingClientRect();
    const column = Math.floor(((event.clientX - box.left) / box.width) * kColumns);
    const row = Math.floor(((event.clientY - box.top) / box.height) * kRows);
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return;
    // DOM's buttons (1 left, 2 right, 4 middle) are the mouse driver's bits as they are.
    const buttons = event.buttons & 7;
    const report = `${row},${column},${buttons}`;
    if (report === lastMouse) return;
    lastMouse = report;
    queue({ kind: "mouse", row, column, buttons });
  }
  for (const type of ["mousemove", "mousedown", "mouseup"]) canvas.addEventListener(type, mouse);
  // Once the program has the mouse it draws its own pointer, a cell in inverted colours.
  const programHasMouse = () => { canvas.style.cursor = "none"; };
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());

  // --- the canvas, at the size the page's layout gives it (screen_fit.js) -----------------
  // A touch screen is held close and small: it gets the picture smoothly at its full size.
  const screen = tapatanScreen.attach(layers, document.getElementById("stage"), () => touchScreen);

  let firstFrameAt = null;
  function showRows(rgba, firstRow, rows, phase = 0) {
    pictures[phase].data.set(rgba, firstRow * kWidth * 4);
    screen.show(pictures[phase], firstRow, rows, phase);
    if (firstFrameAt === null) {
      firstFrameAt = performance.now();
      performance.mark("tapatan-first-frame");
    }
  }

  // The blink, without the program: the display counts 70 Hz frames, and a cycle of 32 is
  // four phases of 8 (both shown, the cursor hidden, the characters hidden, both hidden;
  // blinking characters change every 16, the cursor every 8). The canvas of phase k lies
  // above the screen and shows only in its quarter of the cycle. A timer shows it at each
  // change the picture makes, and only then: an endless animation, even in steps, has the
  // compositor make a frame at every refresh. Nothing runs while nothing blinks or the page
  // or its canvas is out of sight. The program says how often its picture changes
  // (blinkEvery: 0 never, 1 every quarter with the cursor, 2 every half with blinking
  // characters only, whose quarters 0 and 1, 2 and 3 show alike). The cycle starts at originMs on
  // performance.now()'s clock, the program's display clock.
  const kBlinkCycleMs = (32 * 1000) / 70, kQuarterMs = kBlinkCycleMs / 4;
  let blinkOrigin = null, blinkQuarters = 0, blinkTimer = null, shownLayer = 0, inView = true;
  function showLayer(index) {
    if (index === shownLayer) return;
    if (shownLayer > 0) layers[shownLayer].style.opacity = "0";
    if (index > 0) layers[index].style.opacity = "1";
    shownLayer = index;
  }
  function blinkStep() {
    if (blinkTimer !== null) clearTimeout(blinkTimer);
    blinkTimer = null;
    if (blinkOrigin === null) return;
    const quarter = Math.floor((performance.now() - blinkOrigin) / kQuarterMs);
    if (blinkQuarters === 0 || document.hidden || !inView) {
      showLayer(0);
      return;
    }
    const phase = ((quarter % 4) + 4) % 4;
    showLayer(phase - (phase % blinkQuarters));
    // A moment past the next change, so the quarter is counted on its far side.
    const next = blinkOrigin + (Math.floor(quarter / blinkQuarters) + 1) * blinkQuarters * kQuarterMs;
    blinkTimer = setTimeout(blinkStep, next - performance.now() + 1);
  }
  function blinkFrom(originMs) {
    blinkOrigin = originMs;
    blinkStep();
  }
  function blinkEvery(quarters) {
    if (quarters === blinkQuarters) return;
    blinkQuarters = quarters;
    blinkStep();
  }
  document.addEventListener("visibilitychange", blinkStep);
  if (window.IntersectionObserver) {
    new IntersectionObserver((entries) => {
      inView = entries[entries.length - 1].isIntersecting;
      blinkStep();
    }).observe(canvas);
  }

  // For the tests: the canvas a player sees now.
  function shownCanvas() {
    for (let index = layers.length - 1; index > 0; --index)
      if (Number(getComputedStyle(layers[index]).opacity) > 0.5) return layers[index];
    return canvas;
  }


  // --- the speaker -----------------------------------------------------------------------
  // Browsers let a page make sound only after a gesture, so audio starts with the first
  // key; a tone already sounding by then starts with it. While the speaker is silent the
  // audio is suspended (a running context keeps the audio service mixing silence), and a
  // tone resumes it.
  const kVolume = 0.25;  // a quarter of full scale
  let audio = null, gain = null, oscillator = null;
  let soundOn = true, speakerHz = 0;
  let quiet = false;  // suspended by the page, for silence
  // What Web Audio was asked for, for the tests: each change of the speaker at the
  // program's time, with the wave and the volume it sounds at.
  const toneLog = [];
  const audioStates = [];  // and each state the audio went through, for the tests too

  function startSound() {
    if (audio || !window.AudioContext) {
      if (audio && audio.state === "suspended" && !quiet) audio.resume();
      return;
    }
    audio = new AudioContext();
    audio.addEventListener("statechange", () => {
      audioStates.push(audio.state);
      showSoundState();
    });
    gain = audio.createGain();
    gain.gain.value = soundOn ? kVolume : 0;
    gain.connect(audio.destination);
    sound(speakerHz);
  }

  function sound(hz) {
    if (!audio) return;
    if (hz === 0) {
      if (oscillator) oscillator.stop();
      oscillator = null;
      if (!quiet) {
        quiet = true;
        audio.suspend();
      }
      return;
    }
    if (quiet) {
      quiet = false;
      audio.resume();
    }
    if (!oscillator) {
      oscillator = audio.createOscillator();
      oscillator.type = "square";
      oscillator.connect(gain);
      oscillator.frequency.value = hz;
      oscillator.start();
    } else {
      oscillator.frequency.setValueAtTime(hz, audio.currentTime);
    }
  }

  function speaker(hz, programMs) {
    speakerHz = hz;
    sound(hz);
    if (audio) toneLog.push({ t: programMs, hz, wave: oscillator ? oscillator.type : null, volume: gain.gain.value });
  }

  // The button says what a player hears: sound is "on" only once the browser lets it play.
  const soundButton = document.getElementById("sound");
  function showSoundState() {
    const playing = soundOn && audio !== null && (audio.state === "running" || quiet);
    soundButton.textContent = !soundOn ? "Sound: off" : playing ? "Sound: on" : "Sound: with the first key";
    soundButton.setAttribute("aria-pressed", String(playing));
  }
  soundButton.addEventListener("click", () => {
    // A click is a gesture too: while sound cannot play yet, it starts the sound the label
    // promises rather than switching it off.
    if (audio && (audio.state === "running" || quiet)) soundOn = !soundOn;
    else soundOn = true;
    startSound();
    if (gain) gain.gain.value = soundOn ? kVolume : 0;
    showSoundState();
    gameKeyboard.focus();
  });
  showSoundState();

  // --- the strip below the canvas ----------------------------------------------------------
  const strip = document.getElementById("strip");
  // The strip is a live region for what only it says (a hint, the friend's link): each of
  // its lines (joined by " · ") is an element of its own, so a screen reader hears the line
  // that changed, not the strip again; a line the words' live region says too (`quiet`) is
  // a quiet region within it, which reaches a screen reader from the words alone.
  const kStripSeparator = " \u00b7 ";
  function showStrip(text, quiet = false) {
    const lines = text === "" ? [] : text.split(kStripSeparator);
    while (strip.children.length > lines.length) strip.lastChild.remove();
    lines.forEach((line, i) => {
      let item = strip.children[i];
      if (!item) {
        item = document.createElement("span");
        strip.append(item);
      }
      const shown = (i > 0 ? kStripSeparator : "") + line;
      if (item.textContent === shown) return;
      if (quiet) item.setAttribute("aria-live", "off");
      else item.removeAttribute("aria-live");
      item.textContent = shown;
    });
  }

  // Room kept below the picture for `text`, which is never seen: the strip is as tall as
  // the taller of it and what it says.
  const stripRoom = document.getElementById("strip-room");
  function reserveStrip(text) { stripRoom.textContent = text; }

  // --- the analysis beside a replayed game -------------------------------------------------
  // A closed room's game, played again, has the value of each move beside the picture: a
  // table that grows as the moves are made (each row a line of cells separated by tabs; an
  // unseen stretch's two cells span the row), and under it how the game ended. It is text
  // for everyone; the words say each move as it is made, so the table is read, not spoken.
  const analysis = document.getElementById("analysis");
  const analysisRows = analysis.querySelector("tbody");
  const analysisEnd = document.getElementById("analysis-end");
  const kAnalysisColumns = 6;
  function showAnalysis(rows, closing) {
    if (analysis.hidden) {
      analysis.hidden = false;
      document.body.classList.add("analysed");
    }
    const lines = rows.split("\n").filter((line) => line !== "");
    // Rows already shown stay (a reader keeps their place); the rest are written anew.
    const kept = Array.from(analysisRows.rows, (row) => Array.from(row.cells, (cell) => cell.textContent).join("\t"));
    let same = 0;
    while (same < kept.length && same < lines.length && kept[same] === lines[same]) ++same;
    while (analysisRows.rows.length > same) analysisRows.deleteRow(same);
    for (const line of lines.slice(same)) {
      const row = analysisRows.insertRow();
      const cells = line.split("\t");
      cells.forEach((text, i) => {
        const cell = row.insertCell();
        cell.textContent = text;
        if (i + 1 === cells.length && cells.length < kAnalysisColumns) cell.colSpan = kAnalysisColumns - i;
      });
      if (cells[kAnalysisColumns - 1]) row.className = "mistake";
    }
    analysisEnd.replaceChildren(...closing.split("\n").filter((line) => line !== "").map((line) => {
      const paragraph = document.createElement("p");
      paragraph.textContent = line;
      return paragraph;
    }));
  }

  // --- the end ---------------------------------------------------------------------------
  let exitStatus = null;
  function programEnded(status, mayPlayAgain) {
    exitStatus = status;
    speakerHz = 0;
    sound(0);
    // No game was played (a room that is not there): the strip said why, and there is
    // nothing to play again.
    if (!mayPlayAgain) return;
    document.getElementById("ended").hidden = false;
    // A screen reader hears the end, and its keyboard is where playing again is (Orca says
    // nothing of a focus that leaves an application, so the sentence says it).
    tapatanWords.say("The game has ended. Enter plays again.", false);
    document.getElementById("again").focus();
  }
  document.getElementById("again").addEventListener("click", (event) => {
    event.preventDefault();
    location.reload();
  });

  gameKeyboard.focus();
  return {
    wait, wakeUp, takeEvent: () => events.shift() || null, showRows, blinkFrom, blinkEvery, speaker, programHasMouse,
    programEnded, showStrip, reserveStrip, showAnalysis, shownCanvas,
    // For the tests and the benchmarks.
    get toneLog() { return toneLog; },
    get audioStates() { return audioStates; },
    get firstFrameAt() { return firstFrameAt; },
    get blinkOrigin() { return blinkOrigin; },
    get exitStatus() { return exitStatus; },
    // The program waits for a key, and every key pressed so far has been taken in.
    get waitingForKey() { return waitingForKey && events.length === 0; },
  };
})();
