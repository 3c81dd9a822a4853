// tarvik-server on the bundled data set, driven by clients nobody here wrote: Node's fetch (undici),
// raw sockets for what fetch will not send, and osrm-text-instructions over the steps.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import net from 'node:net';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const instructions = require('osrm-text-instructions')('v5');

const BIN = process.env.TARVIK_BIN;
const DATA = process.env.TARVIK_DATA_TR;
const tmp = fs.mkdtempSync(path.join(process.env.TMPDIR || os.tmpdir(), 'tarvik_server_'));
process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));

// Starts a server on a free port; resolves with {proc, base, log()}.
function startServer(dataDir, extra = []) {
  return new Promise((resolve, reject) => {
    const proc = spawn(path.join(BIN, 'tarvik-server'), ['--listen=127.0.0.1:0', '--threads=4', ...extra, dataDir],
                       { stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    proc.stderr.on('data', (d) => {
      log += d;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(log);
      if (m && !proc.started) {
        proc.started = true;
        resolve({ proc, base: `http://127.0.0.1:${m[1]}`, port: Number(m[1]), log: () => log });
      }
    });
    proc.on('exit', (code) => { if (!proc.started) reject(new Error(`server ended with ${code}: ${log}`)); });
  });
}

function exited(proc) {
  return new Promise((resolve) => {
    if (proc.exitCode !== null) return resolve(proc.exitCode);
    proc.on('exit', (code) => resolve(code));
  });
}

async function getJson(url) {
  const r = await fetch(url);
  const body = await r.text();
  return { status: r.status, type: r.headers.get('content-type'), json: JSON.parse(body) };
}

// Sends raw bytes and collects what comes back until the server closes or `ms` pass.
function raw(port, chunks, { ms = 3000, gap = 0 } = {}) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    let data = '';
    let closed = false;
    socket.on('data', (d) => { data += d.toString('latin1'); });
    socket.on('error', () => {});
    socket.on('close', () => { closed = true; resolve({ data, closed }); });
    socket.on('connect', async () => {
      for (const c of chunks) {
        if (socket.destroyed) break;
        socket.write(c);
        if (gap) await new Promise((r) => setTimeout(r, gap));
      }
    });
    setTimeout(() => { socket.destroy(); resolve({ data, closed }); }, ms);
  });
}

function tarvikRoute(args) {
  return execFileSync(path.join(BIN, 'tarvik-route'), [...args], { encoding: 'utf8' });
}

let server;
let places;  // [{name, location:[lon,lat]}]

before(async () => {
  server = await startServer(DATA);
  const seen = new Map();
  for (const letter of 'abcdefghikmnoprstuvyz') {
    const { json } = await getJson(`${server.base}/tarvik/v1/places?q=${letter}&limit=100`);
    for (const p of json.places) if (!p.name.startsWith('+') && !seen.has(p.name + p.province)) seen.set(p.name + p.province, p);
  }
  places = [...seen.values()];
});

after(async () => {
  server.proc.kill('SIGKILL');
});

// A fixed pseudo-random sequence, so that a failure names the same pairs every run.
function pairs(count, seed = 7) {
  let s = seed;
  const next = () => { s = (s * 1103515245 + 12345) % 2147483648; return s; };
  const out = [];
  while (out.length < count) {
    const a = places[next() % places.length], b = places[next() % places.length];
    if (a !== b) out.push([a, b]);
  }
  return out;
}
const lonlat = (p) => p.location.join(',');

test('health, metrics and completion', async () => {
  const h = await getJson(`${server.base}/health`);
  assert.equal(h.status, 200);
  assert.equal(h.json.status, 'ok');
  const p = await getJson(`${server.base}/tarvik/v1/places?q=${encodeURIComponent('şanl')}&limit=3`);
  assert.equal(p.status, 200);
  assert.equal(p.json.places[0].name, 'Şanlıurfa');
  assert.equal(p.json.places[0].location.length, 2);
  assert.ok(places.length > 200, `${places.length} places`);
  const m = await (await fetch(`${server.base}/metrics`)).text();
  assert.match(m, /tarvik_requests_total\{service="tarvik_places",status="200"\} \d+/);
  assert.match(m, /tarvik_request_duration_seconds_bucket\{service="health",le="\+Inf"\} 1/);
  assert.match(m, new RegExp(`tarvik_dataset_info\\{id="${h.json.dataset}"\\} 1`));
});

test('routes and tables equal the route tool\'s', async () => {
  for (const [a, b] of pairs(12, 3)) {
    const tool = JSON.parse(tarvikRoute(['--format=json', DATA, `${a.location[1]},${a.location[0]}`,
                                         `${b.location[1]},${b.location[0]}`]));
    const { status, json } = await getJson(`${server.base}/route/v1/driving/${lonlat(a)};${lonlat(b)}?overview=false`);
    assert.equal(status, 200, JSON.stringify(json));
    assert.equal(json.routes[0].distance, Math.round(tool.routes[0].distance_km * 1000), `${a.name} - ${b.name}`);
    // OSRM's durations are the search's whole minutes, as its tables and the route tool's link list
    // give them; the tool's JSON counts the same route by its stops in tenths of a minute.
    const links = tarvikRoute(['--links', DATA, `${a.location[1]},${a.location[0]}`, `${b.location[1]},${b.location[0]}`])
      .trim().split('\n');
    const searchMinutes = Number(links[links.length - 1].split(' ')[0]);
    assert.equal(json.routes[0].duration, searchMinutes * 60, `${a.name} - ${b.name}`);
    assert.ok(Math.abs(json.routes[0].duration / 60 - tool.routes[0].duration_min) < 1 + tool.routes[0].stops.length / 10,
              `${a.name} - ${b.name}`);
  }
  // With motorways excluded, a place by a motorway snaps onto another road, as the tool's does
  // when it avoids them: the same route.
  const byMotorway = [];
  for (const p of places) {
    if (byMotorway.length === 4) break;
    const near = await getJson(`${server.base}/nearest/v1/driving/${lonlat(p)}`);
    if (/^O-/.test(near.json.waypoints[0].name) && near.json.waypoints[0].distance < 200) byMotorway.push(p);
  }
  assert.ok(byMotorway.length > 0, 'no place by a motorway');
  const far = places.find((p) => p.name === 'Van') ?? places[0];
  for (const p of byMotorway) {
    const { json } = await getJson(`${server.base}/route/v1/driving/${lonlat(p)};${lonlat(far)}?overview=false&exclude=motorway`);
    const links = tarvikRoute(['--links', '--avoid=motorway', DATA, `${p.location[1]},${p.location[0]}`, `${far.location[1]},${far.location[0]}`])
      .trim().split('\n');
    const [minutes, distance] = links[links.length - 1].split(' ').map(Number);
    assert.deepEqual([json.routes[0].duration, json.routes[0].distance], [minutes * 60, distance * 100], p.name);
  }
  const some = places.slice(0, 6);
  const matrix = JSON.parse(tarvikRoute(['--matrix', '--format=json', DATA,
                                         ...some.map((p) => `${p.location[1]},${p.location[0]}`)]));
  const t = await getJson(`${server.base}/table/v1/driving/${some.map(lonlat).join(';')}?annotations=duration,distance`);
  assert.equal(t.status, 200);
  for (let i = 0; i < some.length; ++i) {
    for (let j = 0; j < some.length; ++j) {
      assert.equal(t.json.durations[i][j], matrix.minutes[i][j] === null ? null : matrix.minutes[i][j] * 60);
      assert.equal(t.json.distances[i][j], matrix.distance_km[i][j] === null ? null : Math.round(matrix.distance_km[i][j] * 1000));
    }
  }
  // sources and destinations pick rows and columns of the same table
  const s = await getJson(`${server.base}/table/v1/driving/${some.map(lonlat).join(';')}?sources=1;3&destinations=0;5`);
  assert.deepEqual(s.json.durations, [[t.json.durations[1][0], t.json.durations[1][5]], [t.json.durations[3][0], t.json.durations[3][5]]]);
});

test('nearest and the isochrone leave excluded roads out, as routes do', async () => {
  // Places by a motorway: with motorways excluded neither the nearest point nor the nearest nodes
  // lie on one, and the point is the one a route from there starts at.
  const far = places.find((p) => p.name === 'Van') ?? places[0];
  let checked = 0;
  for (const p of places) {
    if (checked === 4) break;
    const near = await getJson(`${server.base}/nearest/v1/driving/${lonlat(p)}?number=5`);
    if (!/^O-/.test(near.json.waypoints[0].name) || near.json.waypoints[0].distance > 200) continue;
    ++checked;
    const without = await getJson(`${server.base}/nearest/v1/driving/${lonlat(p)}?number=5&exclude=motorway`);
    assert.equal(without.status, 200, JSON.stringify(without.json));
    assert.equal(without.json.waypoints.length, 5);
    for (const w of without.json.waypoints) assert.doesNotMatch(w.name, /^O-/, p.name);
    const route = await getJson(`${server.base}/route/v1/driving/${lonlat(p)};${lonlat(far)}?overview=false&exclude=motorway`);
    assert.deepEqual(without.json.waypoints[0].location, route.json.waypoints[0].location, p.name);
    assert.equal(without.json.waypoints[0].distance, route.json.waypoints[0].distance, p.name);
  }
  assert.ok(checked > 0, 'no place by a motorway');
  // A radius is the route's too: no road within 1 m of a point 1 km off the roads.
  const radius = await getJson(`${server.base}/nearest/v1/driving/32.9,39.95?radiuses=1`);
  assert.equal(radius.json.code, 'NoSegment');
  // Without motorways the roads from Ankara reach less far in an hour.
  const area = (f) => f.geometry.coordinates.reduce((sum, [ring]) => sum + (ring[1][0] - ring[0][0]) * (ring[2][1] - ring[1][1]), 0);
  const reach = async (extra) => {
    const { status, json } = await getJson(`${server.base}/tarvik/v1/isochrone?lon=32.85&lat=39.92&minutes=60${extra}`);
    assert.equal(status, 200, JSON.stringify(json));
    return area(json.features[0]);
  };
  const all = await reach('');
  assert.ok(await reach('&exclude=motorway') < all);
  assert.ok(await reach('&avoid=motorway,ferry') < all);
});

test('a place\'s position is where its roads meet, as the route tool gives it, and routes start at the place', async () => {
  for (const p of pairs(20, 17).flat()) {
    const tool = JSON.parse(tarvikRoute(['--format=json', DATA, p.province ? `${p.name}, ${p.province}` : p.name, `${p.location[1]},${p.location[0]}`]));
    assert.deepEqual([tool.from.lon, tool.from.lat], p.location.map((v) => Math.round(v * 1e5) / 1e5), p.name);
    assert.equal(tool.to.node, p.node, p.name);
    assert.ok(tool.to.snap.distance_m < 1, `${p.name}: ${tool.to.snap.distance_m} m`);
    const { json } = await getJson(`${server.base}/route/v1/driving/${lonlat(p)};${lonlat(p)}?overview=false`);
    assert.equal(json.waypoints[0].distance < 1, true, `${p.name}: ${json.waypoints[0].distance} m`);
  }
});

test('a table counts from the snapped points as the route between them does', async () => {
  // Two points on the first road of a route, points beside two places, a place, and the first point
  // again (its cells to the first are 0, as the diagonal's).
  const [a, b] = pairs(1, 13)[0];
  const r = await getJson(`${server.base}/route/v1/driving/${lonlat(a)};${lonlat(b)}?overview=full&geometries=geojson`);
  const line = r.json.routes[0].geometry.coordinates;
  const on = (t) => [0, 1].map((k) => (line[0][k] + (line[1][k] - line[0][k]) * t).toFixed(6)).join(',');
  const beside = (p) => `${(p.location[0] + 0.013).toFixed(6)},${(p.location[1] + 0.007).toFixed(6)}`;
  const points = [on(0.3), on(0.6), beside(places[10]), beside(places[20]), lonlat(places[30]), on(0.3)];
  for (const exclude of ['', '&exclude=motorway']) {
    const t = await getJson(`${server.base}/table/v1/driving/${points.join(';')}?annotations=duration,distance${exclude}`);
    assert.equal(t.status, 200, JSON.stringify(t.json));
    for (let i = 0; i < points.length; ++i) {
      for (let j = 0; j < points.length; ++j) {
        const pair = `${points[i]} - ${points[j]}${exclude}`;
        if (points[i] === points[j]) {
          assert.deepEqual([t.json.durations[i][j], t.json.distances[i][j]], [0, 0], pair);
          continue;
        }
        const route = await getJson(`${server.base}/route/v1/driving/${points[i]};${points[j]}?overview=false${exclude}`);
        if (t.json.durations[i][j] === null) {
          assert.equal(route.json.code, 'NoRoute', pair);
          continue;
        }
        assert.deepEqual([t.json.durations[i][j], t.json.distances[i][j]],
                         [route.json.routes[0].duration, route.json.routes[0].distance], pair);
      }
    }
  }
});

test('osrm-text-instructions reads every step of 50 routes', async () => {
  let steps = 0;
  for (const [a, b] of pairs(50, 11)) {
    const { status, json } = await getJson(`${server.base}/route/v1/driving/${lonlat(a)};${lonlat(b)}?steps=true&overview=full`);
    assert.equal(status, 200, `${a.name} - ${b.name}: ${JSON.stringify(json)}`);
    for (const leg of json.routes[0].legs) {
      const sum = leg.steps.reduce((s, st) => s + st.distance, 0);
      assert.ok(Math.abs(sum - leg.distance) < 1 + leg.steps.length * 0.1, `${a.name} - ${b.name}: steps ${sum} leg ${leg.distance}`);
      leg.steps.forEach((step, i) => {
        const text = instructions.compile('en', step, { legCount: json.routes[0].legs.length, legIndex: 0 });
        assert.equal(typeof text, 'string');
        assert.ok(text.length > 3, `${a.name} - ${b.name} step ${i}: '${text}'`);
        ++steps;
      });
      assert.equal(leg.steps[0].maneuver.type, 'depart');
      assert.equal(leg.steps.at(-1).maneuver.type, 'arrive');
    }
  }
  assert.ok(steps > 150, `${steps} steps`);
});

test('via points, alternatives, geometries, nearest and the planner\'s own services', async () => {
  const [a, b] = pairs(1, 5)[0];
  const c = places[3];
  const via = await getJson(`${server.base}/route/v1/driving/${lonlat(a)};${lonlat(c)};${lonlat(b)}?geometries=geojson&overview=full`);
  assert.equal(via.json.routes[0].legs.length, 2);
  assert.equal(via.json.waypoints.length, 3);
  const line = via.json.routes[0].geometry.coordinates;
  assert.ok(line.length >= 3);
  const joined = await getJson(`${server.base}/route/v1/driving/${lonlat(a)};${lonlat(c)};${lonlat(b)}?waypoints=0;2`);
  assert.equal(joined.json.routes[0].legs.length, 1);
  assert.equal(joined.json.routes[0].distance, via.json.routes[0].distance);
  const six = await getJson(`${server.base}/route/v1/driving/${lonlat(a)};${lonlat(b)}?geometries=polyline6`);
  assert.equal(typeof six.json.routes[0].geometry, 'string');
  const alt = await getJson(`${server.base}/route/v1/driving/28.94917,41.01392;32.85475,39.91944?alternatives=3&overview=false`);
  assert.ok(alt.json.routes.length >= 2, `${alt.json.routes.length} routes`);
  const near = await getJson(`${server.base}/nearest/v1/driving/32.85,39.92?number=3`);
  assert.equal(near.json.waypoints.length, 3);
  assert.ok(near.json.waypoints[0].distance <= near.json.waypoints[2].distance);
  // Far out at sea: no segment, never a route from somewhere else.
  const sea = await getJson(`${server.base}/route/v1/driving/33.0,34.0;32.85,39.92`);
  assert.equal(sea.status, 400);
  assert.equal(sea.json.code, 'NoSegment');
  const radius = await getJson(`${server.base}/route/v1/driving/32.9,39.95;32.85,39.92?radiuses=1;`);
  assert.equal(radius.json.code, 'NoSegment');

  const named = await getJson(`${server.base}/tarvik/v1/route?from=Ankara&to=Istanbul`);
  const tool = JSON.parse(tarvikRoute(['--format=json', DATA, 'Ankara', 'Istanbul']));
  assert.deepEqual(named.json, tool);
  // A position among the names snaps onto its road there as in the tool.
  const fromPoint = await getJson(`${server.base}/tarvik/v1/route?from=${a.location[1]},${a.location[0]}&to=Istanbul`);
  assert.deepEqual(fromPoint.json, JSON.parse(tarvikRoute(['--format=json', DATA, `${a.location[1]},${a.location[0]}`, 'Istanbul'])));
  const ambiguous = await getJson(`${server.base}/tarvik/v1/route?from=Yenice&to=Istanbul`);
  assert.equal(ambiguous.status, 400);
  assert.ok(ambiguous.json.candidates.length >= 2, JSON.stringify(ambiguous.json));
  const listing = await fetch(`${server.base}/tarvik/v1/listing?from=Ankara&to=Izmir`);
  assert.equal(await listing.text(), tarvikRoute([DATA, 'Ankara', 'Izmir']));
  const dos = Buffer.from(await (await fetch(`${server.base}/tarvik/v1/listing?from=Ankara&to=Izmir&dos=1&miles=1`)).arrayBuffer());
  assert.deepEqual(dos, execFileSync(path.join(BIN, 'tarvik-route'), ['--dos', '--miles', DATA, 'Ankara', 'Izmir']));
  const iso = await getJson(`${server.base}/tarvik/v1/isochrone?lon=32.85&lat=39.92&minutes=30,90`);
  assert.equal(iso.status, 200);
  assert.equal(iso.json.features.length, 2);
  const area = (f) => f.geometry.coordinates.length;
  assert.ok(area(iso.json.features[1]) > area(iso.json.features[0]));
});

test('every malformed request is a 4xx JSON and the server lives on', async () => {
  const c = '32.85,39.92;28.95,41.01';
  const targets = [
    '/', '/route', '/route/v1', '/route/v1/driving/', `/route/v1/driving/${c}/x`, `/route/v2/driving/${c}`,
    `/route/v1/foot/${c}`, `/trip/v1/driving/${c}`, '/route/v1/driving/NaN,NaN;1,2', '/route/v1/driving/1e999,1;2,3',
    '/route/v1/driving/200,1;2,3', '/route/v1/driving/1,2', `/route/v1/driving/${Array(10000).fill('1,2').join(';')}`.slice(0, 7900),
    '/route/v1/driving/%GG,1;2,3', '/route/v1/driving/1,2;3,4?steps=%', `/route/v1/driving/${c}?steps=maybe`,
    `/route/v1/driving/${c}?x=%C3%28`, `/route/v1/driving/${c}?radiuses=-5;1`, `/route/v1/driving/${c}?exclude=toll`,
    '/table/v1/driving/1,2;3,4?sources=9', '/nearest/v1/driving/1,2?number=0', '/tarvik/v1/places',
    '/tarvik/v1/places?q=%FF', '/tarvik/v1/places?q=a&limit=100000', '/tarvik/v1/route?from=Ankara',
    '/tarvik/v1/route?from=Qqqqqq&to=Ankara', '/tarvik/v1/isochrone?lon=x&lat=1', '/tarvik/v1/isochrone?lon=33&lat=34',
    '/tarvik/v1/isochrone?lon=32.8&lat=39.9&minutes=0', '/tarvik/v1/nothing', '/tarvik/v1/listing?from=Ankara&to=Izmir&alternative=9',
  ];
  const rss = () => Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${server.proc.pid}/status`, 'utf8'))[1]);
  let warm = 0;
  for (let round = 0; round < 20; ++round) {
    if (round === 2) warm = rss();
    for (const t of targets) {
      const r = await fetch(server.base + t);
      assert.ok(r.status >= 400 && r.status < 500, `${t}: ${r.status}`);
      const j = JSON.parse(await r.text());
      assert.equal(typeof j.code, 'string', t);
      assert.equal(typeof j.message, 'string', t);
    }
  }
  // Memory stays flat over the rounds after the first ones (which fill the pools and caches). A
  // sanitizer build keeps freed memory in quarantine, so its size says nothing there.
  if (!process.env.TARVIK_SANITIZED)
    assert.ok(rss() - warm < 8192, `memory grew from ${warm} to ${rss()} KiB over the malformed requests`);
  // What fetch will not send: raw request lines and headers.
  const rawCases = [
    [`GET /${'a'.repeat(9000)} HTTP/1.1\r\nHost: x\r\n\r\n`, 414],
    [`GET /health HTTP/1.1\r\nHost: x\r\nX-Big: ${'b'.repeat(20000)}\r\n\r\n`, 431],
    [`GET /health HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n`, 413],
    ['GARBAGE\r\n\r\n', 400],
    ['GET /health HTTP/9.9\r\n\r\n', 400],
    ['GET /health HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n', 400],
    ['GET \x00\x01 HTTP/1.1\r\n\r\n', 400],
    ['POST /route/v1/driving/1,2;3,4 HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}', 405],
    ['GET http://example.com/x HTTP/1.1\r\nHost: x\r\n\r\n', 400],
  ];
  for (const [bytes, status] of rawCases) {
    const { data } = await raw(server.port, [bytes], { ms: 2000 });
    assert.match(data, new RegExp(`^HTTP/1\\.1 ${status} `), JSON.stringify(bytes.slice(0, 60)));
    assert.match(data, /\r\n\r\n\{"code":"[A-Za-z]+","message":/, JSON.stringify(bytes.slice(0, 60)));
  }
  // Clients that vanish mid-request and mid-response.
  for (let i = 0; i < 50; ++i) {
    const s = net.connect(server.port, '127.0.0.1');
    s.on('error', () => {});
    s.on('connect', () => {
      s.write(i % 2 ? 'GET /route/v1/driving/32.85,39.92;28.95,41.01?steps=true&overview=full HTTP/1.1\r\nHost: x\r\n\r\n' : 'GET /rou');
      setTimeout(() => s.destroy(), i % 5);
    });
  }
  const h = await getJson(`${server.base}/health`);
  assert.equal(h.status, 200);
});

test('keep-alive, pipelining and slow clients that do not starve the others', async () => {
  const one = 'GET /health HTTP/1.1\r\nHost: x\r\n\r\n';
  const { data } = await raw(server.port, [one + one + 'GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n']);
  assert.equal(data.match(/HTTP\/1\.1 200 /g).length, 3);
  // 1,000 connections that send a byte and then nothing, and a few that dribble a request.
  const idle = [];
  for (let i = 0; i < 1000; ++i) {
    const s = net.connect(server.port, '127.0.0.1');
    s.on('error', () => {});
    s.on('connect', () => s.write('G'));
    idle.push(s);
  }
  await new Promise((r) => setTimeout(r, 300));
  const started = Date.now();
  for (let i = 0; i < 20; ++i) assert.equal((await fetch(`${server.base}/route/v1/driving/32.85,39.92;28.95,41.01`)).status, 200);
  assert.ok(Date.now() - started < 5000);
  for (const s of idle) s.destroy();
});

test('a request that arrives too slowly is cut off with 408', async () => {
  const slow = await startServer(DATA, []);
  try {
    // The read timeout is 10 s: a byte every 700 ms does not finish the request in time.
    const bytes = 'GET /health HTTP/1.1\r\nHost: x\r\nX-Slow: ' + 'z'.repeat(20);
    const { data } = await raw(slow.port, bytes.split(''), { ms: 14000, gap: 700 });
    assert.match(data, /^HTTP\/1\.1 408 /);
  } finally {
    slow.proc.kill('SIGKILL');
  }
});

test('SIGHUP swaps a reloaded data set in without a failed request, and refuses a damaged one', async () => {
  const copy = path.join(tmp, 'tr');
  fs.cpSync(DATA, copy, { recursive: true });
  const s = await startServer(copy, ['--no-access-log']);
  try {
    let failures = 0, done = 0, stop = false;
    const load = Array.from({ length: 8 }, async () => {
      while (!stop) {
        const r = await fetch(`${s.base}/route/v1/driving/32.85,39.92;28.95,41.01?overview=false`).catch(() => null);
        if (!r || r.status !== 200) ++failures; else { await r.arrayBuffer(); ++done; }
      }
    });
    for (let i = 0; i < 3; ++i) {
      await new Promise((r) => setTimeout(r, 150));
      s.proc.kill('SIGHUP');
    }
    await new Promise((r) => setTimeout(r, 300));
    // A damaged network file: refused, logged, and the old set keeps serving.
    const network = path.join(copy, 'qivdata.ra');
    fs.writeFileSync(network, fs.readFileSync(network).subarray(0, 100));
    s.proc.kill('SIGHUP');
    await new Promise((r) => setTimeout(r, 400));
    stop = true;
    await Promise.all(load);
    assert.equal(failures, 0);
    assert.ok(done > 20, `${done} requests`);
    assert.match(s.log(), /reload refused/);
    const m = await (await fetch(`${s.base}/metrics`)).text();
    assert.match(m, /tarvik_reloads_total 3/);
    assert.match(m, /tarvik_reload_failures_total 1/);
    assert.equal((await fetch(`${s.base}/route/v1/driving/32.85,39.92;28.95,41.01`)).status, 200);
  } finally {
    s.proc.kill('SIGKILL');
  }
});

test('SIGTERM answers the requests in flight and ends with 0 within 5 s', async () => {
  const s = await startServer(DATA, ['--no-access-log']);
  const idle = net.connect(s.port, '127.0.0.1');
  idle.on('error', () => {});
  const pending = Array.from({ length: 16 }, () =>
    fetch(`${s.base}/table/v1/driving/${places.slice(0, 60).map(lonlat).join(';')}`).then((r) => r.status).catch(() => 0));
  await new Promise((r) => setTimeout(r, 20));
  const t0 = Date.now();
  s.proc.kill('SIGTERM');
  const statuses = await Promise.all(pending);
  const code = await exited(s.proc);
  assert.equal(code, 0);
  assert.ok(Date.now() - t0 < 5000, `${Date.now() - t0} ms`);
  // Those sent before the signal were answered; none is cut off half-way.
  assert.ok(statuses.every((st) => st === 200 || st === 0), statuses.join(','));
  assert.ok(statuses.filter((st) => st === 200).length >= 1, statuses.join(','));
  idle.destroy();
});
