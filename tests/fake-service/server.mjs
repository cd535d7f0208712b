// The development service: a stand-in for the service's HTTPS API, its dashboard and its update
// server, for `make run` and the tests. Node standard library only.
//
// Every module in ./routes exports `name`, optional `reset()`, optional `control(body)` and
// `handle(req, res, ctx)`, which returns true when it answered. Modules are tried in file-name order.
//
//   node server.mjs --cert server.pem --key server.key [--port 18443] [--host 127.0.0.1]
//                   [--scenario new | default | many | long]
// Prints "listening <port>" once it accepts connections. Port 0 picks a free port.
//
// Scenarios (./scenarios), the account the API serves:
//   new      not verified, no plan, every list empty (nodes appear once a plan code is redeemed)
//   default  one tunnel of every kind: online elsewhere, banned with and without reason, no
//            mappings, no node, HTTPS, a mapping without remote port or proxy name, Windows, Linux
//            and unknown clients, ids with "%", space, "&" and Chinese, 1234 connections, zero
//            traffic; an frpc that reconnects again and again, one that fails to launch, and a node
//            at 127.0.0.1 that answers ping
//   many     48 tunnels, 36 nodes in 12 cities, 120 notices, plans per tier, six traffic packs
//   long     12-character tunnel names, 16-character remarks, long node and plan names,
//            63-character domain labels, Chinese domains, a long ban reason, text with HTML markup,
//            and a tunnel whose every text (its id included) is 10,000 characters long
//
// The stand-in frpc of a tunnel started on this machine connects to the service once it has logged
// in (a second, free loopback port that the tunnel's configuration names, ./clients.mjs), and the
// service counts the tunnel online while it stays connected.
//
// Test control (from loopback only): POST /__control/<module> with a JSON body is passed to that
// module's control() (routes/50-api.mjs: scenario per test, answers per path such as
// {code, msg}, a delay, a body that is not JSON, a 401); POST /__reset resets every module to the
// start scenario; GET /__log lists the requests seen.
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { listen as listen_for_clients } from './clients.mjs';
import { set_start_scenario } from './state.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function arg(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
}

export async function loadModules(dir = path.join(here, 'routes')) {
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('.mjs')).sort();
  const modules = [];
  for (const f of files) modules.push(await import(pathToFileURL(path.join(dir, f)).href));
  return modules;
}

export function readBody(req, limit = 16 * 1024 * 1024) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > limit) {
        reject(new Error('body too large'));
        req.destroy();
      } else chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

export function sendJson(res, status, value, headers = {}) {
  const body = Buffer.from(typeof value === 'string' ? value : JSON.stringify(value));
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': body.length, ...headers });
  res.end(body);
}

export async function startServer({ cert, key, port = 18443, host = '127.0.0.1', scenario = 'default' } = {}) {
  set_start_scenario(scenario);
  const modules = await loadModules();
  const byName = new Map(modules.map((m) => [m.name, m]));
  const log = [];
  // Where the stand-in frpc of a tunnel started here connects to (./clients.mjs).
  const clients = await listen_for_clients(host);
  const ctx = { log, modules: byName, clients };
  const server = https.createServer({ cert: fs.readFileSync(cert), key: fs.readFileSync(key) }, async (req, res) => {
    const url = new URL(req.url, `https://${req.headers.host || 'localhost'}`);
    req.parsedUrl = url;
    try {
      if (url.pathname === '/__reset' && req.method === 'POST') {
        log.length = 0;
        for (const m of modules) m.reset?.();
        return sendJson(res, 200, { ok: true });
      }
      if (url.pathname === '/__log') return sendJson(res, 200, log);
      if (url.pathname.startsWith('/__control/') && req.method === 'POST') {
        const m = byName.get(url.pathname.slice('/__control/'.length));
        if (!m?.control) return sendJson(res, 404, { error: 'no such module' });
        const body = JSON.parse((await readBody(req)).toString('utf8') || '{}');
        return sendJson(res, 200, (await m.control(body, ctx)) ?? { ok: true });
      }
      log.push({ method: req.method, host: req.headers.host, path: url.pathname, query: url.search, headers: req.headers });
      for (const m of modules) if (await m.handle(req, res, ctx)) return;
      sendJson(res, 404, { code: 40400, msg: 'not found', data: null });
    } catch (e) {
      if (!res.headersSent) sendJson(res, 500, { code: 50000, msg: String(e?.message || e), data: null });
      else res.destroy();
    }
  });
  server.on('close', clients.close);
  await new Promise((resolve) => server.listen(port, host, resolve));
  return { server, port: server.address().port, ctx };
}

// No top-level await here: route modules may import this module's helpers, and a cycle through a
// module that awaits at its top level never finishes loading.
if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  startServer({
    cert: arg('cert'),
    key: arg('key'),
    port: Number(arg('port', '18443')),
    host: arg('host', '127.0.0.1'),
    scenario: arg('scenario', 'default'),
  }).then(
    ({ port }) => console.log(`listening ${port}`),
    (e) => {
      console.error(e);
      process.exit(1);
    },
  );
}
