// The map page's sizes and speed in headless Chromium, beside a peer in the same run: a bare
// Leaflet page (the same Leaflet, canvas renderer) that draws the same data as GeoJSON (the
// basemap and a route, exported from the page's engine) and nothing else.
//   node bench/web/map_bench.mjs SITE_DIR [RUNS]
// (make web first; the npm packages of tests/web must be installed: scripts/deps.sh web).
//
// - bytes: every file of the site, raw and gzipped (level 9, as a web server would send them):
//   the map page's files, the whole site; the peer's files;
// - load to interactive: from the start of navigation until the map is drawn and takes input
//   (the engine started, the basemap drawn; the peer: its GeoJSON fetched, parsed and drawn),
//   over RUNS fresh page loads;
// - first route: from the second Enter (From and To typed with key events) until the route is
//   drawn; the peer: from a key event until the same route's GeoJSON is drawn as a layer;
// - route update while dragging a marker: planning, the layers' update and the map's redraw per
//   frame of the drag; the peer: replacing its route layer with the next one per frame;
// - memory: the JavaScript heap and the WebAssembly memory after a route.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { launchBrowser, openPage, serveSite, waitFor } from '../../tests/web/browser.mjs';

const [siteDir, runsArg] = process.argv.slice(2);
if (!siteDir) {
  console.error('usage: node map_bench.mjs SITE_DIR [RUNS]');
  process.exit(2);
}
const RUNS = parseInt(runsArg || '10', 10);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvik-map-bench-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
function summary(values) {
  const v = [...values].sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  return `median ${at(0.5).toFixed(1)}  p95 ${at(0.95).toFixed(1)}  min ${v[0].toFixed(1)}  ` +
         `max ${v[v.length - 1].toFixed(1)} ms  (${v.length} samples)`;
}
const gz = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
function filesUnder(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? filesUnder(path.join(dir, e.name)).map((f) => path.join(e.name, f)) : [e.name]);
}

const server = await serveSite(siteDir);
const browser = await launchBrowser(path.join(work, 'profile'));

// ---- The peer: the same data as GeoJSON on a bare Leaflet page ----------------------------------

const peerDir = path.join(work, 'peer');
fs.mkdirSync(path.join(peerDir, 'leaflet'), { recursive: true });
for (const f of ['leaflet.js', 'leaflet.css']) fs.copyFileSync(path.join(siteDir, 'leaflet', f), path.join(peerDir, 'leaflet', f));
{
  // The GeoJSON comes from the page's own engine: the basemap's lines and places, and two routes.
  const { page } = await openPage(browser, server.url('index.html'), work);
  await waitFor(() => page.evaluate(() => window.tarvikMap.ready), 'the map page');
  const data = await page.evaluate(() => window.tarvikMapGeoJson(['Ankara', 'Istanbul'], ['Ankara', 'Izmir']));
  await page.close();
  fs.writeFileSync(path.join(peerDir, 'basemap.geojson'), JSON.stringify(data.basemap));
  fs.writeFileSync(path.join(peerDir, 'routes.geojson'), JSON.stringify(data.routes));
}
fs.writeFileSync(path.join(peerDir, 'index.html'), `<!doctype html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="leaflet/leaflet.css"><style>html,body,#map{margin:0;height:100%}</style></head>
<body><div id="map"></div><script src="leaflet/leaflet.js"></script><script>
const map = L.map('map', { preferCanvas: true }).setView([39, 35], 6);
const state = window.peer = { readyAt: null, routeShownAt: null, updates: [] };
let routes = null;
let routeLayer = null;
Promise.all([fetch('basemap.geojson').then((r) => r.json()), fetch('routes.geojson').then((r) => r.json())])
    .then(([base, r]) => {
  routes = r;
  L.geoJSON(base, { style: (f) => ({ color: f.properties.colour || '#00aaaa', weight: f.properties.weight || 1.5 }),
                    pointToLayer: (f, at) => L.circleMarker(at, { radius: 2 }) }).addTo(map);
  requestAnimationFrame(() => { state.readyAt = performance.now(); });
});
// Draws route k as the page draws one: its line over the basemap, fitted into view.
window.showRoute = (k, fit) => {
  if (routeLayer) map.removeLayer(routeLayer);
  routeLayer = L.geoJSON(routes[k], { style: { color: '#1f5fd1', weight: 6 } }).addTo(map);
  if (fit) map.fitBounds(routeLayer.getBounds(), { animate: false });
};
document.addEventListener('keydown', (e) => {
  if (e.key !== 'Enter') return;
  const t0 = e.timeStamp;
  window.showRoute(0, true);
  requestAnimationFrame(() => { state.routeShownAt = performance.now(); state.firstRoute = state.routeShownAt - t0; });
});
// One drag frame: the next route replaces the last.
window.dragStep = (k) => {
  const started = performance.now();
  window.showRoute(k % routes.length, false);
  const drawn = performance.now() - started;
  requestAnimationFrame((frameStart) => state.updates.push(drawn + performance.now() - frameStart));
};
</script></body></html>`);
const peerServer = await serveSite(peerDir);

// ---- Bytes ----------------------------------------------------------------------------------------

const MAP_FILES = ['index.html', 'map.js', 'map.css', 'leaflet/leaflet.js', 'leaflet/leaflet.css', 'engine.js',
                   'engine.wasm', 'engine.data', 'icon.svg', 'manifest.webmanifest', 'sw.js'];
console.log(`cores: ${os.cpus().length}`);
console.log('== bytes (raw, gzip -9)');
let mapRaw = 0, mapGz = 0, siteRaw = 0, siteGz = 0;
for (const f of filesUnder(siteDir)) {
  const file = path.join(siteDir, f);
  const raw = fs.statSync(file).size, g = gz(file);
  siteRaw += raw;
  siteGz += g;
  if (MAP_FILES.includes(f)) {
    mapRaw += raw;
    mapGz += g;
    console.log(`${f.padEnd(22)} ${String(raw).padStart(9)} ${String(g).padStart(9)}`);
  }
}
let peerRaw = 0, peerGz = 0;
for (const f of filesUnder(peerDir)) {
  peerRaw += fs.statSync(path.join(peerDir, f)).size;
  peerGz += gz(path.join(peerDir, f));
}
console.log(`map page, all its files  ${String(mapRaw).padStart(9)} ${String(mapGz).padStart(9)}`);
console.log(`whole site (both pages)  ${String(siteRaw).padStart(9)} ${String(siteGz).padStart(9)}  (goal: <= 1.5 MB gzip)`);
console.log(`peer page with GeoJSON   ${String(peerRaw).padStart(9)} ${String(peerGz).padStart(9)}`);

// ---- Load to interactive, first route, drag updates, memory ------------------------------------

const load = { page: [], peer: [] };
const first = { page: [], peer: [] };
const drag = { page: [], peer: [] };
const memory = { page: [], peer: [] };
const heap = (page) => page.evaluate(() => (performance.memory ? performance.memory.usedJSHeapSize : 0));
for (let run = 0; run < RUNS; ++run) {
  // The page: a fresh load, From and To typed, then the destination marker dragged.
  {
    const { page } = await openPage(browser, 'about:blank', work);
    await page.setViewport({ width: 1280, height: 900 });
    await page.goto(server.url('index.html'), { waitUntil: 'load' });
    await waitFor(() => page.evaluate(() => window.tarvikMap.ready), 'the map page');
    load.page.push(await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(window.tarvikMap.readyAt)))));
    await page.focus('#from');
    await page.keyboard.type('ank');
    await page.keyboard.press('Enter');
    await page.keyboard.type('ist');
    await waitFor(() => page.evaluate(() => !document.getElementById('to-list').hidden), 'suggestions');
    await page.evaluate(() => {
      document.getElementById('to').addEventListener('keydown', (e) => { window.secondEnter = e.timeStamp; },
                                                     { once: true, capture: true });
    });
    await page.keyboard.press('Enter');
    await waitFor(() => page.evaluate(() => window.tarvikMap.routeShownAt), 'the route');
    first.page.push(await page.evaluate(() => new Promise((r) => requestAnimationFrame(
        () => r(performance.now() - window.secondEnter)))));
    const m = await page.$eval('.pin-to', (e) => { const b = e.getBoundingClientRect();
                                                   return { x: b.x + b.width / 2, y: b.y + b.height / 2 }; });
    await page.mouse.move(m.x, m.y);
    await page.mouse.down();
    for (let k = 1; k <= 30; ++k) {
      await page.mouse.move(m.x - 8 * k, m.y + 5 * k);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    }
    await page.mouse.up();
    drag.page.push(...await page.evaluate(() => window.tarvikMap.dragUpdates));
    memory.page.push(await page.evaluate(() => [performance.memory ? performance.memory.usedJSHeapSize : 0,
                                                window.tarvikMapWasmBytes()]));
    await page.close();
  }
  // The peer.
  {
    const { page } = await openPage(browser, 'about:blank', work);
    await page.setViewport({ width: 1280, height: 900 });
    await page.goto(peerServer.url('index.html'), { waitUntil: 'load' });
    await waitFor(() => page.evaluate(() => window.peer.readyAt), 'the peer page');
    load.peer.push(await page.evaluate(() => window.peer.readyAt));
    await page.keyboard.press('Enter');
    await waitFor(() => page.evaluate(() => window.peer.firstRoute), 'the peer route');
    first.peer.push(await page.evaluate(() => window.peer.firstRoute));
    for (let k = 1; k <= 30; ++k) {
      await page.evaluate((i) => window.dragStep(i), k);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    }
    drag.peer.push(...await page.evaluate(() => window.peer.updates));
    memory.peer.push([await heap(page), 0]);
    await page.close();
  }
}
const ratio = (a, b) => (median(a) / median(b)).toFixed(2);
for (const [title, m] of [['load to interactive', load], ['first route after the second Enter', first],
                          ['route update while dragging (goal: < 16.7 ms)', drag]]) {
  console.log(`== ${title}`);
  console.log('page ' + summary(m.page));
  console.log('peer ' + summary(m.peer));
  console.log(`ratio page / peer (medians): ${ratio(m.page, m.peer)}`);
}
console.log('== memory after a route (median; JS heap, WebAssembly memory)');
const mb = (b) => (b / 1048576).toFixed(1) + ' MB';
console.log(`page JS ${mb(median(memory.page.map((x) => x[0])))}, wasm ${mb(median(memory.page.map((x) => x[1])))}`);
console.log(`peer JS ${mb(median(memory.peer.map((x) => x[0])))}`);

await browser.close();
server.close();
peerServer.close();
