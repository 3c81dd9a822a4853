// The web build in a real browser: serves the site on 127.0.0.1, drives the system's Chromium
// headless through puppeteer-core, and holds what the page shows and offers against the native
// program's headless run of the same keys: the canvas's pixels against the native screenshot,
// downloads against the files the native program writes, byte for byte.
//
//   node web_test.mjs SITE_DIR NATIVE_TARVIK NATIVE_DATA_DIR [OUT_DIR]
//
// OUT_DIR (default: test-output/web in the native program's build folder) receives the actual
// picture of a failed comparison. The scratch folder (under $TMPDIR) goes at exit, however the run ends.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { PNG } from 'pngjs';

import { openPage, serveSite, startBrowserTests, waitFor } from './browser.mjs';

const { args, work, server, browser, test, run } = await startBrowserTests({
  usage: 'node web_test.mjs SITE_DIR NATIVE_TARVIK NATIVE_DATA_DIR [OUT_DIR]', needed: 3, prefix: 'tarvik-web-test-',
});
const [siteDir, nativeTarvik, nativeData, outArg] = args;
const outDir = outArg || path.join(path.dirname(path.dirname(path.resolve(nativeTarvik))), 'test-output', 'web');
fs.mkdirSync(outDir, { recursive: true });

// The query of the tests: the title screen's key, a start and a destination picked from their
// completion lists, the next alternative, and the route file under its offered name.
const QUERY = [['press', 'Enter'], ['type', 'ank'], ['press', 'Enter'], ['type', 'ista'],
               ['press', 'Enter'], ['press', 'F4'], ['press', 'F8'], ['press', 'Enter']];
const SCRIPT_NAMES = { Enter: 'Enter', Escape: 'Esc', F4: 'F4', F7: 'F7', F8: 'F8' };
function keyScript(steps) {
  return steps.map(([kind, what]) => (kind === 'type' ? what : '{' + SCRIPT_NAMES[what] + '}')).join('');
}

// ---- The native reference -----------------------------------------------------------------------

let nativeRuns = 0;
// Runs the native program headless on a copy of the data set (params: bytes for params.ra) in a
// folder of its own; returns that folder.
function runNative(script, { params = null, printer = false } = {}) {
  const dir = path.join(work, 'native-' + ++nativeRuns);
  const data = path.join(dir, 'data');
  fs.mkdirSync(data, { recursive: true });
  for (const name of fs.readdirSync(nativeData)) {
    if (/\.(ra|dat|json|bin)$/.test(name)) fs.copyFileSync(path.join(nativeData, name), path.join(data, name));
  }
  if (params) fs.writeFileSync(path.join(data, 'params.ra'), params);
  const args = ['--display=headless', '--keys=' + script];
  if (printer) args.push('--printer=' + path.join(dir, 'printer.txt'));
  args.push(data);
  const r = spawnSync(path.resolve(nativeTarvik), args, { cwd: dir, encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`native run failed (${r.status}): ${r.stderr}`);
  return dir;
}

function readPng(file) {
  const png = PNG.sync.read(fs.readFileSync(file));
  return { width: png.width, height: png.height, data: png.data };
}

// ---- Comparisons --------------------------------------------------------------------------------

let shotNumber = 0;
function samePixels(actual, expected, label) {
  if (actual.width !== expected.width || actual.height !== expected.height) {
    throw new Error(`${label}: ${actual.width}x${actual.height} against ${expected.width}x${expected.height}`);
  }
  let differing = 0;
  let first = null;
  for (let i = 0; i < expected.data.length; i += 4) {
    for (let c = 0; c < 3; ++c) {
      if (actual.data[i + c] !== expected.data[i + c]) {
        if (first === null) first = [(i / 4) % expected.width, Math.floor(i / 4 / expected.width)];
        ++differing;
        break;
      }
    }
  }
  if (differing === 0) return;
  const png = new PNG({ width: actual.width, height: actual.height });
  Buffer.from(actual.data).copy(png.data);
  const file = path.join(outDir, `web-${++shotNumber}.actual.png`);
  fs.writeFileSync(file, PNG.sync.write(png));
  throw new Error(`${label}: ${differing} pixels differ, the first at ${first}; the page showed ${file}`);
}

function sameBytes(actual, expected, label) {
  if (Buffer.compare(Buffer.from(actual), Buffer.from(expected)) !== 0) {
    throw new Error(`${label}: ${actual.length} bytes against the native ${expected.length}, not the same`);
  }
}

// ---- Page helpers -------------------------------------------------------------------------------

async function canvasPixels(page) {
  const r = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height);
    let s = '';
    for (let i = 0; i < d.data.length; i += 0x8000) s += String.fromCharCode.apply(null, d.data.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, data: btoa(s) };
  });
  return { width: r.width, height: r.height, data: Buffer.from(r.data, 'base64') };
}

const pageState = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.tarvikPage)));

// Waits until the program waits for a key with none queued, and the page has offered `downloads`
// files in all.
async function settled(page, downloads = 0) {
  await waitFor(async () => {
    const s = await pageState(page);
    return s.running && s.waiting && s.downloads.length >= downloads;
  }, 'the program to wait for a key');
}

async function typeSteps(page, steps) {
  for (const [kind, what] of steps) {
    if (kind === 'type') await page.keyboard.type(what);
    else await page.keyboard.press(what);
  }
}

function downloaded(dir, name) {
  return waitFor(() => {
    const file = path.join(dir, name);
    return fs.existsSync(file) && !fs.existsSync(file + '.crdownload') ? fs.readFileSync(file) : null;
  }, `the download ${name}`);
}

// ---- The tests ----------------------------------------------------------------------------------

// A page of the site's origin that is not the planner: the site's storage with no program running
// (a planner page writes its parameters back when it is closed).
const storagePage = async () => (await openPage(browser, server.url('no-such-page'), work)).page;


test('a query typed with key events shows the native pixels and its F7 and F8 files are the native bytes', async () => {
  const native = runNative(keyScript(QUERY) + `{shot ${work}/query.png}{F7}{shot ${work}/printed.png}`,
                           { printer: true });
  const { page, downloads } = await openPage(browser, server.url('retro.html?scale=1'), work);
  await waitFor(() => page.evaluate(() => window.tarvikPage.titleShownAt !== null), 'the title screen');
  await settled(page);
  await typeSteps(page, QUERY);
  await settled(page, 1);
  samePixels(await canvasPixels(page), readPng(`${work}/query.png`), 'the route screen');
  sameBytes(await downloaded(downloads, 'route.txt'), fs.readFileSync(path.join(native, 'route.txt')),
            'route.txt');
  const panel = await page.$eval('#listing', (e) => e.textContent);
  const firstLine = fs.readFileSync(path.join(native, 'route.txt'), 'latin1').split('\r\n')[0];
  if (!panel.startsWith(firstLine)) throw new Error(`the listing panel shows "${panel.slice(0, 60)}"`);

  await page.keyboard.press('F7');
  await settled(page, 2);
  samePixels(await canvasPixels(page), readPng(`${work}/printed.png`), 'the screen after printing');
  sameBytes(await downloaded(downloads, 'tarvik-print-1.txt'),
            fs.readFileSync(path.join(native, 'printer.txt')), 'the printed listing');
  await page.close();
});

test('a key script in the URL runs to its end at scale 1 in the top-left corner', async () => {
  const script = keyScript(QUERY);
  const native = runNative(script + `{shot ${work}/scripted.png}`);
  const { page, downloads } = await openPage(
      browser, server.url('index.html?keys=' + encodeURIComponent(script + '{shot end.png}')), work);
  await waitFor(async () => (await page.title()).startsWith('tarvik: '), 'the script to end', 60000);
  const title = await page.title();
  if (title !== 'tarvik: done') throw new Error(`the title is "${title}"`);
  const expected = readPng(`${work}/scripted.png`);
  samePixels(await canvasPixels(page), expected, 'the canvas at the end');
  // What the browser composited: the screen's pixels exactly, from the page's corner.
  const shot = PNG.sync.read(await page.screenshot({ clip: { x: 0, y: 0, width: 640, height: 480 } }));
  samePixels(shot, expected, 'the page as shown');
  sameBytes(await downloaded(downloads, 'route.txt'), fs.readFileSync(path.join(native, 'route.txt')),
            'route.txt');
  // A {shot} of the script is a download too, a PNG the browser encoded.
  const png = PNG.sync.read(await downloaded(downloads, 'end.png'));
  samePixels(png, expected, 'the screenshot end.png');
  // The program wrote its routing parameters back at its end; the page kept them.
  const stored = await page.evaluate(() => window.localStorage.getItem('tarvik.params.ra'));
  sameBytes(Buffer.from(stored || '', 'base64'), fs.readFileSync(path.join(native, 'data', 'params.ra')),
            'the stored routing parameters');
  await page.close();
});

test('a key script that cannot be read ends the run at once and the title says it failed', async () => {
  const script = 'ank{Enter}{NoSuchKey}';
  const r = spawnSync(path.resolve(nativeTarvik), ['--display=headless', '--keys=' + script, nativeData],
                      { encoding: 'utf8' });
  const { page } = await openPage(browser, server.url('index.html?keys=' + encodeURIComponent(script)), work);
  await waitFor(async () => (await page.title()).startsWith('tarvik: '), 'the run to end');
  const title = await page.title();
  if (title !== `tarvik: failed (status ${r.status})`) throw new Error(`the title is "${title}"`);
  const said = await page.evaluate(() => window.tarvikPage.messages.join('\n'));
  if (!said.includes(r.stderr.trim())) throw new Error(`the page says "${said}", the native program "${r.stderr}"`);
  await page.close();
});

test('a damaged data set description ends the run with the message and status of the native program', async () => {
  // The same damage in the web package's copy and in a native copy: the manifest's list made an
  // object, so that the JSON reader throws.
  const damage = (bytes) => {
    const at = bytes.indexOf('"manifest":[');
    if (at < 0) throw new Error('no manifest in the fixture');
    bytes.write('{', at + '"manifest":'.length);
    return bytes;
  };
  const site = path.join(work, 'damaged-site');
  fs.cpSync(siteDir, site, { recursive: true });
  fs.writeFileSync(path.join(site, 'tarvik.data'), damage(fs.readFileSync(path.join(site, 'tarvik.data'))));
  const data = path.join(work, 'damaged-data');
  fs.cpSync(nativeData, data, { recursive: true });
  const sidecar = path.join(data, 'dataset.json');
  fs.writeFileSync(sidecar, damage(fs.readFileSync(sidecar)));
  const r = spawnSync(path.resolve(nativeTarvik), ['--display=headless', '--keys=', data], { encoding: 'utf8' });
  if (r.status === 0) throw new Error('the damaged fixture does not stop the native program');
  const damagedServer = await serveSite(site);
  try {
    const { page } = await openPage(browser, damagedServer.url('index.html?keys='), work);
    await waitFor(async () => (await page.title()).startsWith('tarvik: '), 'the run to end');
    const title = await page.title();
    if (title !== `tarvik: failed (status ${r.status})`) throw new Error(`the title is "${title}"`);
    const said = await page.evaluate(() => window.tarvikPage.messages.join('\n'));
    const nativeSaid = (r.stdout + r.stderr).replaceAll(data, '/tarvik/data').trim();
    if (!nativeSaid.includes('dataset.json') || !said.includes(nativeSaid)) {
      throw new Error(`the page says "${said}", the native program "${nativeSaid}"`);
    }
    await page.close();
  } finally {
    damagedServer.close();
  }
});

test('a damaged font ends the run saying it is damaged, with the native program\'s message and status', async () => {
  // The font is the package's first file (tarvik.js names where each file lies in tarvik.data).
  const meta = fs.readFileSync(path.join(siteDir, 'tarvik.js'), 'latin1');
  const at = /"filename":"\/tarvik\/helvb\.fon","start":(\d+),"end":(\d+)/.exec(meta);
  if (!at) throw new Error('the package does not say where the font lies');
  const site = path.join(work, 'damaged-font-site');
  fs.cpSync(siteDir, site, { recursive: true });
  const packaged = fs.readFileSync(path.join(site, 'tarvik.data'));
  packaged.fill(0x55, Number(at[1]), Number(at[1]) + 64);  // its header overwritten
  fs.writeFileSync(path.join(site, 'tarvik.data'), packaged);
  const fontDir = path.join(work, 'damaged-font');
  fs.mkdirSync(fontDir, { recursive: true });
  fs.writeFileSync(path.join(fontDir, 'helvb.fon'), packaged.subarray(Number(at[1]), Number(at[2])));
  const r = spawnSync(path.resolve(nativeTarvik), ['--display=headless', '--keys=', nativeData],
                      { encoding: 'utf8', env: { ...process.env, TARVIK_FONT_DIR: fontDir } });
  const nativeSaid = (r.stdout + r.stderr).trim();
  if (r.status === 0 || !/damaged/.test(nativeSaid)) throw new Error(`the native program says "${nativeSaid}"`);
  const damagedServer = await serveSite(site);
  try {
    const { page } = await openPage(browser, damagedServer.url('retro.html?keys='), work);
    await waitFor(async () => (await page.title()).startsWith('tarvik: '), 'the run to end');
    const title = await page.title();
    if (title !== `tarvik: failed (status ${r.status})`) throw new Error(`the title is "${title}"`);
    const said = await page.evaluate(() => window.tarvikPage.messages.join('\n'));
    // Each line the native program wrote (on standard output and standard error), with the
    // package's path of the font.
    const expected = nativeSaid.replaceAll(path.join(fontDir, 'helvb.fon'), '/tarvik/helvb.fon').split('\n');
    const lines = said.split('\n');
    if (!expected.every((line) => lines.includes(line))) {
      throw new Error(`the page says "${said}", the native program "${expected.join('\n')}"`);
    }
    await page.close();
  } finally {
    damagedServer.close();
  }
});

test('scale=2 shows every screen pixel as a sharp 2 x 2 block', async () => {
  const script = '{Enter}ank{Enter}ista{Enter}';
  runNative(script + `{shot ${work}/scale.png}`);
  const url = server.url(`index.html?scale=2&keys=${encodeURIComponent(script)}`);
  const { page } = await openPage(browser, url, work);
  await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
  await waitFor(async () => (await page.title()) === 'tarvik: done', 'the script to end', 60000);
  const small = readPng(`${work}/scale.png`);
  const big = { width: small.width * 2, height: small.height * 2,
                data: Buffer.alloc(small.width * small.height * 16) };
  for (let y = 0; y < big.height; ++y) {
    for (let x = 0; x < big.width; ++x) {
      small.data.copy(big.data, 4 * (y * big.width + x), 4 * ((y >> 1) * small.width + (x >> 1)),
                      4 * ((y >> 1) * small.width + (x >> 1)) + 4);
    }
  }
  const shot = PNG.sync.read(await page.screenshot({ clip: { x: 0, y: 0, width: big.width, height: big.height } }));
  samePixels(shot, big, 'the page at scale 2');
  await page.close();
});

test('routing parameters kept from an earlier visit are the ones the next visit routes with', async () => {
  // Routing by distance instead of time (the last word of params.ra) gives another route.
  const params = Buffer.from(fs.readFileSync(path.join(nativeData, 'params.ra')));
  params.writeUInt16LE(1, 68);
  const script = keyScript(QUERY);
  const native = runNative(script, { params });
  const byTime = fs.readFileSync(path.join(runNative(script), 'route.txt'));
  const byDistance = fs.readFileSync(path.join(native, 'route.txt'));
  if (Buffer.compare(byTime, byDistance) === 0) throw new Error('the fixture does not change the route');

  const storage = await storagePage();
  await storage.evaluate((b64) => window.localStorage.setItem('tarvik.params.ra', b64),
                         params.toString('base64'));
  await storage.close();
  const { page, downloads } = await openPage(
      browser, server.url('index.html?keys=' + encodeURIComponent(script)), work);
  await waitFor(async () => (await page.title()) === 'tarvik: done', 'the script to end', 60000);
  sameBytes(await downloaded(downloads, 'route.txt'), byDistance, 'route.txt by distance');
  await page.close();
});

test('after the program ends the page says so, and its button starts it again', async () => {
  runNative(`{shot ${work}/title.png}{Enter}{shot ${work}/main.png}`);
  const { page } = await openPage(browser, server.url('retro.html?scale=1'), work);
  await settled(page);
  await typeSteps(page, [['press', 'Enter'], ['press', 'Escape'], ['type', 'Y']]);  // quit, confirmed
  await waitFor(() => page.evaluate(() => window.tarvikPage.status === 0), 'the program to end');
  const endLine = await page.$eval('#ended', (e) => (e.hidden ? '' : e.textContent));
  if (!endLine.includes('Tarvik has ended')) throw new Error(`the page shows "${endLine}"`);
  await page.click('#restart');
  await settled(page);
  samePixels(await canvasPixels(page), readPng(`${work}/title.png`), 'the title screen again');
  await page.click('#buttons button[data-key="Enter"]');  // the on-screen Enter key
  await settled(page);
  samePixels(await canvasPixels(page), readPng(`${work}/main.png`), 'the main screen');
  await page.close();
});

// A key event for a character that a US keyboard does not have, as a Turkish keyboard sends it.
async function pressCharacter(page, character) {
  const cdp = await page.createCDPSession();
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: character, text: character,
                                             unmodifiedText: character });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: character });
  await cdp.detach();
}

test('letters typed on a Turkish keyboard arrive as the native key script types them', async () => {
  // \u0130 is the dotted capital I, typed as I; \u00c7 (C cedilla) is ISO 8859-1, typed as itself.
  runNative(`{Enter}\u0130zm{Enter}\u00c7an{shot ${work}/turkish.png}`);
  const { page } = await openPage(browser, server.url('retro.html'), work);
  await settled(page);
  await page.keyboard.press('Enter');
  await pressCharacter(page, '\u0130');
  await page.keyboard.type('zm');
  await page.keyboard.press('Enter');
  await pressCharacter(page, '\u00c7');
  await page.keyboard.type('an');
  await settled(page);
  samePixels(await canvasPixels(page), readPng(`${work}/turkish.png`), 'the main screen');
  await page.close();
});

test('the text field for screen keyboards types its input and its named keys', async () => {
  runNative(`{Enter}izn{Backspace}m{Enter}{shot ${work}/field.png}`);
  const { page } = await openPage(browser, server.url('retro.html'), work);
  await settled(page);
  await page.focus('#typing');
  await page.keyboard.press('Enter');
  await page.keyboard.type('izn');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('m');
  await page.click('#buttons button[data-key="Enter"]');
  await settled(page);
  samePixels(await canvasPixels(page), readPng(`${work}/field.png`), 'the main screen');
  const field = await page.$eval('#typing', (e) => [e.value, document.activeElement === e]);
  if (field[0] !== ' ' || !field[1]) throw new Error(`the field holds "${field[0]}", focused: ${field[1]}`);
  await page.close();
});

test('leaving the page ends the program as closing its window does: the parameters are kept', async () => {
  const storage = await storagePage();
  await storage.evaluate(() => window.localStorage.clear());
  const { page } = await openPage(browser, server.url('retro.html'), work);
  await settled(page);
  await page.keyboard.press('Enter');
  await settled(page);
  await page.goto('about:blank');
  await storage.reload();
  const stored = await storage.evaluate(() => window.localStorage.getItem('tarvik.params.ra'));
  sameBytes(Buffer.from(stored || '', 'base64'), fs.readFileSync(path.join(nativeData, 'params.ra')),
            'the stored routing parameters');
  await page.close();
  await storage.close();
});

// Composed text as a screen keyboard sends it: the composition grows word by word (CDP
// Input.imeSetComposition), then is committed (Input.insertText); text inserted without a
// composition is a paste or dictation.
async function compose(page, steps, committed) {
  const cdp = await page.createCDPSession();
  for (const text of steps) {
    await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  }
  await cdp.send('Input.insertText', { text: committed });
  await cdp.detach();
}

test('composed, pasted and corrected text of a screen keyboard types each character once', async () => {
  const cases = [
    { what: 'a composed word', steps: ['s', 'si', 'siv', 'siva', 'sivas'], committed: 'sivas', typed: 'sivas' },
    { what: 'a pasted word', steps: [], committed: 'izmir', typed: 'izmir' },
    { what: 'a composition corrected before it is committed', steps: ['a', 'an', 'ank', 'an', 'ant'],
      committed: 'anta', typed: 'anta' },
  ];
  for (const c of cases) {
    runNative(`{Enter}${c.typed}{shot ${work}/composed.png}`);
    const { page } = await openPage(browser, server.url('retro.html'), work);
    await settled(page);
    await page.focus('#typing');
    await page.keyboard.press('Enter');
    await settled(page);
    await compose(page, c.steps, c.committed);
    await settled(page);
    samePixels(await canvasPixels(page), readPng(`${work}/composed.png`), c.what);
    const value = await page.$eval('#typing', (e) => e.value);
    if (value !== ' ') throw new Error(`${c.what}: the field holds "${value}" afterwards`);
    await page.close();
  }
});

test('Tab leaves the screen for the next control and types nothing', async () => {
  runNative(`{Enter}{shot ${work}/tab.png}`);
  const { page } = await openPage(browser, server.url('retro.html'), work);
  await settled(page);
  await page.focus('#screen');
  await page.keyboard.press('Enter');
  await settled(page);
  await page.keyboard.press('Tab');
  const focused = await page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
  if (focused === 'screen') throw new Error('Tab left the focus on the screen');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  const back = await page.evaluate(() => document.activeElement.id);
  if (back !== 'screen') throw new Error(`Shift+Tab went to "${back}", not back to the screen`);
  await settled(page);
  samePixels(await canvasPixels(page), readPng(`${work}/tab.png`), 'the screen after Tab');
  await page.close();
});

test('scale is taken within its bounds, fractions included', async () => {
  const cases = [['100', 8], ['8', 8], ['0.5', 0.5], ['0.01', 0.25], ['1.5', 1.5], ['x', null]];
  for (const [asked, expected] of cases) {
    const { page } = await openPage(browser, server.url('retro.html?scale=' + asked), work);
    await settled(page);
    const width = await page.$eval('#screen', (e) => parseFloat(e.style.width));
    if (expected !== null && width !== 640 * expected) throw new Error(`scale=${asked}: ${width} px wide`);
    if (expected === null && !(width > 0 && width <= 640 * 3)) throw new Error(`scale=${asked}: ${width} px wide`);
    await page.close();
  }
});

test('on a phone the screen fills the width, scaled without smoothing', async () => {
  const { page } = await openPage(browser, 'about:blank', work);
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await page.goto(server.url('retro.html'), { waitUntil: 'load' });
  await settled(page);
  const r = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return { width: c.getBoundingClientRect().width, rendering: getComputedStyle(c).imageRendering,
             scroll: document.documentElement.scrollWidth };
  });
  if (r.width < 0.9 * 390 || r.width > 390) throw new Error(`the screen is ${r.width} CSS px wide on a 390 px phone`);
  if (r.rendering !== 'pixelated') throw new Error(`image-rendering is ${r.rendering}`);
  if (r.scroll > 390) throw new Error(`the page scrolls sideways (${r.scroll} px)`);
  await page.close();
});

test('stored routing parameters that are not a whole record are dropped and said to be damaged', async () => {
  const good = fs.readFileSync(path.join(nativeData, 'params.ra'));
  const badType = Buffer.from(good);
  badType.writeUInt16LE(9, 68);
  const cases = [['a short record', good.subarray(0, 69).toString('base64')],
                 ['an unknown route type', badType.toString('base64')],
                 ['text that is no base64', '%%%']];
  const native = runNative(keyScript(QUERY));
  for (const [what, stored] of cases) {
    const storage = await storagePage();
    await storage.evaluate((v) => window.localStorage.setItem('tarvik.params.ra', v), stored);
    const { page, downloads } = await openPage(browser, server.url('retro.html'), work);
    await settled(page);
    const notice = await page.$eval('#notice', (e) => (e.hidden ? '' : e.textContent));
    if (!/damaged/.test(notice)) throw new Error(`${what}: the page says "${notice}"`);
    const kept = await page.evaluate(() => window.localStorage.getItem('tarvik.params.ra'));
    if (kept !== null) throw new Error(`${what}: the damaged parameters are still kept`);
    await typeSteps(page, QUERY);
    sameBytes(await downloaded(downloads, 'route.txt'), fs.readFileSync(path.join(native, 'route.txt')),
              `${what}: route.txt with the packaged parameters`);
    await page.close();
    await storage.close();
  }
});

test('the reset control restarts the program with the packaged parameters and keeps none', async () => {
  const params = Buffer.from(fs.readFileSync(path.join(nativeData, 'params.ra')));
  params.writeUInt16LE(1, 68);  // by distance
  runNative(`{shot ${work}/reset-title.png}`);
  const storage = await storagePage();
  await storage.evaluate((b64) => window.localStorage.setItem('tarvik.params.ra', b64), params.toString('base64'));
  const { page } = await openPage(browser, server.url('retro.html'), work);
  await settled(page);
  await page.keyboard.press('Enter');
  await settled(page);
  await page.click('#reset-params');
  await waitFor(() => page.evaluate(() => window.tarvikPage.running && window.tarvikPage.waiting &&
                                          window.localStorage.getItem('tarvik.params.ra') === null),
                'the program to start again');
  samePixels(await canvasPixels(page), readPng(`${work}/reset-title.png`), 'the title screen after the reset');
  await storage.reload();
  const kept = await storage.evaluate(() => window.localStorage.getItem('tarvik.params.ra'));
  if (kept !== null) throw new Error('parameters are kept after the reset');
  await page.close();
  await storage.close();
});

test('a long key script gives the browser frames while it runs and ends as the native run', async () => {
  // Some ten thousand keys: a name typed and taken back again and again, then the query.
  const script = '{Enter}' + 'ankara{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}'.repeat(160) +
                 keyScript(QUERY.slice(1));
  runNative(script + `{shot ${work}/long.png}`);
  const { page } = await openPage(browser, 'about:blank', work);
  await page.evaluateOnNewDocument(() => {
    window.framesSeen = 0;
    const count = () => {
      ++window.framesSeen;
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
  });
  await page.goto(server.url('retro.html?keys=' + encodeURIComponent(script)), { waitUntil: 'load' });
  await waitFor(async () => (await page.title()).startsWith('tarvik: '), 'the script to end', 120000);
  if ((await page.title()) !== 'tarvik: done') throw new Error(`the title is "${await page.title()}"`);
  samePixels(await canvasPixels(page), readPng(`${work}/long.png`), 'the screen at the end');
  const r = await page.evaluate(() => ({ frames: window.framesSeen, presents: window.tarvikPage.presents }));
  if (r.presents < 3 || r.frames < 3) {
    throw new Error(`the script ran in one piece: ${r.presents} pictures shown, ${r.frames} frames`);
  }
  await page.close();
});

test('going back to the page from the next one resumes the program where it was', async () => {
  runNative(`{Enter}ank{shot ${work}/resumed.png}`);
  const { page } = await openPage(browser, server.url('retro.html'), work);
  await settled(page);
  await page.keyboard.press('Enter');
  await page.keyboard.type('an');
  await settled(page);
  await page.goto(server.url('icon.svg'), { waitUntil: 'load' });
  await page.goBack({ waitUntil: 'load' });
  const s = await pageState(page);
  if (!s.resumed || !s.running) throw new Error(`resumed ${s.resumed}, running ${s.running}, status ${s.status}`);
  await page.focus('#screen');
  await page.keyboard.type('k');
  await settled(page);
  samePixels(await canvasPixels(page), readPng(`${work}/resumed.png`), 'the screen after going back');
  await page.close();
});

await run({ label: 'web-test' });
