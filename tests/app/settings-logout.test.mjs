// Logging out from the settings screen of the real console window: with tunnels running (one of
// them between reconnects), the confirmation comes first; confirming stops every frpc for good,
// deletes the stored configurations, clears the key and brings back the login window.
// Screenshot: app-settings-logout.png in test-artifacts/ (the confirmation in the console window).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import * as h from './harness.mjs';

const KEY = 'sk-whole-app-logout-7e1f03a9';
const API = `https://api.murvex.localhost:${h.SERVICE_PORT}`;
const FRPC = path.join(path.dirname(h.EXE), 'frpc');

const storedKey = (home) => {
  const r = spawnSync('secret-tool', ['lookup', 'service', h.IDENTIFIER, 'account', 'secret_key'], { env: home.env, encoding: 'utf8' });
  return r.status === 0 ? r.stdout : null;
};

/** The stand-in frpc processes started for this home. */
const frpcs = (home) =>
  h.pidsWithHome(home.env.HOME).filter((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0] === FRPC && h.alive(pid);
    } catch {
      return false;
    }
  });

test('logging out from settings after confirming stops every frpc', { timeout: 240000 }, async (t) => {
  if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip('needs the session bus of scripts/with-desktop.sh');
  await h.withSignedInConsole('settings-logout', KEY, async ({ home, pid, s, win }) => {

    // Two tunnels that connect and one that drops and reconnects again and again.
    for (const id of ['tn-dev', 'tn-web', 'tn-flaky'])
      assert.deepEqual(await h.invoke(s, 'frpc_sync', { tunnelId: id, baseUrl: API }), { value: null });
    await h.waitFor(() => frpcs(home).length >= 2, 20000, 'frpc processes of the started tunnels');
    await h.waitFor(async () => (await h.invoke(s, 'frpc_status_all', {})).value?.['tn-dev'] === 'running', 20000, 'tn-dev running');

    await s.execute('location.hash = "#/settings"');
    await h.waitFor(() => s.execute('return !!document.querySelector(".st-logout")'), 20000, 'the settings screen');
    await s.execute('document.querySelector(".st-logout").click()');
    await h.waitFor(() => s.execute('return document.body.innerText.includes("确认退出登录？")'), 10000, 'the confirmation');
    assert.ok(frpcs(home).length >= 1, 'nothing stops before the confirmation');
    assert.equal(storedKey(home), KEY);
    await h.settledScreenshot('app-settings-logout', win);

    await s.execute(`[...document.querySelectorAll('.mx-dlg-foot button')].find((b) => b.innerText.trim() === '退出登录').click()`);
    await h.waitFor(() => frpcs(home).length === 0, 15000, 'every frpc stopped');
    await h.waitFor(() => h.mappedWindow(pid, 'login'), 15000, 'the login window');
    assert.equal(storedKey(home), null);
    assert.equal(fs.existsSync(path.join(home.dataDir, 'frpc')), false, 'stored configurations deleted');
    const statuses = await h.invoke(s, 'frpc_status_all', {});
    assert.ok(
      Object.values(statuses.value).every((st) => st === 'stopped'),
      JSON.stringify(statuses),
    );
    // The reconnecting tunnel's back-off (1 s, then 2 s) passes without a new frpc.
    const until = Date.now() + 3500;
    while (Date.now() < until) {
      assert.deepEqual(frpcs(home), [], 'an frpc came back after logout');
      await sleep(250);
    }
  });
});
