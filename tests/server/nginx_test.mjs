// Scale-out: nginx (Debian's) in front of four tarvik-server instances on loopback, with the
// example configuration's upstream rules, under load; one instance is killed and started again
// meanwhile. Every request must be answered: the killed instance's are retried by nginx on another.
// The servers bind ports the system picks and say which; nginx is then configured with them.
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

// A port no one listens on now, for nginx, which cannot tell which port it was given: another
// program may take it before nginx binds it, so startNginx tries again with another.
function unusedPort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

// Starts a server on the port (0: the system picks a free one, and the server says which); resolves
// with the process and its port. A port given again after its server was killed may still be held a
// moment (by a connection of nginx's that was given it as its own side): the start is tried again.
async function startServer(port = 0) {
  for (let attempt = 0; ; ++attempt) {
    const started = await new Promise((resolve, reject) => {
      const proc = spawn(path.join(BIN, 'tarvik-server'), [`--listen=127.0.0.1:${port}`, '--threads=2',
                                                           '--no-access-log', DATA], { stdio: ['ignore', 'ignore', 'pipe'] });
      children.add(proc);
      let log = '';
      proc.stderr.on('data', (d) => {
        log += d;
        const m = /listening on 127\.0\.0\.1:(\d+)/.exec(log);
        if (m && !proc.started) { proc.started = true; resolve({ proc, port: Number(m[1]) }); }
      });
      proc.on('exit', (code) => {
        children.delete(proc);
        if (proc.started) return;
        if (/Address already in use/.test(log)) resolve(null);
        else reject(new Error(`${code}: ${log}`));
      });
    });
    if (started) return started;
    if (port === 0 || attempt === 50) throw new Error(`port ${port} stays in use`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Starts nginx with the configuration the function writes for a front port and a word that this
// nginx alone answers at /front-check (so that another program on the port is not taken for it); a
// port that another program took first is given up for another.
async function startNginx(configFor) {
  const word = `front-${process.pid}-${Date.now()}`;
  for (let attempt = 0; attempt < 10; ++attempt) {
    const front = await unusedPort();
    fs.writeFileSync(path.join(tmp, 'nginx.conf'), configFor(front, word));
    const nginx = spawn(NGINX, ['-p', tmp, '-c', path.join(tmp, 'nginx.conf'), '-g', 'daemon off;'],
                        { stdio: ['ignore', 'inherit', 'pipe'] });
    children.add(nginx);
    let log = '';
    nginx.stderr.on('data', (d) => { log += d; process.stderr.write(d); });
    const base = `http://127.0.0.1:${front}`;
    const ended = new Promise((resolve) => nginx.on('exit', (code) => { children.delete(nginx); resolve(code); }));
    const answered = waitFor(`${base}/front-check`, word).then(() => true, () => false);
    const up = await Promise.race([answered, ended.then(() => false)]);
    if (up) return { nginx, base };
    nginx.kill('SIGKILL');
    await ended;
    if (!/Address already in use/.test(log)) throw new Error(`nginx did not start: ${log}`);
  }
  throw new Error('no port for nginx');
}

async function waitFor(url, body) {
  for (let i = 0; i < 100; ++i) {
    const ok = await fetch(url).then(async (r) => r.ok && (await r.text()) === body).catch(() => false);
    if (ok) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`${url} does not answer`);
}

test('nginx in front of four servers loses no request while one is killed and restarted',
     { skip: !fs.existsSync(NGINX) && `${NGINX} is not installed` }, async () => {
  const servers = await Promise.all([0, 0, 0, 0].map(() => startServer()));
  const ports = servers.map((s) => s.port);
  const example = fs.readFileSync(path.join(process.env.TARVIK_SRC, 'dist/tarvik-server.nginx.conf'), 'utf8');
  // The example's upstream and location rules, with this test's ports and a scratch prefix.
  const upstream = /upstream tarvik \{[^}]*\}/s.exec(example)[0]
    .replace(/\n\s*server 127\.0\.0\.1:\d+[^;]*;/g, '')
    .replace('{', '{\n' + ports.map((p) => `    server 127.0.0.1:${p} max_fails=1 fail_timeout=2s;`).join('\n'));
  const location = /location \/ \{[^}]*\}/s.exec(example)[0];
  const { nginx, base } = await startNginx((front, word) => `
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
    location = /front-check { return 200 "${word}"; }
    ${location}
  }
}`);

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
  servers[1].proc.kill('SIGKILL');
  await new Promise((r) => setTimeout(r, 1000));
  servers[1] = await startServer(ports[1]);
  await new Promise((r) => setTimeout(r, 1000));
  servers[2].proc.kill('SIGKILL');
  await new Promise((r) => setTimeout(r, 500));
  stop = true;
  await Promise.all(loops);
  nginx.kill('SIGTERM');
  assert.deepEqual(failed, []);
  assert.ok(ok > 200, `${ok} answered`);
});
