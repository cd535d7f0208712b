// Browser-test harness: the built page served with the host's content security policy, Debian's
// Chromium through playwright-core, the fake service, and a mocked host bridge per window.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';
import { start_service } from '../fake-service/test-service.mjs';
import { mock_host } from './mock-host.mjs';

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

/** Serves the files of `dir` on a free loopback port; HTML gets `html_headers`. */
async function serve_dir(dir, html_headers = {}) {
  const server = http.createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (p === '/') p = '/index.html';
    const file = path.join(dir, path.normalize(p));
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    const headers = { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' };
    if (file.endsWith('.html')) Object.assign(headers, html_headers);
    res.writeHead(200, headers);
    res.end(fs.readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

export async function serve_page() {
  const index = fs.readFileSync(path.join(DIST, 'index.html'), 'utf8');
  const policy = host_policy().replace("script-src 'self'", `script-src 'self' ${inline_script_hashes(index).join(' ')}`);
  return serve_dir(DIST, { 'Content-Security-Policy': policy });
}

/**
 * Builds a test page of tests/browser/<folder> (an index.html and its script, made of the page's own
 * sources) into a temporary folder and serves it.
 */
export async function serve_test_page(folder) {
  const [{ build }, { default: react }] = await Promise.all([import('vite'), import('@vitejs/plugin-react')]);
  const out = fs.mkdtempSync(path.join(os.tmpdir(), `mx-${folder}-`));
  await build({
    configFile: false,
    root: path.join(root, 'tests/browser', folder),
    envDir: root,
    mode: 'devservice',
    logLevel: 'warn',
    plugins: [react()],
    build: { outDir: out, emptyOutDir: true, target: 'es2022', assetsInlineLimit: 0, chunkSizeWarningLimit: 4000 },
  });
  const served = await serve_dir(out);
  return {
    url: served.url,
    close: async () => {
      await served.close();
      fs.rmSync(out, { recursive: true, force: true });
    },
  };
}

export { start_service };

const CHROMIUM = '/usr/bin/chromium';
const CHROMIUM_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

/**
 * One Chromium for a test file; each open_context() is a fresh, isolated context in it (its own
 * storage, cookies and permissions), far cheaper than a browser per test.
 */
export async function launch_browser() {
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  const open_context = (options = {}) => browser.newContext({ viewport: { width: 1180, height: 720 }, ...options });
  return { open_context, cleanup: () => browser.close() };
}

/**
 * Chromium with a profile of its own in `dir`, kept between launches as a user's is (a later launch
 * with --restore-last-session among `args` brings back the tabs of the one before): answers its
 * context, whose close() ends the browser as its user would.
 */
export function launch_profile(dir, { args = [], ...options } = {}) {
  return chromium.launchPersistentContext(dir, { executablePath: CHROMIUM, headless: true, args: [...CHROMIUM_ARGS, ...args], ...options });
}

/**
 * The tab of `page`, driven through the browser's DevTools protocol on a session of its own: the page
 * object stops answering once its tab shows one of the browser's error pages, this keeps working.
 * history() answers {index, entries: [{url, referrerUrl}]}; reload() and go(±n) return once the tab
 * has loaded a new document; evaluate(expression) answers the expression's value in the tab;
 * requests() lists the URLs of the requests the tab has sent since (a request sent on a connection
 * that the server had already closed included).
 */
export async function tab_driver(context, page) {
  const own = await context.newCDPSession(page);
  const { targetInfo } = await own.send('Target.getTargetInfo');
  await own.detach();
  const browser = await context.browser().newBrowserCDPSession();
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId: targetInfo.targetId, flatten: false });
  const waiting = new Map();
  let next = 1;
  const requests = [];
  browser.on('Target.receivedMessageFromTarget', (e) => {
    if (e.sessionId !== sessionId) return;
    const message = JSON.parse(e.message);
    if (message.method === 'Network.requestWillBeSent') requests.push(message.params.request.url);
    waiting.get(message.id)?.(message);
    waiting.delete(message.id);
  });
  const send = (method, params = {}) =>
    new Promise((resolve, reject) => {
      const id = next++;
      waiting.set(id, (m) => (m.error ? reject(new Error(`${method}: ${m.error.message}`)) : resolve(m.result)));
      browser.send('Target.sendMessageToTarget', { sessionId, message: JSON.stringify({ id, method, params }) }).catch(reject);
    });
  const evaluate = async (expression) => {
    const { result, exceptionDetails } = await send('Runtime.evaluate', { expression, returnByValue: true });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  };
  const history = async () => {
    const { currentIndex, entries } = await send('Page.getNavigationHistory');
    return { index: currentIndex, entries: entries.map((e) => ({ id: e.id, url: e.url, referrerUrl: e.referrerUrl })) };
  };
  // A mark left in the document before the step is gone from the one the step loads.
  const step = async (what, act) => {
    const mark = `${Date.now()}-${Math.random()}`;
    await evaluate(`window.__tabDriverMark = ${JSON.stringify(mark)}`);
    await act();
    const end = Date.now() + 60000;
    for (;;) {
      const loaded = await evaluate(`window.__tabDriverMark !== ${JSON.stringify(mark)} && document.readyState === 'complete'`).catch(() => false);
      if (loaded) return;
      if (Date.now() > end) throw new Error(`the tab did not load a new document after ${what}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  };
  await send('Network.enable');
  return {
    history,
    evaluate,
    requests: () => [...requests],
    reload: () => step('reload', () => send('Page.reload')),
    go: (delta) =>
      step(`go(${delta})`, async () => {
        const { index, entries } = await history();
        if (!entries[index + delta]) throw new Error(`no history entry at ${delta} from ${index}`);
        await send('Page.navigateToHistoryEntry', { entryId: entries[index + delta].id });
      }),
    detach: () => browser.detach(),
  };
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
    listeners.set(id, { event, handler, target: target ?? null });
    return async () => {
      if (listeners.delete(id)) await invoke('plugin:event|unlisten', { event, eventId: id });
    };
  }
  // As the host routes events: one sent to a label reaches the listeners for that label and the
  // listeners for any window, in every window.
  window.__mockDispatch = (event, payload, to = null) => {
    for (const [id, l] of listeners) if (l.event === event && (to === null || l.target === null || l.target === to)) l.handler({ event, id, payload });
  };
  window.__mockChannel = (id, payload) => channels.get(id)?.(payload);
  window.__mockListenerCount = (event) => [...listeners.values()].filter((l) => l.event === event).length;
  Object.defineProperty(window, '__MURVEX_IPC__', { value: Object.freeze({ label, invoke, channel, listen }), configurable: false });
}

// Dialogs and drawers while they move in or out: a dialog is laid out at full size but unseen for a
// frame or more before it zooms in, so a click there can reach a button no user could see yet, or
// press it and release it beside it once it moves.
const MOVING_PANELS = [
  '.ant-modal:is(.ant-zoom-appear, .ant-zoom-enter, .ant-zoom-leave)',
  '.ant-drawer-content-wrapper[class*="ant-drawer-panel-motion-"]',
].join(', ');

/** Every action of the tests on `page` waits first until no dialog or drawer moves, as a user's click would. */
async function act_on_still_panels(page) {
  const moving = page.locator(MOVING_PANELS).first();
  await page.addLocatorHandler(moving, () => moving.waitFor({ state: 'detached' }), { noWaitAfter: true });
}

/**
 * A mocked host for two windows in one browser context (./mock-host.mjs). `handlers` may override
 * any command: handler(args, {label, host}) returns a value or throws a text.
 */
export async function open_windows(context, { pageUrl, service, handlers = {}, labels = ['login', 'console'], hash = '' }) {
  const { host, handlers: defaults } = mock_host(service);
  context.on('close', () => host.dispose());
  const all = { ...defaults, ...handlers };
  await context.exposeFunction('__mxHost', async (label, cmd, args) => {
    host.calls.push({ label, cmd, args });
    const fn = all[cmd];
    if (!fn) return { ok: false, error: `command ${cmd} is not available in this application` };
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
    await act_on_still_panels(page);
    host.pages.set(label, page);
  }
  for (const [label, page] of host.pages) await page.goto(pageUrl + (label === 'console' ? hash : ''));
  return host;
}

/**
 * The fixture of a browser test file: before its tests the built page is served, the development
 * service started and Chromium made ready; after them all three end. Its members are set by then.
 */
export function browser_fixture() {
  if (!fs.existsSync(path.join(DIST, 'index.html'))) throw new Error('dist-dev/index.html missing: run npm run build:dev first');
  const fixture = { site: null, service: null, browser: null };
  before(async () => {
    fixture.site = await serve_page();
    fixture.service = await start_service();
    fixture.browser = await launch_browser();
    fs.mkdirSync(ARTIFACTS, { recursive: true });
  });
  after(async () => {
    await fixture.site?.close();
    await fixture.service?.close();
    await fixture.browser?.cleanup();
  });
  return fixture;
}

/**
 * The console window alone, in a fresh context that closes when the test `t` ends, in `theme`
 * ("light" or "dark") and opened at `hash`; the development service first loads `scenario` afresh.
 */
export async function open_console(fx, t, { scenario = 'default', theme = 'light', hash = '', handlers = {} } = {}) {
  await fx.service.control('api', { scenario });
  const context = await fx.browser.open_context();
  t.after(() => context.close());
  await context.addInitScript((mode) => localStorage.setItem('mx-theme', mode), theme);
  const host = await open_windows(context, { pageUrl: fx.site.url, service: fx.service, labels: ['console'], hash, handlers });
  return { host, page: host.pages.get('console') };
}

/**
 * Resolves once a dialog is open and no dialog moves: nothing appears, enters or (a dialog that
 * another replaces) leaves, and every dialog shown is fully opaque.
 */
export function dialog_settled(page) {
  return page.waitForFunction(() => {
    const shown = [...document.querySelectorAll('.ant-modal')].filter((m) => m.getClientRects().length > 0);
    return (
      shown.length > 0 &&
      shown.every((m) => getComputedStyle(m).opacity === '1') &&
      !document.querySelector('[class*="-appear"], [class*="-enter"], .ant-modal-root [class*="-leave"]')
    );
  });
}

/** Resolves once the open drawer has slid in: its panel ends at the window's right edge. */
export function drawer_settled(page) {
  return page.waitForFunction(() => {
    const r = document.querySelector('.ant-drawer-open .ant-drawer-content-wrapper')?.getBoundingClientRect();
    return !!r && Math.abs(r.right - window.innerWidth) < 1;
  });
}

// The wait for still panels (act_on_still_panels) begins only once an action sees a panel move;
// the helpers below also wait for the drawer or dialog that their first step opens to come to rest
// before they click inside it.

/** Opens the tunnel detail's settings drawer and clicks its row `name`. */
export async function drawer_row(page, name) {
  await page.getByLabel('隧道设置').click();
  await drawer_settled(page);
  await page.locator(`.tsd [data-row="${name}"]`).click();
}

/** Chooses the option `name` (a radio) of the dialog that opens with it, once the dialog has stopped moving. */
export async function choose_option(page, name) {
  await page.getByRole('radio', { name }).waitFor();
  await dialog_settled(page);
  await page.getByRole('radio', { name }).click();
}

export async function violations(page) {
  return page.evaluate(() => window.__violations ?? []);
}

/** The page's own files a window has loaded so far (its document and every resource), by path. */
export async function loaded_files(page) {
  return page.evaluate(() => {
    const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
    return entries
      .filter((e) => e.name.startsWith(location.origin))
      .map((e) => ({ path: new URL(e.name).pathname, bytes: e.decodedBodySize }));
  });
}
