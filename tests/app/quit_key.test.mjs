// Ctrl+Q quits from either window as the tray menu's "退出 Murvex" does, also on a desktop without a
// tray to quit from: the process ends with 0 and every tunnel running here stops. A key event that
// the page makes up quits nothing.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import * as h from './harness.mjs';

const KEY = 'sk-whole-app-quit-key-3c9d21b4';
const API = `https://api.murvex.localhost:${h.SERVICE_PORT}`;
const TUNNEL = 'tn-dev';

const log = (home) => fs.readFileSync(path.join(home.env.XDG_STATE_HOME, h.IDENTIFIER, 'logs', 'Murvex.log'), 'utf8');

/** Presses Ctrl+Q in the window as the user does: a real key event through the X server. */
function pressQuitKey(win) {
  execFileSync('xdotool', ['windowactivate', '--sync', win.id]);
  execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+q']);
}

test('Ctrl+Q in the login window, on a desktop without a tray, ends the process with 0', async () => {
  await h.withHome('quit-key-login', async (home) => {
    const app = h.launchInSession(home);
    const pid = await app.appPid();
    const win = await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    pressQuitKey(win);
    const { code } = await h.exited(app, 15000);
    assert.equal(code, 0, app.output);
    assert.match(log(home), /\[info\] \[window\] 窗口 login 按 Ctrl\+Q 退出 Murvex\n/);
    assert.match(log(home), /\[info\] \[app\] 退出应用，停止全部隧道\n/);
  });
});

test(
  'Ctrl+Q in the console stops the tunnel running here and quits; the key made up by the page does nothing',
  { timeout: 240000 },
  async (t) => {
    if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip('needs the session bus of scripts/with-desktop.sh');
    await h.withSignedInConsole('quit-key-console', KEY, async ({ home, pid, s, win }) => {
      assert.deepEqual(await h.invoke(s, 'frpc_sync', { tunnelId: TUNNEL, baseUrl: API }), { value: null });
      await h.waitFor(() => h.frpcOf(home, TUNNEL).length === 1, 20000, 'the tunnel running');

      // Made up by the page, on the page and in its focused element: it stays the page's.
      await s.execute(`
      for (const target of [document.activeElement ?? document.body, document, window])
        for (const type of ['keydown', 'keypress', 'keyup'])
          target.dispatchEvent(new KeyboardEvent(type, { key: 'q', code: 'KeyQ', keyCode: 81, ctrlKey: true, bubbles: true }));
    `);
      await sleep(1500);
      assert.ok(h.alive(pid), 'the app quit on a key the page made up');
      assert.equal(h.frpcOf(home, TUNNEL).length, 1);

      pressQuitKey(win);
      await h.waitFor(() => !h.alive(pid), 15000, 'the app to end');
      assert.deepEqual(h.frpcOf(home, TUNNEL), [], 'the tunnel stopped with the app');
      assert.match(log(home), /\[info\] \[window\] 窗口 console 按 Ctrl\+Q 退出 Murvex\n/);
      assert.match(log(home), /\[info\] \[app\] 退出应用，停止全部隧道\n/);
    });
  },
);
