// The two windows of the real application in one web process: each page still speaks for its own
// window (the host refuses a call without the app's token from either of them), and events sent while the console is hidden wait in the host and all reach its page, in
// order and unchanged, once it is shown again.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

import * as h from './harness.mjs';

const { invoke } = h;

const comm = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
};

test('both windows share one web process; events to the hidden console arrive in order when it is shown', { timeout: 180000 }, async () => {
  const home = h.isolatedHome('web-process');
  const s = await h.webdriverSession(home);
  try {
    await s.setTimeouts({ script: 60000 });
    const pid = h.childPid(s.driver.pid, h.EXE);
    await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    const windows = await h.windowsByLabel(s);
    assert.deepEqual(Object.keys(windows).sort(), ['console', 'login']);
    const webProcesses = h.children(pid).filter((p) => comm(p).startsWith('WebKitWebProces'));
    assert.equal(webProcesses.length, 1, `web processes: ${webProcesses}`);

    // Each window's bridge: calls with a forged or missing token are refused, the page's own go through.
    for (const label of ['login', 'console']) {
      await s.switchTo(windows[label]);
      const answers = await s.executeAsync(
        'const done = arguments[arguments.length - 1]; const post = (m) => window.webkit.messageHandlers.murvex.postMessage(JSON.stringify(m)).then(JSON.parse);' +
          'Promise.all([post({ cmd: "greet", token: "forged", payload: {} }), post({ cmd: "greet", payload: {} }),' +
          ' window.__MURVEX_IPC__.invoke("greet", { name: "x" }).then(() => "ok")]).then(done, (e) => done(String(e)));',
      );
      assert.deepEqual(answers, [{ ok: false, error: 'ipc call refused' }, { ok: false, error: 'ipc call refused' }, 'ok'], label);
    }

    // The console's page listens; then it is hidden and its webview suspended from the login window.
    await s.switchTo(windows.console);
    await s.executeAsync(
      'const done = arguments[arguments.length - 1]; window.__lines = [];' +
        'window.__MURVEX_IPC__.listen("frpc://log", (e) => window.__lines.push(e.payload)).then(() => done(null));',
    );
    await s.switchTo(windows.login);
    assert.deepEqual(await invoke(s, 'switch_window', { target: 'login' }), { value: null });
    await h.waitFor(() => !h.mappedWindow(pid, 'console'), 10000, 'console hidden');

    // A tunnel whose frpc prints N lines as fast as it can, started while the console is hidden.
    const N = 20000;
    const toml = `serverAddr = "127.0.0.1"\n#! flood ${N} [I] [proxy.go:1] 第 "行" <b>\n#! wait\n`;
    h.storeTunnelConfig(home, 'flood', toml);
    assert.equal((await invoke(s, 'frpc_start', { tunnelId: 'flood' })).error, undefined);
    // Every line is in the tunnel's log (the host wrote it and sent its event) before the console comes back.
    await h.waitFor(
      async () => {
        const r = await invoke(s, 'frpc_log_tail', { tunnelId: 'flood', limit: 1 });
        return Array.isArray(r.value) && r.value.at(-1)?.m?.endsWith(` ${N - 1}`);
      },
      60000,
      'the last line in the log',
    );

    assert.deepEqual(await invoke(s, 'switch_window', { target: 'console' }), { value: null });
    await s.switchTo(windows.console);
    const got = await h.waitFor(
      async () => {
        const n = await s.execute('return window.__lines.length');
        return n >= N ? s.execute('return window.__lines') : null;
      },
      60000,
      `${N} log events in the console`,
    );
    assert.equal(got.length, N);
    for (let i = 0; i < N; i++) {
      const p = got[i];
      assert.deepEqual(Object.keys(p), ['tunnelId', 't', 'lv', 'm']);
      assert.equal(p.tunnelId, 'flood');
      assert.equal(p.m, `[I] [proxy.go:1] 第 "行" <b> ${i}`, `line ${i}`);
      if (i) assert.ok(p.t >= got[i - 1].t);
    }
    await s.switchTo(windows.login);
    await invoke(s, 'frpc_stop', { tunnelId: 'flood' });
  } finally {
    await s.close();
    await home.cleanup();
  }
});
