// Scale-out: nginx (Debian's) in front of four tarvik-server instances on loopback, with the
// example configuration's upstream rules, under load; one instance is killed and started again
// meanwhile. Every request must be answered: the killed instance's are retried by nginx on another.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const BIN = process.env.TARVIK_BIN;
const DATA = process.env.TARVIK_DATA_TR;
const NGINX = process.env.NGINX || '/usr/sbin/nginx';
const tmp = fs.mkdtempSync(path.join(process.env.TMPDIR || os.tmpdir(), 'tarvik_nginx_'));
const children = new Set();
process.on('exit', () => {
  for (const c of children) c.kill('SIGKILL');
  fs.rmSync(tmp, { recursive: true, force: true });
});
after(() => { for (const c of children) c.kill('SIGKILL'); });

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

function startServer(port) {
  return new Promise((resolve, reject) => {
    const proc = spawn(path.join(BIN, 'tarvik-server'), [`--listen=127.0.0.1:${port}`, '--threads=2',
                                                         '--no-access-log', DATA], { stdio: ['ignore', 'ignore', 'pipe'] });
    children.add(proc);
    let log = '';
    proc.stderr.on('data', (d) => { log += d; if (/listening on/.test(log)) resolve(proc); });
    proc.on('exit', (code) => { children.delete(proc); if (!/listening on/.test(log)) reject(new Error(`${code}: ${log}`)); });
  });
}

async function waitFor(url) {
  for (let i = 0; i < 100; ++i) {
    const ok = await fetch(url).then((r) => r.ok).catch(() => false);
    if (ok) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${url} does not answer`);
}

test('nginx in front of four servers loses no request while one is killed and restarted',
     { skip: !fs.existsSync(NGINX) && `${NGINX} is not installed` }, async () => {
  const ports = [await freePort(), await freePort(), await freePort(), await freePort()];
  const servers = await Promise.all(ports.map(startServer));
  const front = await freePort();
  const example = fs.readFileSync(path.join(process.env.TARVIK_SRC, 'dist/tarvik-server.nginx.conf'), 'utf8');
  // The example's upstream and location rules, with this test's ports and a scratch prefix.
  const upstream = /upstream tarvik \{[^}]*\}/s.exec(example)[0]
    .replace(/\n\s*server 127\.0\.0\.1:\d+[^;]*;/g, '')
    .replace('{', '{\n' + ports.map((p) => `    server 127.0.0.1:${p} max_fails=1 fail_timeout=2s;`).join('\n'));
  const location = /location \/ \{[^}]*\}/s.exec(example)[0];
  fs.writeFileSync(path.join(tmp, 'nginx.conf'), `
worker_processes 1;
pid ${tmp}/nginx.pid;
error_log ${tmp}/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path ${tmp}/body; proxy_temp_path ${tmp}/proxy; fastcgi_temp_path ${tmp}/fastcgi;
  uwsgi_temp_path ${tmp}/uwsgi; scgi_temp_path ${tmp}/scgi;
  ${upstream}
  server {
    listen 127.0.0.1:${front};
    ${location}
  }
}`);
  const nginx = spawn(NGINX, ['-p', tmp, '-c', path.join(tmp, 'nginx.conf'), '-g', 'daemon off;'], { stdio: 'inherit' });
  children.add(nginx);
  const base = `http://127.0.0.1:${front}`;
  await waitFor(`${base}/health`);

  let stop = false, ok = 0;
  const failed = [];
  const loops = Array.from({ length: 12 }, async (_, k) => {
    for (let i = 0; !stop; ++i) {
      const lon = 27 + ((k * 7 + i) % 15) * 0.6;
      const r = await fetch(`${base}/route/v1/driving/${lon.toFixed(2)},39.5;32.85,39.92?overview=false`)
        .catch((e) => ({ status: 0, error: e }));
      if (r.status === 200) { await r.arrayBuffer(); ++ok; } else if (r.status !== 400) { failed.push(r.status); }
      else await r.arrayBuffer();  // a point beyond the roads is the service's own answer
    }
  });
  await new Promise((r) => setTimeout(r, 500));
  servers[1].kill('SIGKILL');
  await new Promise((r) => setTimeout(r, 1000));
  servers[1] = await startServer(ports[1]);
  await new Promise((r) => setTimeout(r, 1000));
  servers[2].kill('SIGKILL');
  await new Promise((r) => setTimeout(r, 500));
  stop = true;
  await Promise.all(loops);
  nginx.kill('SIGTERM');
  assert.deepEqual(failed, []);
  assert.ok(ok > 200, `${ok} answered`);
});
