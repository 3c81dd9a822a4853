// The map page (index.html) in a real browser: served on 127.0.0.1 and driven in the system's
// headless Chromium through puppeteer-core, with real key, IME, mouse and touch input. What the
// page answers is held against tarvik-route's answer to the same query on the same data set:
// totals, the GPX and the listing file's bytes.
//
//   node map_test.mjs SITE_DIR TARVIK_ROUTE DATA_DIR [OUT_DIR]
//
// TARVIK_BROWSER=firefox runs the tests in Firefox ESR through WebDriver BiDi instead, without the
// ones that need Chromium's DevTools (IME composition, downloads to a folder, offline mode, a
// phone's touch screen).
//
// OUT_DIR (default: a temporary folder, removed after a run) receives screenshots of the page.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

import { openPage, startBrowserTests, waitFor } from './browser.mjs';

const BROWSER = process.env.TARVIK_BROWSER || 'chromium';
const { args, work, server, browser, test, run } = await startBrowserTests({
  usage: 'node map_test.mjs SITE_DIR TARVIK_ROUTE DATA_DIR [OUT_DIR]', needed: 3, prefix: 'tarvik-map-test-',
  kind: BROWSER,
});
const [siteDir, routeTool, dataDir, outArg] = args;
const outDir = outArg || work;
fs.mkdirSync(outDir, { recursive: true });
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// ---- The reference --------------------------------------------------------------------------------

// The data directory goes first for tarvik-route: its places follow.
function toolRoute(places, options = [], format = 'json') {
  const r = spawnSync(path.resolve(routeTool), [...options, `--format=${format}`, dataDir, ...places],
                      { encoding: format === 'json' ? 'utf8' : 'buffer' });
  if (r.status !== 0) throw new Error(`tarvik-route ${places.join(' ')} failed (${r.status}): ${r.stderr}`);
  return format === 'json' ? JSON.parse(r.stdout) : r.stdout;
}
function toolBytes(places, options) {
  const r = spawnSync(path.resolve(routeTool), [...options, dataDir, ...places]);
  if (r.status !== 0) throw new Error(`tarvik-route ${places.join(' ')} failed (${r.status}): ${r.stderr}`);
  return r.stdout;
}

// ---- Page helpers -------------------------------------------------------------------------------

const consoleErrors = [];
async function open(url, { viewport = { width: 1280, height: 900 }, wait = true } = {}) {
  const { page, downloads } = await openPage(browser, 'about:blank', work);
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(`${url}: ${m.text()}`); });
  page.on('pageerror', (e) => consoleErrors.push(`${url}: ${e.message}`));
  await page.setViewport(viewport);
  await page.goto(url, { waitUntil: 'load' });
  if (wait) await ready(page);
  return { page, downloads };
}
const ready = (page) => waitFor(() => page.evaluate(() => window.tarvikMap && (window.tarvikMap.ready ||
                                                                                window.tarvikMap.error)),
                                'the map page to load');
const mapState = (page) => page.evaluate(() => ({
  plans: window.tarvikMap.plans, error: window.tarvikMap.error, selected: window.tarvikMap.selected,
  routes: window.tarvikMap.routes.map((r) => [r.distance_km, r.duration_min]),
  from: document.getElementById('from').value, to: document.getElementById('to').value,
  hash: window.location.hash,
}));
async function routeAfter(page, plans) {
  await waitFor(async () => (await mapState(page)).plans > plans, 'a route');
  return mapState(page);
}
const totalsOf = (answer) => answer.routes.map((r) => [r.distance_km, r.duration_min]);
function sameTotals(actual, expected, what) {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    throw new Error(`${what}: the page shows ${JSON.stringify(actual)}, tarvik-route ${JSON.stringify(expected)}`);
  }
}
// Screen position of a WGS84 position on the page's map.
const pointOf = (page, lat, lon) => page.evaluate((la, lo) => window.tarvikMapPoint(la, lo), lat, lon);
async function suggestions(page, id) {
  await waitFor(() => page.evaluate((i) => !document.getElementById(i + '-list').hidden, id), `suggestions for ${id}`);
  return page.$$eval(`#${id}-list li`, (items) => items.map((li) => li.firstChild.textContent));
}
function downloaded(dir, name) {
  return waitFor(() => {
    const file = path.join(dir, name);
    return fs.existsSync(file) && !fs.existsSync(file + '.crdownload') ? fs.readFileSync(file) : null;
  }, `the download ${name}`);
}
const nextFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
let shots = 0;
async function shot(page, name) {
  await page.screenshot({ path: path.join(outDir, `map-${++shots}-${name}.png`) });
}

// ---- The tests ----------------------------------------------------------------------------------

// A test's option devtools: it needs Chromium's DevTools protocol.

test('From and To typed with key events: arrows choose, Enter takes, the totals are tarvik-route\'s', async () => {
  const { page } = await open(server.url('index.html'));
  await page.focus('#from');
  await page.keyboard.type('kar');
  const listed = await suggestions(page, 'from');
  if (listed.length < 3 || !listed.every((x) => /^kar/i.test(x))) throw new Error(`From lists ${JSON.stringify(listed)}`);
  // Down twice and up once: the second suggestion.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  const chosen = await page.$eval('#from', (e) => document.getElementById(e.getAttribute('aria-activedescendant'))
                                                     .firstChild.textContent);
  if (chosen !== listed[0]) throw new Error(`the arrows chose "${chosen}"`);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  const from = (await mapState(page)).from;
  if (from !== listed[1]) throw new Error(`Enter took "${from}", not the chosen "${listed[1]}"`);
  const focused = await page.evaluate(() => document.activeElement.id);
  if (focused !== 'to') throw new Error(`after From the focus is on "${focused}"`);
  await page.keyboard.type('ista');
  await suggestions(page, 'to');
  const plans = (await mapState(page)).plans;
  await page.keyboard.press('Enter');  // the first suggestion
  const s = await routeAfter(page, plans);
  sameTotals(s.routes, totalsOf(toolRoute([from, s.to], ['--alternatives'])), `${from} to ${s.to}`);
  const shown = await page.$eval('#totals', (e) => [Number(e.dataset.km), Number(e.dataset.min)]);
  sameTotals([shown], [s.routes[0]], 'the totals line');
  const rows = await page.$$eval('#stops tbody tr', (trs) => trs.map((tr) => tr.firstChild.textContent));
  const stops = toolRoute([from, s.to]).routes[0].stops.map((st) => st.name);
  if (JSON.stringify(rows) !== JSON.stringify(stops)) throw new Error(`the table lists ${JSON.stringify(rows)}`);
  await shot(page, 'typed-route');
  await page.close();
});

test('completion folds accents and the Turkish letters, and narrows "Name, Province"', async () => {
  const { page } = await open(server.url('index.html'));
  const cdp = await page.createCDPSession();
  const cases = [
    ['sanliurfa', (l) => l[0] === 'Şanlıurfa'],
    ['\u0130zm', (l) => l[0] === 'İzmir'],       // dotted capital I
    ['\u0131zm', (l) => l[0] === 'İzmir'],       // dotless small i
    ['SANLI', (l) => l[0] === 'Şanlıurfa'],
    ['yenice', (l) => l.length > 1 && l.every((x) => /^Yenice/.test(x))],
  ];
  for (const [typed, check] of cases) {
    await page.$eval('#from', (e) => { e.value = ''; });
    await page.focus('#from');
    await cdp.send('Input.insertText', { text: typed });
    const listed = await suggestions(page, 'from');
    if (!check(listed)) throw new Error(`"${typed}" lists ${JSON.stringify(listed)}`);
  }
  // One name in several provinces is listed with its province, and narrowed by it.
  const all = await page.$$eval('#from-list li', (items) => items.map((li) => li.firstChild.textContent));
  const qualified = all.find((x) => x.includes(', '));
  if (!qualified) throw new Error(`no Yenice with its province: ${JSON.stringify(all)}`);
  const province = qualified.split(', ')[1];
  await page.$eval('#from', (e) => { e.value = ''; });
  await cdp.send('Input.insertText', { text: 'yenice, ' + province.slice(0, 3).toLowerCase() });
  const narrowed = await suggestions(page, 'from');
  if (!narrowed.includes(qualified) || narrowed.some((x) => x.includes(', ') && !x.endsWith(', ' + province)) ||
      narrowed.length >= all.length) {
    throw new Error(`"yenice, ${province.slice(0, 3)}" lists ${JSON.stringify(narrowed)}`);
  }
  await cdp.detach();
  await page.close();
}, { devtools: true });

test('a name composed with an IME is typed once and completes', async () => {
  const { page } = await open(server.url('index.html'));
  await page.focus('#to');
  const cdp = await page.createCDPSession();
  for (const text of ['s', 'si', 'siv', 'siva']) {
    await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  }
  await cdp.send('Input.insertText', { text: 'siva' });
  await cdp.detach();
  const value = await page.$eval('#to', (e) => e.value);
  if (value !== 'siva') throw new Error(`the box holds "${value}"`);
  const listed = await suggestions(page, 'to');
  if (listed[0] !== 'Sivas') throw new Error(`"siva" lists ${JSON.stringify(listed)}`);
  await page.close();
}, { devtools: true });

test('two clicks on the map give a route; a click far from every road is refused', async () => {
  const { page } = await open(server.url('index.html'));
  const sea = await pointOf(page, 43.0, 34.0);  // the Black Sea
  await page.mouse.click(sea.x, sea.y);
  const refused = await mapState(page);
  if (!/no road within/i.test(refused.error) || refused.from) {
    throw new Error(`a click at sea gives "${refused.error}", From "${refused.from}"`);
  }
  const a = await pointOf(page, 39.93, 32.86);  // Ankara
  const b = await pointOf(page, 38.42, 27.14);  // Izmir
  await page.mouse.click(a.x, a.y);
  const plans = (await mapState(page)).plans;
  await page.mouse.click(b.x, b.y);
  const s = await routeAfter(page, plans);
  const [fromAt, toAt] = await page.evaluate(() => [window.tarvikMapPoints().from, window.tarvikMapPoints().to]);
  const expected = toolRoute([`${fromAt.lat},${fromAt.lon}`, `${toAt.lat},${toAt.lon}`], ['--alternatives']);
  sameTotals(s.routes, totalsOf(expected), 'the clicked route');
  if (!s.hash.includes('from=') || !s.hash.includes('to=')) throw new Error(`the URL is ${s.hash}`);
  await shot(page, 'clicked-route');
  await page.close();
});

test('dragging the destination marker plans the route to where it is let go', async () => {
  const { page } = await open(server.url('index.html#from=Ankara&to=Konya'));
  const before = await routeAfter(page, 0);
  const marker = await page.$eval('.pin-to', (e) => { const r = e.getBoundingClientRect();
                                                      return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; });
  const target = await pointOf(page, 38.37, 34.03);  // Aksaray, in the view of the first route
  await page.mouse.move(marker.x, marker.y);
  await page.mouse.down();
  for (let k = 1; k <= 10; ++k) {
    await page.mouse.move(marker.x + (target.x - marker.x) * k / 10, marker.y + (target.y - marker.y) * k / 10);
    await nextFrame(page);  // the map moves a dragged marker at its next frame, as a hand's pace allows
  }
  await page.mouse.up();
  const after = await waitFor(async () => {
    const s = await mapState(page);
    return s.hash !== before.hash && s.to !== 'Konya' ? s : null;
  }, 'the route to the dropped marker');
  const { from, to } = await page.evaluate(() => window.tarvikMapPoints());
  sameTotals(after.routes, totalsOf(toolRoute(['Ankara', `${to.lat},${to.lon}`], ['--alternatives'])),
             'the route after the drag');
  if (Math.abs(to.lat - 38.37) > 0.3 || Math.abs(to.lon - 34.03) > 0.3) {
    throw new Error(`the marker was let go at ${to.lat},${to.lon}`);
  }
  await page.close();
});

test('via points: added with the button and typed, and by dragging the route line', async () => {
  const { page } = await open(server.url('index.html#from=Ankara&to=Istanbul'));
  await routeAfter(page, 0);
  await page.click('#add-via');
  await page.keyboard.type('eskis');
  await suggestions(page, 'via-0');
  let plans = (await mapState(page)).plans;
  await page.keyboard.press('Enter');
  let s = await routeAfter(page, plans);
  sameTotals(s.routes, totalsOf(toolRoute(['Ankara', 'Eskişehir', 'Istanbul'])), 'the route through Eskişehir');
  if (!/via=Eski/.test(decodeURIComponent(s.hash))) throw new Error(`the URL is ${s.hash}`);
  // Drag the line between Ankara and Eskisehir (its point nearest Sivrihisar) towards Kutahya: a
  // second via point, before the first.
  const line = await page.evaluate(() => {
    const near = (c) => Math.hypot(c[0] - 31.54, c[1] - 39.45);
    return window.tarvikMap.routes[0].geometry.coordinates.reduce((a, b) => (near(b) < near(a) ? b : a));
  });
  const from = await pointOf(page, line[1], line[0]);
  const to = await pointOf(page, 39.42, 29.98);  // Kutahya
  plans = (await mapState(page)).plans;
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let k = 1; k <= 8; ++k) {
    await page.mouse.move(from.x + (to.x - from.x) * k / 8, from.y + (to.y - from.y) * k / 8);
    await nextFrame(page);
  }
  await page.mouse.up();
  s = await waitFor(async () => {
    const st = await mapState(page);
    return (decodeURIComponent(st.hash).match(/via=/g) || []).length === 2 ? st : null;
  }, 'a second via point');
  const vias = await page.evaluate(() => window.tarvikMapPoints().vias);
  const expected = toolRoute(['Ankara', `${vias[0].lat},${vias[0].lon}`, 'Eskişehir', 'Istanbul']);
  sameTotals(s.routes, totalsOf(expected), 'the route through the dragged via point');
  await shot(page, 'via-route');
  await page.close();
});

test('avoid, route type and miles give tarvik-route\'s routes for the same options', async () => {
  const { page } = await open(server.url('index.html#from=Ankara&to=Istanbul'));
  await routeAfter(page, 0);
  await page.click('#options summary');
  const cases = [
    ['input[name=avoid][value=motorway]', ['--avoid=motorway', '--alternatives']],
    ['input[name=type][value=distance]', ['--avoid=motorway', '--type=distance', '--alternatives']],
    ['input[name=avoid][value=motorway]', ['--type=distance', '--alternatives']],
  ];
  for (const [control, options] of cases) {
    const plans = (await mapState(page)).plans;
    await page.click(control);
    const s = await routeAfter(page, plans);
    sameTotals(s.routes, totalsOf(toolRoute(['Ankara', 'Istanbul'], options)), options.join(' '));
  }
  const plans = (await mapState(page)).plans;
  await page.click('#miles');
  await routeAfter(page, plans);
  const shown = await page.$eval('#totals', (e) => e.textContent);
  const km = (await mapState(page)).routes[0][0];
  if (!shown.includes(Math.round(km / 1.609344) + ' mi')) throw new Error(`in miles the totals read "${shown}"`);
  await page.close();
});

test('the downloads are tarvik-route\'s GPX, GeoJSON and listing, byte for byte', async () => {
  const { page, downloads } = await open(server.url('index.html#from=Ankara&to=Izmir'));
  await routeAfter(page, 0);
  const cases = [['gpx', 'tarvik-route.gpx', ['--format=gpx', '--alternatives']],
                 ['geojson', 'tarvik-route.geojson', ['--format=geojson', '--alternatives']],
                 ['text', 'tarvik-route.txt', ['--alternatives']],
                 ['dos', 'ROUTE.TXT', ['--dos', '--alternatives']]];
  for (const [kind, name, options] of cases) {
    await page.click(`[data-download=${kind}]`);
    const bytes = await downloaded(downloads, name);
    const expected = toolBytes(['Ankara', 'Izmir'], options);
    if (Buffer.compare(bytes, expected) !== 0) {
      throw new Error(`${name}: ${bytes.length} bytes, tarvik-route's ${expected.length}, not the same`);
    }
  }
  // The GPX is a route a GPS reader takes: parsed, its route points are the stops.
  const gpx = fs.readFileSync(path.join(downloads, 'tarvik-route.gpx'), 'utf8');
  const parsed = await page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    if (doc.querySelector('parsererror')) return null;
    return { rtepts: doc.getElementsByTagName('rtept').length, trkpts: doc.getElementsByTagName('trkpt').length };
  }, gpx);
  const stops = (await page.evaluate(() => window.tarvikMap.routes.map((r) => r.stops.length))).reduce((a, b) => a + b);
  if (!parsed || parsed.rtepts !== stops || parsed.trkpts < stops) {
    throw new Error(`the GPX parses as ${JSON.stringify(parsed)} for ${stops} stops`);
  }
  await page.close();
}, { devtools: true });

test('the URL restores the route on reload, and back and forward step through the routes', async () => {
  const { page } = await open(server.url('index.html#from=Ankara&to=Istanbul&avoid=ferry'));
  const first = await routeAfter(page, 0);
  sameTotals(first.routes, totalsOf(toolRoute(['Ankara', 'Istanbul'], ['--avoid=ferry', '--alternatives'])),
             'the route of the URL');
  await page.focus('#to');
  await page.$eval('#to', (e) => { e.value = ''; });
  await page.keyboard.type('konya');
  await suggestions(page, 'to');
  let plans = (await mapState(page)).plans;
  await page.keyboard.press('Enter');
  const second = await routeAfter(page, plans);
  if (second.hash === first.hash) throw new Error('the new route is not in the URL');
  await page.reload({ waitUntil: 'load' });
  await ready(page);
  const reloaded = await routeAfter(page, 0);
  sameTotals(reloaded.routes, second.routes, 'the route after a reload');
  if (reloaded.to !== 'Konya') throw new Error(`after a reload To is "${reloaded.to}"`);
  plans = reloaded.plans;
  await page.goBack();
  const back = await routeAfter(page, plans);
  sameTotals(back.routes, first.routes, 'the route after going back');
  if (back.to !== 'Istanbul' || !back.hash.includes('avoid=ferry')) throw new Error(`back shows ${JSON.stringify(back)}`);
  const avoidChecked = await page.$eval('input[name=avoid][value=ferry]', (e) => e.checked);
  if (!avoidChecked) throw new Error('going back lost the avoid choice');
  await page.goForward();
  const forward = await routeAfter(page, back.plans);
  sameTotals(forward.routes, second.routes, 'the route after going forward');
  await page.close();
});

test('after one visit the page loads and routes offline through its service worker', async () => {
  const { page } = await open(server.url('index.html'));
  await waitFor(() => page.evaluate(async () => {
    const r = await navigator.serviceWorker.ready;
    return r.active && r.active.state === 'activated' && (await caches.keys()).length > 0;
  }), 'the service worker');
  await page.setOfflineMode(true);
  await page.goto(server.url('index.html#from=Izmir&to=Antalya'), { waitUntil: 'load' });
  await ready(page);
  const s = await routeAfter(page, 0);
  sameTotals(s.routes, totalsOf(toolRoute(['Izmir', 'Antalya'], ['--alternatives'])), 'the route offline');
  await page.setOfflineMode(false);
  await page.close();
}, { devtools: true });

test('on a phone the map fills the screen, the panel is a sheet, nothing scrolls sideways', async () => {
  const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  for (const viewport of [phone, { ...phone, width: 844, height: 390 }]) {
    const { page } = await open(server.url('index.html#from=Ankara&to=Istanbul'), { viewport });
    await routeAfter(page, 0);
    const r = await page.evaluate(() => {
      const small = [];
      const tiny = [];
      for (const e of document.querySelectorAll('button, input, summary, a, [role=option], .leaflet-control-zoom a')) {
        const box = e.getBoundingClientRect();
        if (box.width === 0 || e.closest('#links') || e.closest('.leaflet-control-attribution')) continue;
        const target = e.type === 'radio' || e.type === 'checkbox' ? e.closest('label').getBoundingClientRect() : box;
        if (target.height < 44 || target.width < 44) small.push(`${e.tagName} ${e.id || e.textContent}`);
      }
      for (const e of document.querySelectorAll('#panel *')) {
        if (e.childNodes.length && [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()) &&
            parseFloat(getComputedStyle(e).fontSize) < 14 && !e.closest('#links')) {
          tiny.push(`${e.tagName} "${e.textContent.slice(0, 20)}"`);
        }
      }
      const map = document.getElementById('map').getBoundingClientRect();
      return { scroll: document.documentElement.scrollWidth, width: window.innerWidth, small, tiny,
               map: [map.width, map.height] };
    });
    if (r.scroll > r.width) throw new Error(`${viewport.width} px: the page is ${r.scroll} px wide`);
    if (r.small.length) throw new Error(`${viewport.width} px: touch targets under 44 px: ${r.small.join('; ')}`);
    if (r.tiny.length) throw new Error(`${viewport.width} px: text under 14 px: ${r.tiny.join('; ')}`);
    if (r.map[0] < viewport.width || r.map[1] < viewport.height) throw new Error(`the map is ${r.map} only`);
    // A tap on the map sets a point as a click does.
    await page.click('#clear');
    const at = await pointOf(page, 40.19, 29.06);  // Bursa, above the sheet
    await page.touchscreen.tap(at.x, at.y);
    await waitFor(async () => (await mapState(page)).from !== '', 'a tap to set From');
    await shot(page, `phone-${viewport.width}`);
    await page.close();
  }
}, { devtools: true });

test('an axe-core audit finds no serious or critical violation, before and after a route', async () => {
  for (const url of ['index.html', 'index.html#from=Ankara&to=Istanbul', 'retro.html']) {
    const { page } = await open(server.url(url), { wait: !url.startsWith('retro') });
    if (url.includes('#')) {
      await routeAfter(page, 0);
      await page.click('#options summary');
    }
    await page.addScriptTag({ content: axeSource });
    const violations = await page.evaluate(async () => {
      const r = await window.axe.run(document, { resultTypes: ['violations'] });
      return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
          .map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
    });
    if (violations.length) throw new Error(`${url}: ${violations.join('; ')}`);
    await page.close();
  }
});

test('the keyboard reaches every control and leaves the map and the lists again; focus is visible', async () => {
  const { page } = await open(server.url('index.html#from=Ankara&to=Istanbul'));
  await routeAfter(page, 0);
  const seen = [];
  for (let k = 0; k < 40; ++k) {
    await page.keyboard.press('Tab');
    const f = await page.evaluate(() => {
      const e = document.activeElement;
      if (e === document.body) return { id: 'body', outline: true };  // past the last control, or before the first
      const style = getComputedStyle(e);
      return { id: e.id || e.dataset.download || e.className || e.tagName,
               outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
    });
    if (f.id === 'body' && seen.length) break;  // one pass through the page's controls
    seen.push(f.id);
    if (!f.outline) throw new Error(`no visible focus on ${f.id}`);
  }
  for (const id of ['from', 'to', 'go', 'gpx', 'map']) {
    if (!seen.includes(id)) throw new Error(`Tab never reached ${id}: ${seen.join(' ')}`);
  }
  await page.close();
});

test('opened from a file, the page says to serve it over HTTP', async () => {
  const { page } = await openPage(browser, 'about:blank', work);
  await page.goto('file://' + path.resolve(siteDir, 'index.html'), { waitUntil: 'load' });
  const note = await page.$eval('#protocol-note', (e) => (e.hidden ? '' : e.textContent));
  if (!/HTTP/.test(note)) throw new Error(`the page says "${note}"`);
  await page.close();
});

await run({
  label: `map-test (${BROWSER})`,
  skip: (t) => (t.devtools && BROWSER !== 'chromium' ? "needs Chromium's DevTools" : null),
  checks: [{
    title: 'the pages wrote no error to the console',
    body: () => { if (consoleErrors.length) throw new Error(consoleErrors.slice(0, 5).join('\n     ')); },
  }],
});
