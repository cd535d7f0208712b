// Whole-app sign-in of the development build: the page calls sso_begin, the system browser (a
// stand-in registered as the default http and https handler) is opened at the loopback listener,
// which redirects it to the dashboard's login page of the development service, and follows that
// page's redirect to the loopback callback; the key lands in the Secret Service, the console comes
// up and "session-restored" reaches the page. A restart goes straight to the console, and logout
// removes the item.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import * as h from './harness.mjs';

const KEY = 'sk-whole-app-5d1c9e0b7a2f4e38';
const DASHBOARD = `https://dash.murvex.localhost:${h.SERVICE_PORT}`;
const API = `https://api.murvex.localhost:${h.SERVICE_PORT}`;

function storedKey(home) {
  const r = spawnSync('secret-tool', ['lookup', 'service', 'com.murvex.client', 'account', 'secret_key'], { env: home.env, encoding: 'utf8' });
  return r.status === 0 ? r.stdout : null;
}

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
