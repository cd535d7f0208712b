// Whole-app tunnel life of the development build against the development service: signed in (the
// key stored), the console's tunnel list, a tunnel created through the creation dialog with real
// clicks and keys, shown in the list, started (its stand-in frpc runs) and marked to start with the
// app; deleting it stops that frpc and takes it off the autostart list.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';

import * as h from './harness.mjs';

const KEY = 'sk-whole-app-tunnels-7e3a9c15';
const API = `https://api.murvex.localhost:${h.SERVICE_PORT}`;
const NAME = '整机测试';

const keyring = (home, args, input) => spawnSync('secret-tool', args, { env: home.env, input, encoding: 'utf8' });

const invoke = async (s, cmd, payload = {}) => {
  const r = await s.executeAsync(
    'const [cmd, payload, done] = arguments;' +
      'window.__MURVEX_IPC__.invoke(cmd, payload).then((value) => done({ value }), (error) => done({ error: String(error) }));',
    [cmd, payload],
  );
  if ('error' in r) throw new Error(`${cmd}: ${r.error}`);
  return r.value;
};

/** The running frpc processes of this home with the tunnel's configuration (named by its id's hash). */
function frpcOf(home, tunnelId) {
  const frpc = path.join(path.dirname(h.EXE), 'frpc');
  const config = `${createHash('sha256').update(tunnelId).digest('hex')}.toml`;
  return h.pidsWithHome(home.env.HOME).filter((pid) => {
    try {
      const argv = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      return argv[0] === frpc && argv.some((a) => a.endsWith(config)) && h.alive(pid);
    } catch {
      return false;
    }
  });
}

async function switchToConsole(s) {
  for (const handle of await s.handles()) {
    await s.switchTo(handle);
    if ((await s.execute('return window.__MURVEX_IPC__.label')) === 'console') return;
  }
  throw new Error('no console window');
}

const byText = (scope, tag, text) => `${scope}//${tag}[contains(normalize-space(.), "${text}")]`;
const DIALOG = '//div[contains(@class, "tn-create")]';

test(
  'a tunnel created in the dialog is listed, runs, and once deleted its frpc is gone and it no longer starts with the app',
  { timeout: 240000 },
  async (t) => {
    if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip('needs the session bus of scripts/with-desktop.sh');
    const home = h.isolatedHome('tunnels');
    const service = await h.startDevService();
    // The app of this test uses the run's session bus, whose keyring is unlocked.
    const clearKey = () => keyring(home, ['clear', 'service', h.IDENTIFIER, 'account', 'secret_key']);
    try {
      clearKey();
      assert.equal(keyring(home, ['store', '--label=Murvex', 'service', h.IDENTIFIER, 'account', 'secret_key'], KEY).status, 0);
      const s = await h.webdriverSession(home);
      try {
        await s.setTimeouts({ script: 30000 });
        const pid = h.childPid(s.driver.pid, h.EXE);
        const win = await h.waitFor(() => h.mappedWindow(pid, 'console'), 30000, 'console window');
        await switchToConsole(s);
        const find = (xpath, what) => h.waitFor(() => s.element(xpath).catch(() => null), 20000, what);
        const text = (xpath) =>
          s.execute('return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue?.textContent ?? null', [xpath]);

        await s.click(await find(byText('//nav', 'button', '隧道'), 'the sidebar entry'));
        await find('//*[@data-screen="tunnels"]//*[contains(@class, "tn-row")]', 'the tunnel list');
        const before = await text('//*[contains(@class, "mx-screen-sub")]');
        const total = Number(before.match(/共 (\d+) 条/)[1]);

        await s.click(await find(byText('//*[@data-screen="tunnels"]', 'button', '新建隧道'), 'the create button'));
        await s.click(await find(byText(DIALOG, 'button', '上海 1'), 'the node list'));
        await s.type(await find(`${DIALOG}//input[@aria-label="隧道名称"]`, 'the name field'), NAME);
        await s.type(await find(`${DIALOG}//input[@aria-label="本地端口"]`, 'the port field'), '22');
        await s.click(
          await find(
            `${DIALOG}//div[contains(@class, "mx-dlg-foot")]//button[contains(@class, "ant-btn-primary")]`,
            'the create button of the dialog',
          ),
        );

        const row = `//*[contains(@class, "tn-row")][.//*[contains(@class, "tn-name")][normalize-space(.)="${NAME}"]]`;
        await find(row, 'the new tunnel in the list');
        await h.waitFor(async () => (await text(DIALOG)) === null, 30000, 'the dialog to close');
        assert.match(await text(row), /上海 1.*TCP:22已停止/);
        assert.match(await text('//*[contains(@class, "mx-screen-sub")]'), new RegExp(`共 ${total + 1} 条`));
        await h.settledScreenshot('app-tunnels-created', win);
        const id = await s.execute('return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.dataset.tunnel', [row]);

        // Started, as the detail screen starts it, and marked to start with the app.
        assert.equal(await invoke(s, 'frpc_sync', { tunnelId: id, baseUrl: API }), null);
        assert.equal(await invoke(s, 'frpc_set_autostart', { tunnelId: id, on: true }), null);
        await h.waitFor(() => frpcOf(home, id).length === 1, 20000, 'its frpc');
        assert.deepEqual(await invoke(s, 'frpc_autostart_list'), [id]);

        // Deleted as the delete dialog does it: the service's delete, then this machine forgets it.
        const answer = await invoke(s, 'api_request', {
          url: `${API}/user/tunnel/del?tid=${encodeURIComponent(id)}`,
          method: 'DELETE',
          headers: {},
          body: null,
        });
        assert.equal(JSON.parse(answer.body).code, 10000, answer.body);
        assert.equal(await invoke(s, 'frpc_stop', { tunnelId: id }), null);
        assert.equal(await invoke(s, 'frpc_set_autostart', { tunnelId: id, on: false }), null);
        await h.waitFor(() => frpcOf(home, id).length === 0, 10000, 'its frpc to end');
        assert.deepEqual(await invoke(s, 'frpc_autostart_list'), []);

        await s.click(await find(byText('//*[@data-screen="tunnels"]', 'button', '刷新'), 'the refresh button'));
        await h.waitFor(async () => (await text(row)) === null, 10000, 'the tunnel to leave the list');
      } finally {
        await s.close();
      }
    } finally {
      clearKey();
      await home.cleanup();
      await service.stop();
    }
  },
);
