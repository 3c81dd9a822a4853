// The web build's sizes and speed in headless Chromium, beside the native program:
//   node bench/web/web_bench.mjs SITE_DIR NATIVE_TARVIK NATIVE_DATA_DIR [RUNS]
// (make web first; the npm packages of tests/web must be installed: scripts/deps.sh web).
//
// - the site's files, raw and gzipped (level 9, as a web server would send them);
// - page load to the title screen: from the start of navigation to the first picture on the canvas,
//   the whole download, compile and data load included, over RUNS fresh page loads (no cache);
// - key to frame: from a key's event to its picture on the canvas (key to present) and to the
//   browser's next frame after it (key to frame), each key typed while the program waits;
// - a whole key script: the page's run of ?keys= against the native headless program's run of the
//   same script (process start to end), the ratio web / native.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { launchBrowser, openPage, serveSite, waitFor } from '../../tests/web/browser.mjs';

const [siteDir, nativeTarvik, nativeData, runsArg] = process.argv.slice(2);
if (!siteDir || !nativeTarvik || !nativeData) {
  console.error('usage: node web_bench.mjs SITE_DIR NATIVE_TARVIK NATIVE_DATA_DIR [RUNS]');
  process.exit(2);
}
const RUNS = parseInt(runsArg || '10', 10);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvik-web-bench-'));

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

function summary(values) {
  const v = [...values].sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  return `median ${at(0.5).toFixed(1)}  p95 ${at(0.95).toFixed(1)}  min ${v[0].toFixed(1)}  ` +
         `max ${v[v.length - 1].toFixed(1)} ms  (${v.length} samples)`;
}

console.log(`cores: ${os.cpus().length}`);
console.log('== sizes (bytes: raw, gzip -9)');
for (const name of ['tarvik.wasm', 'tarvik.js', 'tarvik.data', 'retro.js', 'retro.html', 'retro.css']) {
  const bytes = fs.readFileSync(path.join(siteDir, name));
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  console.log(`${name.padEnd(12)} ${String(bytes.length).padStart(8)} ${String(gz).padStart(8)}`);
}

const server = await serveSite(siteDir);
const browser = await launchBrowser(path.join(work, 'profile'));
const state = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.tarvikPage)));
const waiting = (page) => waitFor(async () => (await state(page)).waiting, 'the program to wait');

// Keys of a query and of its result screen, each typed once the program waits again.
const KEYS = ['Enter', 'a', 'n', 'k', 'Enter', 'i', 's', 't', 'a', 'Enter', 'F4', 'F4', 'F3', 'F5',
              'ArrowDown', 'ArrowDown', 'PageDown', 'PageUp', 'Escape', 'i', 'z', 'm', 'Enter', 'a',
              'n', 't', 'Enter', 'F3'];
const title = [];
const toPresent = [];
const toFrame = [];
const byKey = [];  // key to present, by the key's place in KEYS
for (let run = 0; run < RUNS; ++run) {
  const { page } = await openPage(browser, server.url('retro.html'), work);
  await waiting(page);
  title.push((await state(page)).titleShownAt);
  for (const key of KEYS) {
    await page.keyboard.press(key);
    await waiting(page);
  }
  await waitFor(async () => (await state(page)).keyToFrame.length >= KEYS.length, 'the last frame');
  const s = await state(page);
  toPresent.push(...s.keyToPresent);
  toFrame.push(...s.keyToFrame);
  s.keyToPresent.forEach((t, i) => (byKey[i] = byKey[i] || []).push(t));
  await page.close();
}
console.log('== page load to title screen');
console.log(summary(title));
console.log('== key to present (the key handled, its picture on the canvas)');
console.log(summary(toPresent));
console.log('== key to frame (to the browser\'s next frame after that picture)');
console.log(summary(toFrame));
console.log('== the three slowest keys to present (medians; the key and the one before it)');
byKey.map((v, i) => [median(v), i]).sort((a, b) => b[0] - a[0]).slice(0, 3)
    .forEach(([m, i]) => console.log(`${KEYS[i - 1] || '-'} ${KEYS[i]}: ${m.toFixed(1)} ms`));

const script = '{Enter}ank{Enter}ista{Enter}{F4}{F4}{F3}{F5}{Esc}izm{Enter}ant{Enter}{F4}{F8}{Enter}';
const web = [];
const native = [];
for (let run = 0; run < RUNS; ++run) {
  const { page } = await openPage(browser, server.url('retro.html?keys=' + encodeURIComponent(script)), work);
  await waitFor(async () => (await page.title()) === 'tarvik: done', 'the script to end', 60000);
  const s = await state(page);
  web.push(s.endedAt - s.startedAt);
  await page.close();

  const dir = fs.mkdtempSync(path.join(work, 'native-'));
  fs.mkdirSync(path.join(dir, 'data'));
  for (const f of fs.readdirSync(nativeData)) {
    if (/\.(ra|dat|json|bin)$/.test(f)) fs.copyFileSync(path.join(nativeData, f), path.join(dir, 'data', f));
  }
  const t0 = process.hrtime.bigint();
  const r = spawnSync(path.resolve(nativeTarvik), ['--display=headless', '--keys=' + script, 'data'], { cwd: dir });
  native.push(Number(process.hrtime.bigint() - t0) / 1e6);
  if (r.status !== 0) throw new Error('the native run failed');
}
console.log('== a whole key script (start to end of the program)');
console.log('web    ' + summary(web));
console.log('native ' + summary(native));
console.log(`ratio web / native (medians): ${(median(web) / median(native)).toFixed(2)}`);

await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
