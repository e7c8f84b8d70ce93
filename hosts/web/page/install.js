// Served from a web server, the page is also an app a player can install: it names its
// manifest and icon, and in a secure context (https, or localhost / 127.0.0.1) starts the
// service worker that keeps it for playing offline. Opened from disk, or served plainly to a
// network address, it is the page alone and plays just the same.
"use strict";

(() => {
  if (location.protocol !== "http:" && location.protocol !== "https:") return;
  for (const [rel, href] of [["manifest", "tapatan.webmanifest"], ["icon", "icons/32.png"]]) {
    const link = document.createElement("link");
    link.rel = rel;
    link.href = href;
    document.head.append(link);
  }
  if (!window.isSecureContext || !("serviceWorker" in navigator)) return;
  navigator.serviceWorker.register("service-worker.js")
    .catch((error) => console.warn(`The page will not be kept for offline play: ${error.message}`));
})();
