// Whole-app tunnel life of the development build against the development service: signed in (the
// key stored), the console's tunnel list, a tunnel created through the creation dialog with real
// clicks and keys, shown in the list, opened, started with its start button (its stand-in frpc runs)
// and marked in its settings drawer to start with the app; deleting it there through the delete
// dialog stops that frpc, takes it off the autostart list and off the tunnel list.
// Screenshots: app-tunnels-created.png and app-tunnels-delete.png in test-artifacts/.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as h from './harness.mjs';

const KEY = 'sk-whole-app-tunnels-7e3a9c15';
const NAME = '整机测试';

const frpcOf = h.frpcOf;

const byText = (scope, tag, text) => `${scope}//${tag}[contains(normalize-space(.), "${text}")]`;
const DIALOG = '//div[contains(@class, "tn-create")]';
const DRAWER = '//*[contains(concat(" ", normalize-space(@class), " "), " tsd ")]';
const MODAL = '//*[contains(@class, "ant-modal")]';

test(
  'a tunnel created in the dialog is listed, started from its detail screen, and once deleted there its frpc is gone, it no longer starts with the app and it leaves the list',
  { timeout: 240000 },
  async (t) => {
    if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip('needs the session bus of scripts/with-desktop.sh');
    await h.withSignedInConsole('tunnels', KEY, async ({ home, s, win }) => {
      const find = (xpath, what) => h.waitFor(() => s.element(xpath).catch(() => null), 20000, what);
      const rect = (xpath) =>
        s.execute(
          'const e = document.evaluate(arguments[0], document, null, 9, null).singleNodeValue;' +
            'if (!e) return null; const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height].join();',
          [xpath],
        );
      // A click once the element stands still: a dialog zooming in or a drawer sliding in would
      // move it between where the click is aimed and where it lands.
      const click = async (xpath, what) => {
        let last = null;
        await h.waitFor(
          async () => {
            const now = await rect(xpath);
            const still = now !== null && now === last;
            last = now;
            return still;
          },
          20000,
          what,
        );
        await s.click(await s.element(xpath));
      };
      const detailStatus = () => s.execute('return document.querySelector("[data-screen=tunnel-detail]")?.dataset.status ?? null');
      const text = (xpath) =>
        s.execute('return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue?.textContent ?? null', [xpath]);

      await click(byText('//nav', 'button', '隧道'), 'the sidebar entry');
      await find('//*[@data-screen="tunnels"]//*[contains(@class, "tn-row")]', 'the tunnel list');
      const before = await text('//*[contains(@class, "mx-screen-sub")]');
      const total = Number(before.match(/共 (\d+) 条/)[1]);

      await click(byText('//*[@data-screen="tunnels"]', 'button', '新建隧道'), 'the create button');
      await click(byText(DIALOG, 'button', '上海 1'), 'the node list');
      // The view draws without a compositor: the page beneath the dialog is dimmed, not blurred
      // again at every key typed into it.
      assert.deepEqual(
        await s.execute(
          'return [document.documentElement.classList.contains("mx-dialog-open"), getComputedStyle(document.getElementById("root")).filter]',
        ),
        [true, 'none'],
      );
      await s.type(await find(`${DIALOG}//input[@aria-label="隧道名称"]`, 'the name field'), NAME);
      await s.type(await find(`${DIALOG}//input[@aria-label="本地端口"]`, 'the port field'), '22');
      await click(`${DIALOG}//div[contains(@class, "mx-dlg-foot")]//button[contains(@class, "ant-btn-primary")]`, 'the create button of the dialog');

      const row = `//*[contains(@class, "tn-row")][.//*[contains(@class, "tn-name")][normalize-space(.)="${NAME}"]]`;
      await find(row, 'the new tunnel in the list');
      await h.waitFor(async () => (await text(DIALOG)) === null, 30000, 'the dialog to close');
      assert.match(await text(row), /上海 1.*TCP:22已停止/);
      assert.match(await text('//*[contains(@class, "mx-screen-sub")]'), new RegExp(`共 ${total + 1} 条`));
      await h.settledScreenshot('app-tunnels-created', win);
      const id = await s.execute('return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.dataset.tunnel', [row]);

      // Opened from the list, started with its start button and marked to start with the app in
      // its settings drawer.
      await click(row, 'the new tunnel in the list');
      await find(`//*[contains(@class, "td-title-name")][normalize-space(.)="${NAME}"]`, 'its detail screen');
      await click(byText('//*[contains(@class, "td-actions")]', 'button', '隧道启动'), 'the start button');
      await h.waitFor(() => frpcOf(home, id).length === 1, 20000, 'its frpc');
      await h.waitFor(async () => (await detailStatus()) === 'connected', 30000, 'the tunnel connected');
      await click('//*[contains(@class, "td-gear")]', 'the settings button');
      // The row takes clicks once the drawer knows the tunnel's autostart state.
      await click(`${DRAWER}//*[@data-row="autostart"][@role="button"]`, 'the autostart row');
      await find(`${DRAWER}//*[@data-row="autostart"]//*[@role="switch"][@aria-checked="true"]`, 'autostart on');
      assert.deepEqual(await h.invoke(s, 'frpc_autostart_list', {}), { value: [id] });

      // Deleted from the drawer through the delete dialog: back at the list, its frpc stopped and no
      // longer starting with the app.
      await click(`${DRAWER}//*[@data-row="delete"]`, 'the delete row');
      await find(byText(MODAL, '*', `删除隧道“${NAME}”？`), 'the delete dialog');
      await h.settledScreenshot('app-tunnels-delete', win);
      await click(`${MODAL}//button[normalize-space(.)="删除"]`, 'the delete button of the dialog');
      await find('//*[@data-screen="tunnels"]//*[contains(@class, "tn-row")]', 'the tunnel list again');
      await h.waitFor(() => frpcOf(home, id).length === 0, 10000, 'its frpc to end');
      assert.deepEqual(await h.invoke(s, 'frpc_autostart_list', {}), { value: [] });
      await h.waitFor(async () => (await text(row)) === null, 10000, 'the tunnel to leave the list');
      assert.match(await text('//*[contains(@class, "mx-screen-sub")]'), new RegExp(`共 ${total} 条`));
    });
  },
);
