// Browser-test harness: the built page served with the host's content security policy, Debian's
// Chromium through playwright-core, the fake service, and a mocked host bridge per window.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startServer } from '../fake-service/server.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const DIST = path.join(root, 'dist-dev');
export const ARTIFACTS = path.join(root, 'test-artifacts');

/** The policy text of host/src/config/app_config.cpp, as the host sends it. */
export function host_policy() {
  const src = fs.readFileSync(path.join(root, 'host/src/config/app_config.cpp'), 'utf8');
  const m = /content_security_policy\s*=\s*((?:\s*"[^"]*")+)\s*;/.exec(src);
  if (!m) throw new Error('policy not found in app_config.cpp');
  return [...m[1].matchAll(/"([^"]*)"/g)].map((x) => x[1]).join('');
}

export function inline_script_hashes(html) {
  return [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map(
    (m) => `'sha256-${crypto.createHash('sha256').update(m[1], 'utf8').digest('base64')}'`,
  );
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.svg': 'image/svg+xml', '.webp': 'image/webp' };

export async function serve_page() {
  const index = fs.readFileSync(path.join(DIST, 'index.html'), 'utf8');
  const policy = host_policy().replace("script-src 'self'", `script-src 'self' ${inline_script_hashes(index).join(' ')}`);
  const server = http.createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (p === '/') p = '/index.html';
    const file = path.join(DIST, path.normalize(p));
    if (!file.startsWith(DIST) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    const headers = { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' };
    if (file.endsWith('.html')) headers['Content-Security-Policy'] = policy;
    res.writeHead(200, headers);
    res.end(fs.readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

export async function start_service() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mx-browser-'));
  execFileSync(path.join(root, 'scripts/dev-ca.sh'), [dir]);
  const { server, port } = await startServer({ cert: path.join(dir, 'server.pem'), key: path.join(dir, 'server.key'), port: 0 });
  const ca = fs.readFileSync(path.join(dir, 'root.pem'));
  const request = (url, { method = 'GET', headers = {}, body = null, timeoutMs = 10000 } = {}) =>
    new Promise((resolve, reject) => {
      const u = new URL(url);
      const req = https.request(
        { host: '127.0.0.1', port, servername: u.hostname, path: u.pathname + u.search, method, headers: { ...headers, host: u.host }, ca, timeout: timeoutMs },
        (res) => {
          const chunks = [];
          res.on('data', (c) => chunks.push(c));
          res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
        },
      );
      req.on('timeout', () => req.destroy(new Error('请求超时')));
      req.on('error', reject);
      if (body !== null) req.write(body);
      req.end();
    });
  const control = (module, body) => request(`https://api.murvex.localhost/__control/${module}`, { method: 'POST', body: JSON.stringify(body) });
  const reset = () => request('https://api.murvex.localhost/__reset', { method: 'POST' });
  return {
    port, request, control, reset,
    close: async () => {
      server.closeAllConnections?.();
      await new Promise((r) => server.close(r));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

export async function launch_browser() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'mx-chromium-'));
  const args = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  const open_context = (options = {}) =>
    chromium.launchPersistentContext(fs.mkdtempSync(path.join(userDataDir, 'ctx-')), { executablePath: '/usr/bin/chromium', args, viewport: { width: 1180, height: 720 }, ...options });
  return { open_context, cleanup: () => fs.rmSync(userDataDir, { recursive: true, force: true }) };
}

// The bridge that the shell injects, mocked: calls go to the test's host() through a binding,
// events come back through window.__mockDispatch.
function install_bridge(label) {
  const listeners = new Map();
  const channels = new Map();
  let nextChannel = 1;
  window.__violations = [];
  document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  async function invoke(cmd, payload) {
    const answer = await window.__mxHost(label, cmd, payload === undefined ? {} : JSON.parse(JSON.stringify(payload)));
    if (answer.ok) return answer.value;
    throw answer.error;
  }
  function channel(onMessage) {
    const id = nextChannel++;
    channels.set(id, onMessage);
    return { id, toJSON: () => `__CHANNEL__:${id}`, close: () => channels.delete(id) };
  }
  async function listen(event, handler, target) {
    const id = await invoke('plugin:event|listen', { event, target: target === undefined ? null : target });
    listeners.set(id, { event, handler });
    return async () => {
      if (listeners.delete(id)) await invoke('plugin:event|unlisten', { event, eventId: id });
    };
  }
  window.__mockDispatch = (event, payload) => {
    for (const [id, l] of listeners) if (l.event === event) l.handler({ event, id, payload });
  };
  window.__mockChannel = (id, payload) => channels.get(id)?.(payload);
  window.__mockListenerCount = (event) => [...listeners.values()].filter((l) => l.event === event).length;
  Object.defineProperty(window, '__MURVEX_IPC__', { value: Object.freeze({ label, invoke, channel, listen }), configurable: false });
}

/**
 * A mocked host for two windows in one browser context. `handlers` may override any command:
 * handler(args, {label, host}) returns a value or throws a text.
 */
export async function open_windows(context, { pageUrl, service, handlers = {}, labels = ['login', 'console'], hash = '' }) {
  const host = {
    calls: [],
    session: true,
    pages: new Map(),
    nextListener: 1,
    calls_of(cmd) {
      return this.calls.filter((c) => c.cmd === cmd);
    },
    async emit(event, payload = null, target = null) {
      for (const [label, page] of this.pages) {
        if (target && label !== target) continue;
        await page.evaluate(([e, p]) => window.__mockDispatch(e, p), [event, payload]).catch(() => {});
      }
    },
  };
  const defaults = {
    api_request: async (a) => service.request(a.url, { method: a.method, headers: a.headers, body: a.body, timeoutMs: a.timeoutMs }),
    has_session: () => host.session,
    logout: () => {
      host.session = false;
      return null;
    },
    'plugin:event|listen': () => host.nextListener++,
    'plugin:event|unlisten': () => null,
    'plugin:event|emit': (a) => {
      setTimeout(() => host.emit(a.event, a.payload), 0);
      return null;
    },
    'plugin:event|emit_to': (a) => {
      setTimeout(() => host.emit(a.event, a.payload, a.target), 0);
      return null;
    },
    app_platform: () => 'linux',
    'plugin:updater|check': () => null,
    frpc_autostart_list: () => [],
    frpc_status_all: () => ({}),
    frpc_launch_faults_all: () => [],
  };
  const all = { ...defaults, ...handlers };
  await context.exposeFunction('__mxHost', async (label, cmd, args) => {
    host.calls.push({ label, cmd, args });
    const fn = all[cmd];
    if (!fn) return { ok: true, value: null };
    try {
      return { ok: true, value: (await fn(args, { label, host })) ?? null };
    } catch (e) {
      return { ok: false, error: typeof e === 'string' ? e : String(e?.message ?? e) };
    }
  });
  for (const label of labels) {
    const page = await context.newPage();
    if (label === 'login') await page.setViewportSize({ width: 440, height: 640 });
    await page.addInitScript(install_bridge, label);
    host.pages.set(label, page);
  }
  for (const [label, page] of host.pages) await page.goto(pageUrl + (label === 'console' ? hash : ''));
  return host;
}

export async function violations(page) {
  return page.evaluate(() => window.__violations ?? []);
}
