// The site's offline copy: every file of the site is kept in the cache when the worker is
// installed; a request is answered from the network when there is one (so that a new build is
// seen at once) and from the cache when there is none.
'use strict';

const CACHE = 'tarvik-site-v1';
const FILES = [
  './', 'index.html', 'map.js', 'map.css', 'engine.js', 'engine.wasm', 'engine.data',
  'leaflet/leaflet.js', 'leaflet/leaflet.css', 'leaflet/images/layers.png', 'leaflet/images/layers-2x.png',
  'icon.svg', 'manifest.webmanifest',
  'retro.html', 'retro.js', 'retro.css', 'tarvik.js', 'tarvik.wasm', 'tarvik.data',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    // What the network gives is kept for the next time without one.
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true }).then((cached) => cached ||
      (request.mode === 'navigate' ? caches.match('index.html') : Response.error()))));
});
