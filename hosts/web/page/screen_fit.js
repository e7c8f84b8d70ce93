// The PC's 720 x 400 picture on the page's canvas, at the size the room allows. Enlarged by
// whole device pixels it stays sharp, so that is the rule where a whole factor fills the room
// well; a phone (a coarse pointer) or a room a whole factor would leave largely empty gets the
// picture smoothly to its full size instead, and no size ever drops a row of pixels, as
// nearest-neighbour scaling by a fraction does ("PLAYER" read as "PLAYCR" at 0.89).
"use strict";

const tapatanScreen = (() => {
  const kWidth = 720, kHeight = 400;
  // A whole factor that fills less than this share of the room gives way to a smooth fit.
  const kLeastWholeFill = 0.9;
  // Below this the picture is no use to anyone; a room of nothing still gets a canvas.
  const kSmallestFactor = 0.1;

  // How the picture fills a room of roomWidth x roomHeight device pixels. `factor`: device
  // pixels shown per picture pixel; `drawnAt`: the canvas's own pixels per picture pixel.
  // Smooth above one: the canvas holds the picture enlarged by the next whole factor
  // (nearest neighbour, so every pixel stays square) and the browser shrinks that by less
  // than half with its linear filter, so every row reaches the screen. Smooth below one:
  // the canvas is the very size shown and the picture is averaged into it.
  // Called by fit() below, and by the browser tests with rooms of their own.
  function plan(roomWidth, roomHeight, coarsePointer) {
    const exact = Math.max(Math.min(roomWidth / kWidth, roomHeight / kHeight), kSmallestFactor);
    const whole = Math.floor(exact);
    if (!coarsePointer && whole >= 1 && whole >= kLeastWholeFill * exact)
      return { factor: whole, drawnAt: 1, smooth: false };
    return { factor: exact, drawnAt: exact >= 1 ? Math.ceil(exact) : exact, smooth: true };
  }

  // Shows pictures on `canvases` (lying on one another, each with a picture of its own),
  // all sized alike to fill `room` (an element whose size the page's layout gives, never a
  // canvas's). Called once by the page's script at start.
  function attach(canvases, room, coarsePointer) {
    const layers = canvases.map((canvas) => ({ canvas, context: canvas.getContext("2d", { alpha: false }), picture: null }));
    // The picture at its own size, for canvases drawn at another; kept only while needed.
    let source = null, sourceContext = null;
    let drawnAt = 1;

    function redraw(layer, firstRow, rows) {
      const { canvas, context, picture } = layer;
      if (drawnAt === 1) {
        context.putImageData(picture, 0, 0, 0, firstRow, kWidth, rows);
        return;
      }
      sourceContext.putImageData(picture, 0, 0, 0, firstRow, kWidth, rows);
      if (drawnAt > 1) {
        context.imageSmoothingEnabled = false;
        context.drawImage(source, 0, firstRow, kWidth, rows, 0, firstRow * drawnAt, kWidth * drawnAt, rows * drawnAt);
      } else {
        // Averaged as a whole: a band drawn alone would blend with nothing at its edges. The
        // source holds this layer's picture only where it was just put, so all of it is.
        if (rows !== kHeight) sourceContext.putImageData(picture, 0, 0);
        context.imageSmoothingEnabled = true;
        context.imageSmoothingQuality = "high";
        context.drawImage(source, 0, 0, canvas.width, canvas.height);
      }
    }

    // The rows firstRow .. firstRow + rows - 1 of `picture` (an ImageData of 720 x 400, the
    // page's copy of the screen in one blink phase) have changed; it belongs on canvas
    // number `layer`. Called by the page for each frame.
    function show(picture, firstRow, rows, layer = 0) {
      layers[layer].picture = picture;
      redraw(layers[layer], firstRow, rows);
    }

    // Sizes the canvases to the room, and redraws them where their pixels changed size.
    function fit() {
      const ratio = window.devicePixelRatio || 1;
      const chosen = plan(room.clientWidth * ratio, room.clientHeight * ratio, coarsePointer());
      const width = chosen.drawnAt >= 1 ? kWidth * chosen.drawnAt : Math.max(1, Math.round(kWidth * chosen.drawnAt));
      const height = chosen.drawnAt >= 1 ? kHeight * chosen.drawnAt : Math.max(1, Math.round(kHeight * chosen.drawnAt));
      // Below one a canvas is shown pixel for pixel, so its size on screen is its own.
      const shownWidth = chosen.drawnAt >= 1 ? kWidth * chosen.factor : width;
      const shownHeight = chosen.drawnAt >= 1 ? kHeight * chosen.factor : height;
      for (const { canvas } of layers) {
        canvas.style.width = `${shownWidth / ratio}px`;
        canvas.style.height = `${shownHeight / ratio}px`;
        canvas.style.imageRendering = chosen.smooth ? "auto" : "pixelated";
      }
      const first = layers[0].canvas;
      if (first.width === width && first.height === height && drawnAt === chosen.drawnAt) return;
      drawnAt = chosen.drawnAt;
      for (const { canvas } of layers) {
        canvas.width = width;  // clears it, so all of it is drawn again
        canvas.height = height;
      }
      if (drawnAt === 1) {
        source = sourceContext = null;
      } else if (!source) {
        source = document.createElement("canvas");
        source.width = kWidth;
        source.height = kHeight;
        sourceContext = source.getContext("2d", { alpha: false });
      }
      for (const layer of layers) if (layer.picture) redraw(layer, 0, kHeight);
    }

    new ResizeObserver(fit).observe(room);
    window.addEventListener("resize", fit);  // a change of zoom changes the device pixel ratio
    fit();
    return { show, fit };
  }

  return { plan, attach };
})();
