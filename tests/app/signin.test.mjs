// Whole-app sign-in of the development build: the page calls sso_begin, the system browser (a
// stand-in registered as the default http and https handler) is opened at the loopback listener,
// which redirects it to the dashboard's login page of the development service, and follows that
// page's redirect to the loopback callback; the key lands in the Secret Service, the console comes
// up and "session-restored" reaches the page. A restart goes straight to the console, and logout
// removes the item. The result page, opened in Chromium, leaves nothing in its tab that reaches the
// loopback port once the app has ended.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import * as browser from '../browser/harness.mjs';
import * as h from './harness.mjs';

const KEY = 'sk-whole-app-5d1c9e0b7a2f4e38';
const DASHBOARD = `https://dash.murvex.localhost:${h.SERVICE_PORT}`;
const API = `https://api.murvex.localhost:${h.SERVICE_PORT}`;

function storedKey(home) {
  const r = spawnSync('secret-tool', ['lookup', 'service', 'com.murvex.client', 'account', 'secret_key'], { env: home.env, encoding: 'utf8' });
  return r.status === 0 ? r.stdout : null;
}

// The states of the connections to the port, as seen from their other end (the browser's).
const browserConnections = (port) =>
  spawnSync('ss', ['-tanH', 'dst', `127.0.0.1:${port}`], { encoding: 'utf8' })
    .stdout.split('\n')
    .filter(Boolean)
    .map((line) => line.split(/\s+/)[0]);

const invoke = (s, cmd, payload) =>
  s.executeAsync(
    'const [cmd, payload, done] = arguments;' +
      'window.__MURVEX_IPC__.invoke(cmd, payload).then((value) => done({ value }), (error) => done({ error }));',
    [cmd, payload],
  );

test('browser sign-in stores the key, shows the console, survives a restart and logout removes it', async (t) => {
  if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip('needs the session bus of scripts/with-desktop.sh');
  const home = h.isolatedHome('signin');
  const service = await h.startDevService();
  try {
    // The app of this test uses the run's session bus, whose keyring is unlocked.
    h.clearStoredKey(home);
    await service.control('account', { key: KEY });
    const browserLog = path.join(home.base, 'browser.log');
    h.registerStandInBrowser(home, browserLog);

    let s = await h.webdriverSession(home);
    try {
      await s.setTimeouts({ script: 30000 });
      const pid = h.childPid(s.driver.pid, h.EXE);
      await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
      // Listen for the host's event, then begin the sign-in as the login screen does.
      await s.executeAsync(
        'const done = arguments[arguments.length - 1];' +
          'window.__restored = []; window.__ssoErrors = [];' +
          'const ipc = window.__MURVEX_IPC__;' +
          'Promise.all([ipc.listen("session-restored", (e) => window.__restored.push(e.payload)),' +
          '  ipc.listen("sso-error", (e) => window.__ssoErrors.push(e.payload))]).then(() => done(null));',
      );
      // Another origin is refused and opens nothing.
      assert.deepEqual(await invoke(s, 'sso_begin', { dashboardUrl: 'https://dash.murvex.localhost', apiUrl: API }), {
        error: '登录地址不是 Murvex 控制台',
      });
      assert.equal(fs.existsSync(browserLog), false, 'nothing was opened');
    assert.deepEqual(await invoke(s, 'sso_begin', { dashboardUrl: DASHBOARD, apiUrl: API }), { value: null });

    const restored = await h.waitFor(
        async () => ((await s.execute('return window.__restored.length ? window.__restored : null')) ?? false),
        30000,
        '"session-restored" in the page',
      );
      assert.deepEqual(restored, [null]);
      assert.deepEqual(await s.execute('return window.__ssoErrors'), []);

      // The browser's command line holds the listener's address only; the listener sends it on to
      // the login page with the sign-in's values, and the dashboard back to the callback.
      const visit = JSON.parse(fs.readFileSync(browserLog, 'utf8').trim().split('\n')[0]);
      const start = /^http:\/\/127\.0\.0\.1:(\d+)\/login\/[A-Za-z0-9_-]{43}$/.exec(visit.url);
      assert.ok(start, visit.url);
      assert.ok(
        visit.visited[1].startsWith(`${DASHBOARD}/login?app_callback=http%3A%2F%2F127.0.0.1%3A${start[1]}%2Fcallback&state=`),
        visit.visited[1],
      );
      assert.match(visit.visited[2], /^http:\/\/127\.0\.0\.1:\d+\/callback\?code=/);
      assert.equal(visit.status, 200);
      assert.ok(visit.body.includes('登录成功'));
      // The browser gets the user's environment, not the settings the application makes for its own views.
      assert.deepEqual(visit.engineSettings, []);

    assert.equal(storedKey(home), KEY);
      await h.waitFor(() => h.mappedWindow(pid, 'console'), 15000, 'console window');
      await h.waitFor(() => !h.mappedWindow(pid, 'login'), 10000, 'login window hidden');
      assert.deepEqual(await invoke(s, 'has_session', {}), { value: true });
    } finally {
      await s.close();
    }

    // The next start reads the key and goes straight to the console; logout removes the item.
    await h.waitFor(() => h.appProcesses(home).length === 0, 15000, 'the first app to end');
    s = await h.webdriverSession(home);
    try {
      await s.setTimeouts({ script: 30000 });
      const pid = h.childPid(s.driver.pid, h.EXE);
      await h.waitFor(() => h.mappedWindow(pid, 'console'), 30000, 'console window after the restart');
      await sleep(500);
      assert.equal(h.mappedWindow(pid, 'login'), undefined, 'login stays hidden');
    assert.deepEqual(await invoke(s, 'logout', {}), { value: null });
      assert.equal(storedKey(home), null);
      assert.deepEqual(await invoke(s, 'has_session', {}), { value: false });
    } finally {
      await s.close();
    }
  } finally {
    h.clearStoredKey(home);
    await home.cleanup();
    await service.stop();
  }
});

// The tab ends on the result page with history before it, so that the page cannot close it: the
// browser is opened at the start address in a tab that showed another page, and the dashboard waits
// for a click, which comes after the browser's connections opened ahead to the port have been closed.
// (A second sign-in, in a tab of its own, shows that the page still closes a tab that holds nothing
// else.) Then the app ends, another program takes the port, and the first tab is reloaded, sent back
// and forth, and brought back by the browser's session restore.
test('once the app has ended, the result tab sends nothing to whoever holds the port', async (t) => {
  if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip('needs the session bus of scripts/with-desktop.sh');
  const home = h.isolatedHome('signin-tab');
  const service = await h.startDevService();
  const profile = path.join(home.base, 'chromium');
  // Without the back-forward cache every step back or forward loads its entry again. The browser
  // itself accepts the development service's key, and only that: a setting of the test driver's
  // reaches a tab only once the driver has attached to it, and a tab opened at an address starts
  // loading before then.
  const serviceKey = new crypto.X509Certificate(fs.readFileSync(path.join(h.DEV_CA, 'server.pem'))).publicKey;
  const pin = crypto.createHash('sha256').update(serviceKey.export({ type: 'spki', format: 'der' })).digest('base64');
  const launch = (args = []) =>
    browser.launch_profile(profile, {
      args: ['--disable-features=BackForwardCache', `--ignore-certificate-errors-spki-list=${pin}`, ...args],
    });
  let context;
  let taker;
  try {
    h.clearStoredKey(home);
    await service.control('account', { key: KEY, login: { mode: 'page' } });
    const browserLog = path.join(home.base, 'browser.log');
    h.registerStandInBrowser(home, browserLog, { follow: false });
    context = await launch();
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(`${API}/__health`);

    let port;
    let code;
    const s = await h.webdriverSession(home);
    try {
      await s.setTimeouts({ script: 30000 });
      const pid = h.childPid(s.driver.pid, h.EXE);
      await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
      await s.executeAsync(
        'const done = arguments[arguments.length - 1]; window.__restored = [];' +
          'window.__MURVEX_IPC__.listen("session-restored", (e) => window.__restored.push(e.payload)).then(() => done(null));',
      );
      assert.deepEqual(await invoke(s, 'sso_begin', { dashboardUrl: DASHBOARD, apiUrl: API }), { value: null });
      const opened = (n) => () => {
        const lines = fs.existsSync(browserLog) ? fs.readFileSync(browserLog, 'utf8').split('\n').filter(Boolean) : [];
        return lines.length > n && JSON.parse(lines[n]).url;
      };
      const start = await h.waitFor(opened(0), 30000, 'the browser to be opened');
      port = Number(new URL(start).port);
      await page.goto(start);
      const shownAt = Date.now();
      const callback = new URL(await page.getAttribute('#continue', 'href'));
      assert.equal(callback.host, `127.0.0.1:${port}`);
      code = callback.searchParams.get('code');
      // The user takes their time on the dashboard: longer than the app waits for a request on a
      // connection, so that whatever connections the browser opened ahead to the port (it may open
      // none, and may drop those the app closed) are no longer open at the app's end.
      await h.waitFor(
        () => Date.now() - shownAt > 3000 && !browserConnections(port).includes('ESTAB'),
        30000,
        "the app closing the browser's idle connections",
      );
      await page.click('#continue');
      await h.waitFor(async () => (await s.execute('return window.__restored.length')) > 0, 30000, '"session-restored" in the page');
      assert.equal(storedKey(home), KEY);

      // The user reads the result, styled; the page tries to close its tab, is refused and says so.
      const tab = await browser.tab_driver(context, page);
      const shown = () =>
        tab.evaluate('[document.title, document.querySelector("h1")?.textContent, document.getElementById("tip")?.textContent, getComputedStyle(document.body).display]');
      const refused = ['Murvex · 登录成功', '登录成功', '客户端将自动进入控制台，您可以关闭此页面', 'flex'];
      await h.waitFor(async () => (await shown().catch(() => []))[2] === refused[2], 30000, 'the result page giving up closing its tab');
      assert.deepEqual(await shown(), refused);
      fs.mkdirSync(h.ARTIFACTS, { recursive: true });
      await page.screenshot({ path: path.join(h.ARTIFACTS, 'app-signin-result-tab.png') });
      await tab.detach();

      // A sign-in in a tab of its own, as a browser opens the address it is given, through a
      // dashboard that sends it straight on: the result page is all the tab holds, and closes it.
      await service.control('account', { login: { mode: 'ok' } });
      assert.deepEqual(await invoke(s, 'sso_begin', { dashboardUrl: DASHBOARD, apiUrl: API }), { value: null });
      const second = await h.waitFor(opened(1), 30000, 'the browser to be opened again');
      const opening = context.waitForEvent('page');
      await (await context.browser().newBrowserCDPSession()).send('Target.createTarget', { url: second });
      const alone = await opening;
      if (!alone.isClosed()) await alone.waitForEvent('close', { timeout: 30000 });
      await h.waitFor(async () => (await s.execute('return window.__restored.length')) > 1, 30000, 'the second "session-restored"');
      // A dashboard that sent the browser straight on when it comes back to the first tab's login
      // page would send it to the port: that is the dashboard's to prevent, and it waits for a click.
      await service.control('account', { login: { mode: 'page' } });
    } finally {
      await s.close();
    }
    await h.waitFor(() => h.appProcesses(home).length === 0, 15000, 'the app to end');

    // Another local user's program takes the port as soon as it can (Node binds with SO_REUSEADDR)
    // and records the request line of whatever is sent to it.
    const seen = [];
    taker = net.createServer((socket) => {
      let head = '';
      socket.on('data', (d) => {
        if (head.includes('\n')) return;
        head += d.toString('latin1');
        if (!head.includes('\n')) return;
        seen.push(head.split('\r\n')[0]);
        socket.end('HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 27\r\nConnection: close\r\n\r\n<!doctype html><title>taken');
      });
      socket.on('error', () => {});
    });
    await h.waitFor(
      () =>
        new Promise((resolve) => {
          const failed = () => resolve(false);
          taker.once('error', failed);
          taker.listen(port, '127.0.0.1', () => {
            taker.off('error', failed);
            resolve(true);
          });
        }),
      30000,
      'the port to be free',
    );

    // The tab's own record of what it sent counts too: the browser may send a request on a connection
    // it opened to the app before, which never reaches the new holder of the port.
    let tab = await browser.tab_driver(context, page);
    const before = await tab.history();
    await tab.reload();
    await tab.go(-1);
    await tab.go(-1);
    await tab.go(1);
    await tab.go(1);
    assert.equal((await tab.history()).index, before.index, 'the steps ended where they began');
    const toPort = (url) => url.startsWith(`http://127.0.0.1:${port}/`);
    assert.deepEqual(tab.requests().filter(toPort), [], 'the tab sent nothing to the port');

    // The browser ends and, started again, restores its tab.
    await context.close();
    context = await launch(['--restore-last-session']);
    const restored = await h.waitFor(() => context.pages().find((p) => p.url() !== 'about:blank'), 30000, 'the restored tab');
    tab = await browser.tab_driver(context, restored);
    await h.waitFor(async () => (await tab.evaluate('document.readyState').catch(() => '')) === 'complete', 30000, 'the restored tab to load');
    const after = await tab.history();
    assert.deepEqual(after.entries.map((e) => e.url), before.entries.map((e) => e.url), 'the tab came back with its history');

    assert.deepEqual(seen, [], 'nothing reached the port');
    // Nothing the tab keeps leads to the port or holds the code.
    for (const url of after.entries.flatMap((e) => [e.url, e.referrerUrl ?? ''])) {
      assert.ok(!toPort(url) && !url.includes(code), url);
    }
  } finally {
    await context?.close().catch(() => {});
    taker?.close();
    h.clearStoredKey(home);
    await home.cleanup();
    await service.stop();
  }
});
