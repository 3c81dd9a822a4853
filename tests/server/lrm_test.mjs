// Leaflet Routing Machine's OSRM router (L.Routing.osrmv1) pointed at tarvik-server, in the
// system's Chromium headless: the route line is drawn on the map, the itinerary lists the
// instructions, and the alternatives are offered.
//
//   node lrm_test.mjs BIN_DIR DATA_DIR
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

const [binDir, dataDir] = process.argv.slice(2);
if (!binDir || !dataDir) {
  console.error('usage: node lrm_test.mjs BIN_DIR DATA_DIR');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.join(here, 'node_modules');
const work = fs.mkdtempSync(path.join(process.env.TMPDIR || os.tmpdir(), 'tarvik-lrm-test-'));
let server = null;
let browser = null;
process.on('exit', () => {
  if (server) server.kill('SIGKILL');
  fs.rmSync(work, { recursive: true, force: true });
});

function startServer() {
  return new Promise((resolve, reject) => {
    server = spawn(path.join(binDir, 'tarvik-server'), ['--listen=127.0.0.1:0', '--threads=2', dataDir],
                   { stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    server.stderr.on('data', (d) => {
      log += d;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(log);
      if (m) resolve(Number(m[1]));
    });
    server.on('exit', (code) => reject(new Error(`tarvik-server ended with ${code}: ${log}`)));
  });
}

// The page and the two libraries' own files, from another origin than the route service (the
// browser asks the service across origins, as a map site does).
const FILES = {
  '/leaflet.js': path.join(modules, 'leaflet/dist/leaflet.js'),
  '/leaflet.css': path.join(modules, 'leaflet/dist/leaflet.css'),
  '/lrm.js': path.join(modules, 'leaflet-routing-machine/dist/leaflet-routing-machine.js'),
  '/lrm.css': path.join(modules, 'leaflet-routing-machine/dist/leaflet-routing-machine.css'),
};
function page(port) {
  return `<!doctype html><html><head><meta charset="utf-8">
<link rel="stylesheet" href="/leaflet.css"><link rel="stylesheet" href="/lrm.css">
<script src="/leaflet.js"></script><script src="/lrm.js"></script></head>
<body><div id="map" style="width:900px;height:600px"></div><script>
  const map = L.map('map').setView([39.9, 32.8], 6);
  window.routesFound = null;
  window.routingError = null;
  const control = L.Routing.control({
    waypoints: [L.latLng(39.91944, 32.85475), L.latLng(41.01392, 28.94917)],
    router: L.Routing.osrmv1({ serviceUrl: 'http://127.0.0.1:${port}/route/v1', profile: 'driving' }),
    showAlternatives: true,
  }).addTo(map);
  control.on('routesfound', (e) => { window.routesFound = e.routes.map((r) => ({
    name: r.name, distance: r.summary.totalDistance, time: r.summary.totalTime,
    instructions: r.instructions.length, points: r.coordinates.length })); });
  control.on('routingerror', (e) => { window.routingError = String(e.error && (e.error.message || e.error.status)); });
</script></body></html>`;
}

function fail(message) {
  console.error(`lrm_test: ${message}`);
  process.exit(1);
}

const port = await startServer();
const site = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  if (url.pathname === '/') {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(page(port));
  } else if (FILES[url.pathname]) {
    const type = url.pathname.endsWith('.css') ? 'text/css' : 'text/javascript';
    res.writeHead(200, { 'Content-Type': type });
    fs.createReadStream(FILES[url.pathname]).pipe(res);
  } else {
    res.writeHead(404).end();
  }
});
await new Promise((r) => site.listen(0, '127.0.0.1', r));

try {
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                `--user-data-dir=${path.join(work, 'profile')}`];
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args });
  const tab = await browser.newPage();
  const errors = [];
  tab.on('pageerror', (e) => errors.push(e.message));
  await tab.goto(`http://127.0.0.1:${site.address().port}/`, { waitUntil: 'load' });
  await tab.waitForFunction('window.routesFound || window.routingError', { timeout: 20000 });
  const error = await tab.evaluate('window.routingError');
  if (error) fail(`the router reported an error: ${error}`);
  const routes = await tab.evaluate('window.routesFound');
  if (routes.length < 2) fail(`${routes.length} route(s): the alternatives are missing`);
  const main = routes[0];
  if (Math.abs(main.distance - 452700) > 50000 || main.instructions < 3 || main.points < 10)
    fail(`the main route is not Ankara-Istanbul as served: ${JSON.stringify(main)}`);
  // What the user sees: the line on the map, the itinerary's rows, an alternative to pick.
  const shown = await tab.evaluate(() => ({
    lines: document.querySelectorAll('.leaflet-overlay-pane path').length,
    rows: document.querySelectorAll('.leaflet-routing-alt:not(.leaflet-routing-alt-minimized) tr').length,
    text: document.querySelector('.leaflet-routing-alt h2')?.textContent || '',
    instruction: document.querySelector('.leaflet-routing-alt tr td:nth-child(2)')?.textContent || '',
    alternatives: document.querySelectorAll('.leaflet-routing-alt-minimized').length,
  }));
  if (shown.lines < 1) fail('no route line on the map');
  if (shown.rows < 3) fail(`${shown.rows} itinerary rows`);
  if (!/Head|Drive|Go/i.test(shown.instruction)) fail(`first instruction '${shown.instruction}'`);
  if (shown.alternatives < 1) fail('no alternative offered in the itinerary');
  if (errors.length) fail(`page errors: ${errors.join('; ')}`);
  console.log(`lrm_test: ${routes.length} routes, ${shown.rows} itinerary rows, '${shown.text}', first '${shown.instruction}'`);
} finally {
  if (browser) await browser.close();
  site.close();
}
process.exit(0);
