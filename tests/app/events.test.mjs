// Page events between the windows of the real application: an event sent to one window reaches
// that window's own listeners and the listeners registered for any window in every window (the
// console's tunnel status store hears "session-logout" sent to the login window), and nobody else.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as h from './harness.mjs';

// Registers, in this window, a listener for any window and one for the window's own label.
const LISTEN = `
const done = arguments[arguments.length - 1];
const ipc = window.__MURVEX_IPC__;
window.__heard = [];
Promise.all([
  ipc.listen('session-logout', (e) => window.__heard.push('any:' + JSON.stringify(e.payload))),
  ipc.listen('session-logout', (e) => window.__heard.push('own:' + JSON.stringify(e.payload)), ipc.label),
]).then(() => done(ipc.label), (e) => done('error ' + e));`;

const EMIT_TO = `
const [target, payload, done] = arguments;
window.__MURVEX_IPC__.invoke('plugin:event|emit_to', { target, event: 'session-logout', payload }).then(() => done(null), (e) => done(String(e)));`;

test('an event sent to one window reaches the listeners for any window in every window', { timeout: 120000 }, async () => {
  const home = h.isolatedHome('events');
  const s = await h.webdriverSession(home);
  try {
    await s.setTimeouts({ script: 20000 });
    const pid = h.childPid(s.driver.pid, h.EXE);
    await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    const windows = {};
    for (const handle of await s.handles()) {
      await s.switchTo(handle);
      windows[await s.executeAsync(LISTEN)] = handle;
    }
    assert.deepEqual(Object.keys(windows).sort(), ['console', 'login']);
    const heard = async (label) => {
      await s.switchTo(windows[label]);
      return s.execute('return window.__heard');
    };

    for (const [to, expected] of [
      ['login', { console: ['any:1'], login: ['any:1', 'own:1'] }],
      ['console', { console: ['any:1', 'any:2', 'own:2'], login: ['any:1', 'own:1', 'any:2'] }],
    ]) {
      await s.switchTo(windows.console);
      assert.equal(await s.executeAsync(EMIT_TO, [to, to === 'login' ? 1 : 2]), null);
      for (const label of ['console', 'login']) {
        const want = expected[label];
        const got = await h.waitFor(async () => {
          const now = await heard(label);
          return now.length >= want.length ? now : null;
        }, 10000, `the event sent to ${to} in the ${label} window`);
        assert.deepEqual([...got].sort(), [...want].sort(), `${label} after the event sent to ${to}`);
      }
    }
  } finally {
    await s.close();
    await home.cleanup();
  }
});
