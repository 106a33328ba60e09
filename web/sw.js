'use strict';
// Keeps the game for offline play. The build's big files are named by their content's hash, so
// a new build is a new cache: its files are fetched once, and the old cache is dropped when the
// new one takes over. The page itself is asked for first (an update is seen on the next visit)
// and comes from the cache when there is no network.
const BUILD = /*BUILD*/{ "version": "dev", "files": [] };
const CACHE = 'citybus-' + BUILD.version;

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(['./', ...BUILD.files])).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('citybus-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  const req = e.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== location.origin) return;
  if (req.mode === 'navigate') {
    e.respondWith(fetch(req).catch(() => caches.open(CACHE).then((c) => c.match('./'))
      .then((r) => r || Response.error())));
    return;
  }
  e.respondWith(caches.open(CACHE).then((c) => c.match(req, { ignoreSearch: true })).then((r) => r || fetch(req)));
});
