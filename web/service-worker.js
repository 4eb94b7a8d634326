// The page's service worker: keeps the page's files, so that the page opens
// and solves with the network gone once it has been loaded (the tables are
// kept apart, in IndexedDB, by the page's worker).
//
// Network first: while the server answers, a visitor gets the files as they
// are now (a rebuilt page at the next load), and each answer refreshes the
// copy kept here; without the network, the copy answers.
"use strict";

const kCache = "tessarion-page";
// Every file of the page, fetched when the service worker is installed, so
// that offline works also for the files that this visit did not need (the
// engine with threads, or without).
const kFiles = [
  "./",
  "index.html",
  "page.css",
  "page.js",
  "tessarion.js",
  "tessarion-board.js",
  "tessarion-board.wasm",
  "worker.js",
  "idb-keyval.js",
  "tessarion-engine.js",
  "tessarion-engine.wasm",
  "tessarion-engine-threads.js",
  "tessarion-engine-threads.wasm",
  "tessarion-engine-threads.worker.js",
  "manifest.webmanifest",
  "icon.svg",
  "icon-192.png",
  "icon-512.png",
];

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(kCache)
      .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, { cache: "no-cache" }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

async function answer(request) {
  const cache = await caches.open(kCache);
  try {
    const response = await fetch(request);
    if (response.ok && response.type === "basic") await cache.put(request, response.clone());
    return response;
  } catch (error) {
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || url.origin !== self.location.origin) return;
  event.respondWith(answer(event.request));
});
