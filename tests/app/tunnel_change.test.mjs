// Whole-app: a change to a tunnel that runs here reaches its frpc through a restart, and until then
// the console shows what that frpc runs. The development build against the development service,
// signed in (the key stored): the tunnel "开发机" started, its mapping's local port edited in the edit
// dialog (typed with real keys, letters among the digits) and then the tunnel migrated to another
// node, the restart offered each time declined; the running frpc keeps its configuration, the
// detail screen shows the mapping waiting and the node frpc is connected to, the list marks the
// tunnel; the restart button then starts an frpc that reads the new localPort and serverAddr, and
// every screen shows the new state.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

import * as h from './harness.mjs';

const KEY = 'sk-whole-app-change-2b7d41e9';
const TUNNEL = 'tn-dev';

test(
  'a mapping edit and a migration of a running tunnel, the restart declined, show what frpc runs until the restart, after which frpc runs the new configuration',
  { timeout: 300000 },
  async (t) => {
    if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip('needs the session bus of scripts/with-desktop.sh');
    await h.withSignedInConsole('change', KEY, async ({ home, s, win }) => {
      const config = h.tunnelConfigPath(home, TUNNEL);
      const frpc = () => h.frpcOf(home, TUNNEL);
      const configured = (pattern) => pattern.test(fs.readFileSync(config, 'utf8'));
      const text = (selector) => s.execute('return document.querySelector(arguments[0])?.textContent ?? null', [selector]);
      const texts = (selector) => s.execute('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)', [selector]);
      const seen = (selector, contains, what) => h.waitFor(async () => ((await text(selector)) ?? '').includes(contains), 30000, what);
      // Clicks (from the page) the first element matching the selector whose text contains `contains`.
      const click = (selector, contains = '') =>
        h.waitFor(
          () =>
            s.execute(
              'const [sel, t] = arguments; const e = [...document.querySelectorAll(sel)].find((x) => x.textContent.includes(t)); if (e) e.click(); return !!e;',
              [selector, contains],
            ),
          20000,
          `${selector} with "${contains}"`,
        );
      const status = () => s.execute('return document.querySelector("[data-screen=tunnel-detail]")?.dataset.status ?? null');
      const sheet = '.ant-modal .mx-dlg';
      const mappingState = (name) =>
        s.execute(
          'return [...document.querySelectorAll("tr")].find((r) => r.textContent.includes(arguments[0]))?.querySelector(".td-state")?.textContent ?? null',
          [name],
        );

      await s.execute('location.hash = arguments[0]', [`#/tunnels/${TUNNEL}`]);
      await seen('.td-title-name', '开发机', 'the detail screen');
      await click('.td-actions button', '隧道启动');
      await h.waitFor(async () => (await status()) === 'connected', 30000, 'connected');
      const [first] = frpc();
      assert.ok(first, 'a running frpc');
      assert.ok(configured(/localPort = 3000\b/) && configured(/serverAddr = "127\.0\.0\.1"/));

      // The edit dialog's port field takes the digits of what is typed.
      await click('tr .td-icon-btn[aria-label="编辑映射"]');
      await seen('.ant-modal', '修改端口', 'the edit dialog');
      const port = await h.waitFor(() => s.element('//input[@aria-label="本地端口"]').catch(() => null), 10000, 'the port field');
      await s.execute('document.querySelector(\'input[aria-label="本地端口"]\').select()');
      await s.type(port, '\uE003a3b0c0-1');
      assert.equal(await s.execute('return document.querySelector(\'input[aria-label="本地端口"]\').value'), '3001');
      await click('.ant-modal .mx-dlg-foot button.ant-btn-primary', '确定');
      await seen(sheet, '重启会重新加载最新配置（端口增删改后生效）', 'the restart confirmation');
      await click(`${sheet} .mx-dlg-foot button`, '取消');
      // The running frpc keeps port 3000: the new port waits for the restart, a button offers it.
      await h.waitFor(async () => (await mappingState('Web 开发')) === '重启后生效', 20000, 'the edited mapping waiting');
      assert.equal(await mappingState('API'), '在线');
      await seen('.td-sub', '修改待重启生效', 'the subtitle');
      await seen('.td-actions', '重启隧道', 'the restart button');
      assert.deepEqual(frpc(), [first], 'the running frpc is left alone');
      assert.ok(configured(/localPort = 3000\b/));

      // A migration from the drawer, the restart declined again: the chain shows the node frpc is on.
      await click('.td-gear');
      await click('.tsd [data-row="node"]');
      await click('.ant-modal [role="radio"]', '杭州 2');
      await click('.ant-modal .mx-dlg-foot button.ant-btn-primary', '确认迁移');
      await seen(sheet, '重启隧道', 'the restart confirmation after the migration');
      await click(`${sheet} .mx-dlg-foot button`, '取消');
      await seen('[data-testid="next-node"]', '重启后切换至 杭州 2', 'the node after the restart');
      assert.deepEqual(await texts('.td-cell-under'), ['Linux', '深圳 1', '127.0.0.1']);
      assert.deepEqual(await texts('.td-state'), ['重启后生效', '重启后生效', '重启后生效']);
      assert.deepEqual(frpc(), [first]);
      assert.ok(configured(/serverAddr = "127\.0\.0\.1"/));
      await h.settledScreenshot('app-change-restart-declined', win);

      // The list marks it and shows the node it runs on.
      await s.execute('location.hash = "#/tunnels"');
      await seen(`[data-tunnel="${TUNNEL}"]`, '待重启', 'the list');
      assert.equal(await text(`[data-tunnel="${TUNNEL}"] .tn-node-sub`), '深圳 1');

      // The restart: the new frpc reads both changes, and the screens show the new state.
      await s.execute('location.hash = arguments[0]', [`#/tunnels/${TUNNEL}`]);
      await click('.td-actions button', '重启隧道');
      await seen(sheet, '重启会重新加载最新配置', 'the restart confirmation');
      await click(`${sheet} .mx-dlg-foot button.ant-btn-primary`, '重启');
      await h.waitFor(() => frpc().some((p) => p !== first), 30000, 'a new frpc');
      assert.ok(configured(/localPort = 3001\b/), 'the new frpc reads the new local port');
      assert.ok(configured(/serverAddr = "203\.0\.113\.12"/), 'the new frpc reads the new node');
      await h.waitFor(async () => (await status()) === 'connected', 30000, 'connected on the new node');
      await seen('.td-chain', '杭州 2', 'the new node in the link chain');
      assert.equal(await text('[data-testid="next-node"]'), null);
      assert.ok(!(await text('.td-actions')).includes('重启隧道'));
      await h.waitFor(async () => (await mappingState('Web 开发')) === '在线', 20000, 'the mapping online');
      await s.execute('location.hash = "#/tunnels"');
      await seen(`[data-tunnel="${TUNNEL}"] .tn-node-sub`, '杭州 2', 'the new node in the list');
      assert.equal(await text(`[data-tunnel="${TUNNEL}"] .mx-pending-tag`), null);
    });
  },
);
