// What the browser test and the browser benchmark share: a static server for the site on
// 127.0.0.1, the system's Chromium started headless through puppeteer-core (no browser of its
// own is downloaded), pages whose downloads land in a folder, and waiting for a condition.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json', '.json': 'application/json',
};

// Serves the files of `dir` (GET only, no listing); resolves to {url(relative), close()}.
export function serveSite(dir) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (req.method !== 'GET' || !file.startsWith(root + path.sep) || !fs.existsSync(file) ||
        !fs.statSync(file).isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-cache' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: (p) => `http://127.0.0.1:${port}/${p}`, close: () => server.close() });
    });
  });
}

export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
export const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';

// Starts Chromium headless with an empty profile in profileDir; with kind 'firefox', Firefox ESR
// headless, driven through WebDriver BiDi.
export function launchBrowser(profileDir, kind = 'chromium') {
  fs.mkdirSync(profileDir, { recursive: true });
  if (kind === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox', executablePath: FIREFOX, headless: true, protocol: 'webDriverBiDi',
      userDataDir: profileDir, defaultViewport: { width: 1280, height: 900, deviceScaleFactor: 1 },
    });
  }
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profileDir}`];
  // Chromium's sandbox refuses to run as root; elsewhere it stays on.
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: CHROMIUM, headless: true, args,
    defaultViewport: { width: 1280, height: 900, deviceScaleFactor: 1 },
  });
}

let pages = 0;
// Opens url in a new page whose downloads go to a new folder under work; {page, downloads}.
export async function openPage(browser, url, work) {
  const downloads = path.join(work, 'downloads-' + ++pages);
  fs.mkdirSync(downloads, { recursive: true });
  // Downloads go to the folder where the browser lets them be sent there (Chromium's DevTools).
  if (browser.protocol !== 'webDriverBiDi') {
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  }
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`     page error: ${e.message}`));
  await page.goto(url, { waitUntil: 'load' });
  return { page, downloads };
}

// Polls `check` (sync or async) until it gives a truthy value, which is returned; fails after
// timeoutMs with a message naming `what`.
export async function waitFor(check, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

export const tempDir = (prefix) => fs.mkdtempSync(path.join(os.tmpdir(), prefix));

// The start and the end of a browser test program, as every one of them has them: its arguments
// (the site's folder first; fewer than `needed` print the usage line and exit with status 2), a
// scratch folder under $TMPDIR that goes at exit however the run ends, the site served and the
// browser (`kind`) started with its profile in the scratch folder. test(title, body, options)
// registers a test (options are kept on it for `skip`); run() runs them in order, then the
// `checks` (tests of the whole run), closes the browser and the server, prints each outcome and
// the tally after `label`, and exits with 0 when nothing failed, else 1. `skip(t)` gives the
// reason a test is left out, or nothing.
export async function startBrowserTests({ usage, needed, prefix, kind = 'chromium' }) {
  const args = process.argv.slice(2);
  if (args.length < needed || args.slice(0, needed).some((a) => !a)) {
    console.error(`usage: ${usage}`);
    process.exit(2);
  }
  const work = tempDir(prefix);
  process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
  const server = await serveSite(args[0]);
  const browser = await launchBrowser(path.join(work, 'profile'), kind);
  const tests = [];
  const test = (title, body, options = {}) => tests.push({ ...options, title, body });
  async function run({ label, skip = () => null, checks = [] }) {
    let passed = 0;
    let failed = 0;
    let skipped = 0;
    const attempt = async (title, body) => {
      try {
        await body();
        ++passed;
        console.log(`ok   ${title}`);
      } catch (e) {
        ++failed;
        console.log(`FAIL ${title}\n     ${e.message}`);
      }
    };
    for (const t of tests) {
      const reason = skip(t);
      if (reason) {
        ++skipped;
        console.log(`skip ${t.title} (${reason})`);
        continue;
      }
      await attempt(t.title, t.body);
    }
    for (const check of checks) await attempt(check.title, check.body);
    await browser.close();
    server.close();
    console.log(`${label}: ${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ''}`);
    process.exit(failed === 0 ? 0 : 1);
  }
  return { args, work, server, browser, test, run };
}
