// The tunnel detail screen in the real console window of the development build, against the
// development service and the stand-in frpc: sign in through the browser, open a tunnel, start it
// and see it connect (its mappings turn online through the proxy map, its log arrives live and
// cleaned, the uptime ticks), copy its id with a real click and paste it, restart and stop it;
// turn its autostart on and find it started at the next launch; clear its log from the drawer.
// Screenshot: app-detail-connected.png in test-artifacts/.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import * as h from './harness.mjs';

const TUNNEL = 'tn-dev';
const KEY = 'sk-whole-app-detail-7a31c0e5';
const sha = (id) => createHash('sha256').update(id, 'utf8').digest('hex');

const frpcOf = h.frpcOf;

/** Switches the session to the window with this label. */
async function use(s, label) {
  for (const handle of await s.handles()) {
    await s.switchTo(handle);
    if ((await s.execute('return window.__MURVEX_IPC__.label')) === label) return;
  }
  throw new Error(`no ${label} window`);
}

const text = (s, selector) => s.execute('const e = document.querySelector(arguments[0]); return e ? e.textContent : null;', [selector]);

/** Clicks (from the page) the first element matching the selector whose text contains `contains`. */
async function click(s, selector, contains = '') {
  const found = await s.execute(
    'const [sel, t] = arguments; const e = [...document.querySelectorAll(sel)].find((x) => x.textContent.includes(t)); if (e) e.click(); return !!e;',
    [selector, contains],
  );
  assert.ok(found, `no ${selector} with "${contains}"`);
}

/** Waits until the element matching the selector has text containing `contains`. */
const seen = (s, selector, contains, timeoutMs = 20000) =>
  h.waitFor(async () => ((await text(s, selector)) ?? '').includes(contains), timeoutMs, `"${contains}" in ${selector}`);

const status = (s) => s.execute('return document.querySelector("[data-screen=tunnel-detail]")?.dataset.status ?? null');

/**
 * Records, from now on, each status the detail screen shows in turn (window.__statuses). The host's
 * status events reach the page after the processes change, so a status read once may still be the
 * one from before a restart.
 */
const recordStatuses = (s) =>
  s.execute(`
    const seen = (window.__statuses = []);
    const note = () => {
      const v = document.querySelector('[data-screen=tunnel-detail]')?.dataset.status ?? null;
      if (seen[seen.length - 1] !== v) seen.push(v);
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-status'] });
  `);

async function openTunnel(s) {
  await s.execute('location.hash = "#/tunnels"');
  await h.waitFor(() => s.execute('return !!document.querySelector("[data-screen=tunnels]")'), 20000, 'the tunnel list');
  // The list links to the detail at its address; go there as its rows do.
  await s.execute('location.hash = arguments[0]', [`#/tunnels/${encodeURIComponent(TUNNEL)}`]);
  await seen(s, '.td-title-name', '开发机');
}

/** A home with the stand-in browser and the development service taking KEY; both end after fn. */
async function withServiceAndHome(name, fn) {
  const home = h.isolatedHome(name);
  const service = await h.startDevService();
  try {
    h.clearStoredKey(home);
    await service.control('account', { key: KEY });
    h.registerStandInBrowser(home, path.join(home.base, 'browser.log'));
    await fn(home, service);
  } finally {
    h.clearStoredKey(home);
    await home.cleanup();
    await service.stop();
  }
}

/** A session of the app, signed in through the browser and on the console window: {s, pid, win}. */
async function signIn(home) {
  const s = await h.webdriverSession(home);
  try {
    const pid = h.childPid(s.driver.pid, h.EXE);
    await s.setTimeouts({ script: 30000 });
    await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    await use(s, 'login');
    await h.waitFor(() => s.execute('return document.body.innerText.includes("授权登录")'), 20000, 'the login screen');
    await click(s, 'button', '授权登录');
    const win = await h.waitFor(() => h.mappedWindow(pid, 'console'), 30000, 'console window after sign-in');
    await use(s, 'console');
    return { s, pid, win };
  } catch (e) {
    await s.close();
    throw e;
  }
}

test(
  'a tunnel in the real window: start, live state and log, copy, restart, stop, autostart, clear its log',
  { timeout: 300000 },
  async (t) => {
    if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip('needs the session bus of scripts/with-desktop.sh');
    await withServiceAndHome('detail', async (home) => {
      let { s, pid, win } = await signIn(home);
      try {
        await openTunnel(s);
        assert.equal(await status(s), 'stopped');

        // Start: connected, every mapping turns online (the one without a proxy name once the service
        // counts it), the log arrives cleaned.
        await click(s, '.td-actions button', '隧道启动');
        await h.waitFor(async () => (await status(s)) === 'connected', 30000, 'connected');
        await seen(s, '.mx-screen-sub', '已连接 · 3 条映射（3 在线）');
        const rows = await s.execute(
          'return [...document.querySelectorAll(".td-table tbody tr")].map((tr) => tr.cells[0].textContent + " " + tr.cells[4].textContent)',
        );
        assert.deepEqual(rows, ['Web 开发 在线', 'API 在线', 'tcp:5432 在线']);
        assert.equal(frpcOf(home, TUNNEL).length, 1);
        await h.waitFor(
          () =>
            s.execute(
              'return [...document.querySelectorAll(".d6-line")].some((l) => l.textContent.includes("[p302] start proxy success"))',
            ),
          20000,
          'the log lines',
        );
        const lines = await s.execute(
          'return [...document.querySelectorAll(".d6-line")].map((l) => [...l.children].map((c) => c.textContent))',
        );
        assert.ok(
          lines.some(([tm, lv, m]) => /^\d{2}:\d{2}:\d{2}$/.test(tm) && lv === 'OK' && /^\[[0-9a-f]{16}\] login to server success/.test(m)),
          JSON.stringify(lines),
        );
        assert.ok(
          lines.every(([, , m]) => !m.includes('\x1b') && !/^\d{4}-/.test(m) && !m.includes('.go:')),
          JSON.stringify(lines),
        );
        const uptime = await text(s, '[data-fig="uptime"] .td-fig-value');
        await h.waitFor(async () => (await text(s, '[data-fig="uptime"] .td-fig-value')) !== uptime, 5000, 'the uptime to tick');
        await seen(s, '[data-fig="latency"] .td-fig-value', ' ms');
        await h.settledScreenshot('app-detail-connected', win);

        // Copying works in the real window: a real click on the id's copy button, then a paste.
        await h.realClick(s, win, '[aria-label="复制隧道ID"]');
        await h.realClick(s, win, '.td-search input');
        execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+v']);
        await h.waitFor(
          async () => (await s.execute('return document.querySelector(".td-search input").value')) === TUNNEL,
          10000,
          'the pasted id',
        );

        // Restart from the drawer: a new frpc takes over.
        const first = frpcOf(home, TUNNEL);
        await click(s, '.td-gear');
        await seen(s, '.tsd-head', '隧道设置');
        await click(s, '.tsd [data-row="restart"]');
        await seen(s, '.ant-modal', '重启会重新加载最新配置');
        await recordStatuses(s);
        await click(s, '.ant-modal .mx-dlg-foot button', '重启');
        await h.waitFor(() => frpcOf(home, TUNNEL).some((p) => !first.includes(p)), 30000, 'a new frpc');
        // The screen leaves "connected" for the restart and comes back to it.
        await h.waitFor(
          async () => {
            const shown = await s.execute('return window.__statuses');
            return shown.some((v) => v !== 'connected') && shown.at(-1) === 'connected';
          },
          30000,
          'connected after the restart',
        );
        await h.waitFor(() => first.every((p) => !h.alive(p) || h.zombie(p)), 10000, 'the old frpc to end');

        // Stop: the process ends.
        await click(s, '.td-actions button', '隧道停止');
        await h.waitFor(async () => (await status(s)) === 'stopped', 20000, 'stopped');
        await h.waitFor(() => frpcOf(home, TUNNEL).length === 0, 10000, 'frpc to end');

        // Autostart on, and the log cleared from the drawer.
        await click(s, '.td-gear');
        await seen(s, '.tsd [data-log-size]', 'B');
        const logFile = path.join(home.env.XDG_STATE_HOME, h.IDENTIFIER, 'logs/tunnels', `${sha(TUNNEL)}.log`);
        assert.ok(fs.existsSync(logFile));
        await click(s, '.tsd [data-row="autostart"]');
        const autostart = path.join(home.dataDir, 'autostart.json');
        await h.waitFor(
          () => fs.existsSync(autostart) && JSON.parse(fs.readFileSync(autostart, 'utf8')).includes(TUNNEL),
          10000,
          'the autostart list',
        );
        await click(s, '.tsd [data-row="logsize"]');
        await seen(s, '.tsd [data-log-size]', '0 B');
        await h.waitFor(
          async () => (await s.execute('return document.querySelectorAll(".d6-line").length')) === 0,
          5000,
          'an empty log panel',
        );
        assert.equal(fs.existsSync(logFile), false);
      } finally {
        await s.close();
      }

      // The next launch goes to the console and starts the tunnel by itself.
      await h.waitFor(() => h.appProcesses(home).length === 0, 15000, 'the app to end');
      assert.equal(frpcOf(home, TUNNEL).length, 0);
      s = await h.webdriverSession(home);
      pid = h.childPid(s.driver.pid, h.EXE);
      try {
        await h.waitFor(() => h.mappedWindow(pid, 'console'), 30000, 'console window at the next launch');
        await h.waitFor(() => frpcOf(home, TUNNEL).length === 1, 30000, 'the autostarted frpc');
        await use(s, 'console');
        await openTunnel(s);
        await h.waitFor(async () => (await status(s)) === 'connected', 30000, 'connected after the autostart');
        // Quitting (here by SIGTERM) stops it.
        await h.stopPid(pid);
        await h.waitFor(() => frpcOf(home, TUNNEL).length === 0, 10000, 'frpc to end with the app');
      } finally {
        await s.close();
      }
    });
  },
);

test(
  'the service stops while tunnels run: the screens shown keep their data, what runs here stops from any screen, and they recover by themselves',
  { timeout: 240000 },
  async (t) => {
    if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip('needs the session bus of scripts/with-desktop.sh');
    await withServiceAndHome('outage', async (home, service) => {
      const { s, win } = await signIn(home);
      try {
        await openTunnel(s);
        await click(s, '.td-actions button', '隧道启动');
        await h.waitFor(async () => (await status(s)) === 'connected', 30000, 'connected');

        // Its frpc is connected to the service, which counts the tunnel online: 2 of 12 before.
        await s.execute('location.hash = "#/"');
        await seen(s, '[data-panel="live-link"] .ov-counters', '在线隧道3 / 12');
        // A second tunnel runs here.
        const second = '隧道-中文';
        await s.execute('location.hash = arguments[0]', [`#/tunnels/${encodeURIComponent(second)}`]);
        await seen(s, '.td-title-name', '中文 ID');
        await click(s, '.td-actions button', '隧道启动');
        await h.waitFor(async () => (await status(s)) === 'connected', 30000, 'the second tunnel connected');
        await openTunnel(s);
        await h.waitFor(async () => (await status(s)) === 'connected', 30000, 'connected on the detail screen');

        // The service goes away. The list and the overview, shown before, keep what they showed,
        // marked; a screen never shown has its error, and under it what runs here, which stops
        // from there.
        await service.halt();
        const notice = '.mx-main [data-testid="stale-notice"]';
        for (const [hash, screen] of [
          ['#/tunnels', 'tunnels'],
          ['#/', 'overview'],
        ]) {
          await s.execute('location.hash = arguments[0]', [hash]);
          await seen(s, `[data-screen="${screen}"] [data-testid="stale-notice"]`, '无法连接到服务，请检查网络后重试');
          assert.ok((await text(s, '.mx-main')).includes('开发机'), hash);
        }
        await s.execute('location.hash = "#/tunnels/tn-web"');
        await seen(s, '[data-testid="screen-error"]', '无法连接到服务，请检查网络后重试');
        const local = (id) => `[data-testid="screen-error"] .mx-local-row[data-tunnel="${id}"]`;
        await seen(s, local(second), '中文 ID');
        assert.equal(await text(s, local(TUNNEL)), '开发机已连接隧道停止');
        await h.settledScreenshot('app-outage-local-tunnels', win);
        await click(s, `${local(second)} button`, '隧道停止');
        await h.waitFor(() => frpcOf(home, second).length === 0, 10000, 'the second frpc to end');
        await h.waitFor(async () => (await text(s, local(second))) === null, 10000, 'its row to go');
        assert.equal(frpcOf(home, TUNNEL).length, 1);

        // The tunnel's own screen keeps its record and its controls: it stops from there too; the
        // reload that follows fails and the screen keeps its record, its controls and its timer.
        await s.execute('location.hash = arguments[0]', [`#/tunnels/${encodeURIComponent(TUNNEL)}`]);
        await seen(s, notice, '无法连接到服务，请检查网络后重试');
        await h.waitFor(async () => (await status(s)) === 'connected', 10000, 'connected in the kept screen');
        await click(s, '.td-actions button', '隧道停止');
        await h.waitFor(async () => (await status(s)) === 'stopped', 20000, 'stopped');
        await h.waitFor(() => frpcOf(home, TUNNEL).length === 0, 10000, 'frpc to end');
        await seen(s, notice, '数据刷新失败，正在重试…');
        assert.equal(await text(s, '.td-title-name'), '开发机');
        assert.ok((await text(s, '.td-actions')).includes('隧道启动'));
        assert.equal(await s.execute('return document.querySelector("[data-testid=screen-error]")'), null);
        await h.settledScreenshot('app-detail-outage', win);

        // The service comes back: the screen recovers where it is.
        await service.resume();
        await h.waitFor(async () => (await text(s, notice)) === null, 20000, 'the screen to recover');
        assert.equal(await s.execute('return location.hash'), `#/tunnels/${encodeURIComponent(TUNNEL)}`);
        assert.equal(await status(s), 'stopped');
        assert.equal(await text(s, '.td-title-name'), '开发机');
      } finally {
        await s.close();
      }
    });
  },
);
