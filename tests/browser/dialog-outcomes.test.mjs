// The outcome of every dialog that sends a request, in the console (the built page in Chromium with
// the mocked host and the development service): while the service takes its time, none of Escape,
// the backdrop, "×" and "取消" closes the dialog, and the answer then shows where the user is. A
// change to a tunnel that runs here offers the restart, after which the running frpc serves it.
// Screenshot: dialog-restart-offer-light.png in test-artifacts/.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, test } from 'node:test';
import { ARTIFACTS, browser_fixture, choose_option, dialog_settled, drawer_row, open_console, violations } from './harness.mjs';

const fx = browser_fixture();

const toast = (page, text) => page.locator('.ant-message-notice', { hasText: text });
const modal = (page) => page.locator('.ant-modal', { has: page.locator('.mx-dlg') });
const row = (page, text) => page.locator('tr', { hasText: text });

/** Escape, a click on the backdrop, "×" and "取消" (both disabled while the request runs). */
async function try_every_close(page) {
  await page.keyboard.press('Escape');
  await page.mouse.click(3, 3);
  for (const button of [modal(page).getByTitle('关闭'), modal(page).getByRole('button', { name: '取消' })])
    if (await button.count()) await button.click({ force: true });
}

// Each dialog: where it opens, the request held back, how it is filled and confirmed, and the outcome.
const DIALOGS = [
  {
    name: 'create a tunnel',
    hash: '#/tunnels',
    request: 'POST /user/tunnel/add',
    async fill(page) {
      await page.getByRole('button', { name: '新建隧道' }).click();
      await page.getByLabel('隧道名称').fill('相机');
      await page.getByLabel('本地端口').fill('22');
    },
    confirm: '创建',
    async outcome(page) {
      await toast(page, '隧道创建成功').waitFor();
      await page.locator('.tn-row', { hasText: '相机' }).waitFor();
    },
  },
  {
    name: 'add a mapping',
    hash: '#/tunnels/tn-dev',
    request: 'POST /user/tunnel/port/add',
    async fill(page) {
      await page.getByRole('button', { name: '添加映射' }).click();
      await page.getByLabel('本地端口').fill('9100');
    },
    confirm: '确定添加',
    outcome: (page) => page.locator('.td-table td', { hasText: /^9100$/ }).waitFor(),
  },
  {
    name: 'edit a mapping',
    hash: '#/tunnels/tn-dev',
    request: 'PATCH /user/tunnel/port/patch',
    async fill(page) {
      await row(page, 'Web 开发').getByLabel('编辑映射').click();
      await page.getByLabel('本地端口').fill('3001');
    },
    confirm: '确定',
    outcome: (page) =>
      row(page, 'Web 开发')
        .locator('td', { hasText: /^3001$/ })
        .waitFor(),
  },
  {
    name: 'delete a mapping',
    hash: '#/tunnels/tn-dev',
    request: 'DELETE /user/tunnel/port/del',
    async fill(page) {
      await row(page, 'Web 开发').getByLabel('编辑映射').click();
      await page.getByRole('button', { name: '删除映射' }).click();
    },
    confirm: '确认删除',
    outcome: (page) => row(page, 'Web 开发').waitFor({ state: 'detached' }),
  },
  {
    name: 'migrate',
    hash: '#/tunnels/tn-dev',
    request: 'POST /user/tunnel/trans',
    async fill(page) {
      await drawer_row(page, 'node');
      await choose_option(page, '杭州 2');
    },
    confirm: '确认迁移',
    outcome: (page) => page.locator('.td-chain', { hasText: '杭州 2' }).waitFor(),
  },
  {
    name: 'rename',
    hash: '#/tunnels/tn-dev',
    request: 'PATCH /user/tunnel',
    async fill(page) {
      await drawer_row(page, 'rename');
      await page.getByLabel('隧道名称').fill('开发机 2');
    },
    confirm: '确定',
    outcome: (page) => page.locator('.td-title-name', { hasText: '开发机 2' }).waitFor(),
  },
  {
    name: 'delete the tunnel',
    hash: '#/tunnels/tn-dev',
    request: 'DELETE /user/tunnel/del',
    fill: (page) => drawer_row(page, 'delete'),
    confirm: '删除',
    async outcome(page, host) {
      await page.locator('[data-screen="tunnels"]').waitFor();
      assert.equal(await page.locator('.tn-row', { hasText: '开发机' }).count(), 0);
      const until = Date.now() + 10000;
      while (!host.calls_of('frpc_set_autostart').length && Date.now() < until) await new Promise((r) => setTimeout(r, 25));
      assert.deepEqual(
        [...host.calls_of('frpc_stop'), ...host.calls_of('frpc_set_autostart')].map((c) => c.args),
        [{ tunnelId: 'tn-dev' }, { tunnelId: 'tn-dev', on: false }],
      );
    },
  },
  {
    name: 'add a domain',
    hash: '#/domains',
    request: 'POST /user/domain/add',
    async fill(page) {
      await page.getByRole('button', { name: '添加域名' }).first().click();
      await page.getByLabel('已 ICP 备案根域名').fill('new.test');
    },
    confirm: '确定',
    outcome: (page) => page.locator('tr', { hasText: 'new.test' }).waitFor(),
  },
  {
    name: 'verify a domain',
    hash: '#/domains',
    request: 'POST /user/domain/verify',
    async fill(page) {
      await page.getByRole('button', { name: '验证 DNS' }).click();
      await page.getByLabel('主机记录').fill('_acme');
      await page.getByLabel('记录值').fill('token');
    },
    confirm: '确定',
    outcome: (page) => toast(page, '验证记录已添加').waitFor(),
  },
  {
    name: 'delete a domain',
    hash: '#/domains',
    request: 'DELETE /user/domain',
    fill: (page) => row(page, '例子.中国').getByRole('button', { name: '删除' }).click(),
    confirm: '删除',
    outcome: (page) => row(page, '例子.中国').waitFor({ state: 'detached' }),
  },
  {
    name: 'redeem a gift card',
    hash: '#/store',
    request: 'POST /user/financial/giftCard',
    async fill(page) {
      await page.getByPlaceholder('输入兑换码').fill('GIFT-2026');
      await page.getByRole('button', { name: '激活' }).click();
    },
    confirm: '确认兑换',
    outcome: (page) => toast(page, '兑换成功，权益已到账').waitFor(),
  },
];

describe('a request in flight keeps its dialog; the answer shows', () => {
  for (const d of DIALOGS) {
    test(d.name, async (t) => {
      const { host, page } = await open_console(fx, t, { hash: d.hash });
      await page.locator('[data-screen]').first().waitFor();
      await d.fill(page);
      await dialog_settled(page);
      await fx.service.control('api', { answers: { [d.request]: { delayMs: 6000 } } });
      await modal(page).getByRole('button', { name: d.confirm, exact: true }).click();
      await try_every_close(page);
      // Longer than a closing dialog takes to fade out, and far shorter than the request, whose answer
      // must not come before the look even on a loaded machine.
      await page.waitForTimeout(600);
      assert.equal(await modal(page).evaluate((m) => getComputedStyle(m).opacity), '1', 'the dialog stays while its request runs');
      await d.outcome(page, host);
      assert.deepEqual(await violations(page), []);
    });
  }
});

// Each dialog with a form: how it opens, the field that has the focus then, what else it needs,
// and the request that Enter in that field sends (none for a search box).
const KEYBOARD = [
  {
    name: 'add mappings',
    hash: '#/tunnels/tn-dev',
    open: (page) => page.getByRole('button', { name: '添加映射' }).click(),
    first: '本地 IP',
    fill: { 本地端口: '9100' },
    request: 'POST /user/tunnel/port/add',
  },
  {
    name: 'edit a mapping',
    hash: '#/tunnels/tn-dev',
    open: (page) => row(page, 'Web 开发').getByLabel('编辑映射').click(),
    first: '本地 IP',
    request: 'PATCH /user/tunnel/port/patch',
  },
  { name: 'migrate', hash: '#/tunnels/tn-dev', open: (page) => drawer_row(page, 'node'), first: '搜索节点', request: null },
  {
    name: 'rename',
    hash: '#/tunnels/tn-dev',
    open: (page) => drawer_row(page, 'rename'),
    first: '隧道名称',
    request: 'PATCH /user/tunnel',
  },
  {
    name: 'add a domain',
    hash: '#/domains',
    open: (page) => page.getByRole('button', { name: '添加域名' }).first().click(),
    first: '已 ICP 备案根域名',
    fill: { '已 ICP 备案根域名': 'new.test' },
    request: 'POST /user/domain/add',
  },
  {
    name: 'verify a domain',
    hash: '#/domains',
    open: (page) => page.getByRole('button', { name: '验证 DNS' }).click(),
    first: '主机记录',
    fill: { 主机记录: '_acme', 记录值: 'token' },
    request: 'POST /user/domain/verify',
  },
];

describe('from the keyboard: the first field has the focus, Escape closes, Enter in a field submits', () => {
  for (const d of KEYBOARD) {
    test(d.name, async (t) => {
      const { host, page } = await open_console(fx, t, { hash: d.hash });
      await page.locator('[data-screen]').first().waitFor();
      const focus_on = (label) => page.waitForFunction((l) => document.activeElement?.getAttribute('aria-label') === l, label);
      await d.open(page);
      await focus_on(d.first);
      await page.keyboard.press('Escape');
      await modal(page).waitFor({ state: 'detached' });
      // A dialog opened over the settings drawer leaves it open: a second Escape closes it.
      if (await page.locator('.tsd-head').isVisible()) {
        await page.keyboard.press('Escape');
        await page.locator('.tsd-head').waitFor({ state: 'hidden' });
      }

      await d.open(page);
      await focus_on(d.first);
      for (const [label, value] of Object.entries(d.fill ?? {})) await modal(page).getByLabel(label).fill(value);
      const [method, pathname] = (d.request ?? ' ').split(' ');
      const requests = () =>
        host.calls_of('api_request').filter((c) => c.args.method === method && new URL(c.args.url).pathname === pathname);
      await modal(page).getByLabel(d.first).press('Enter');
      if (d.request) {
        for (const end = Date.now() + 5000; requests().length === 0; await page.waitForTimeout(25))
          assert.ok(Date.now() < end, 'no request');
        await modal(page).waitFor({ state: 'detached' });
      } else {
        await page.waitForTimeout(300);
        assert.equal(await modal(page).count(), 1);
      }
      assert.equal(requests().length, d.request ? 1 : 0);
      assert.deepEqual(await violations(page), []);
    });
  }
});

describe('a change to a tunnel that runs here', () => {
  const state = (page, name) => row(page, name).locator('.td-state').textContent();
  const restart_button = (page) => page.locator('.td-actions').getByRole('button', { name: '重启隧道' });
  const sheet = (page) => page.locator('.ant-modal', { hasText: '重启会重新加载最新配置（端口增删改后生效）' });

  test('offers the restart; declined, the changed mapping waits for it and a restart button stays, on every screen, until the restart', async (t) => {
    const { host, page } = await open_console(fx, t, { hash: '#/tunnels/tn-dev' });
    await page.getByRole('button', { name: '隧道启动' }).click();
    await page.locator('.mx-screen-sub', { hasText: '已连接 · 3 条映射（3 在线）' }).waitFor();
    assert.equal(await state(page, 'Web 开发'), '在线');
    assert.equal(await restart_button(page).count(), 0);

    await row(page, 'Web 开发').getByLabel('编辑映射').click();
    await page.getByLabel('本地端口').fill('3001');
    await modal(page).getByRole('button', { name: '确定', exact: true }).click();
    await toast(page, '端口已修改').waitFor();
    await sheet(page).waitFor();
    await dialog_settled(page);
    await page.screenshot({ path: path.join(ARTIFACTS, 'dialog-restart-offer-light.png') });
    await sheet(page).getByRole('button', { name: '取消' }).click();
    await sheet(page).waitFor({ state: 'detached' });

    // The running frpc still serves port 3000: the new port waits for the restart, the rest is online.
    await row(page, 'Web 开发')
      .locator('td', { hasText: /^3001$/ })
      .waitFor();
    assert.equal(await state(page, 'Web 开发'), '重启后生效');
    assert.equal(await state(page, 'API'), '在线');
    assert.equal(await page.locator('.mx-screen-sub').textContent(), '已连接 · 3 条映射（2 在线） · 修改待重启生效');
    await restart_button(page).waitFor();
    await page.mouse.move(0, 0);
    await page.screenshot({ path: path.join(ARTIFACTS, 'dialog-restart-declined-light.png') });

    // Away and back: the list marks it and shows the port that runs; the detail still waits.
    await page.locator('[data-nav="tunnel"]').click();
    const listed = page.locator('[data-tunnel="tn-dev"]');
    await listed.locator('.mx-pending-tag', { hasText: '待重启' }).waitFor();
    assert.match(await listed.innerText(), /:3000/);
    await page.screenshot({ path: path.join(ARTIFACTS, 'page-tunnels-restart-pending-light.png') });
    await listed.click();
    await restart_button(page).waitFor();
    assert.equal(await state(page, 'Web 开发'), '重启后生效');
    assert.equal(host.calls_of('frpc_sync').length, 1);

    await restart_button(page).click();
    await sheet(page).getByRole('button', { name: '重启' }).click();
    await toast(page, '已发送重启指令').waitFor();
    await page.locator('.mx-screen-sub', { hasText: '已连接 · 3 条映射（3 在线）' }).waitFor();
    await page.waitForFunction(() => [...document.querySelectorAll('tr')].some((r) => /Web 开发.*3001.*在线/.test(r.textContent)));
    assert.equal(host.calls_of('frpc_sync').length, 2);
    assert.equal(await restart_button(page).count(), 0);
    assert.ok(!(await page.locator('.mx-screen-sub').textContent()).includes('待重启'));

    // A tunnel that is stopped is changed without an offer.
    await page.getByRole('button', { name: '隧道停止' }).click();
    await page.locator('.mx-screen-sub', { hasText: '已停止' }).waitFor();
    await row(page, 'API').getByLabel('编辑映射').click();
    await page.getByLabel('备注').fill('接口');
    await modal(page).getByRole('button', { name: '确定', exact: true }).click();
    // The sheet would open with the success, before the list reloads.
    await row(page, '接口').waitFor();
    assert.equal(await sheet(page).count(), 0);
  });

  test('a migration of a running tunnel offers the restart over the closed drawer; declined, every screen shows the node its frpc is on', async (t) => {
    const { host, page } = await open_console(fx, t, { hash: '#/tunnels/tn-dev' });
    await page.getByRole('button', { name: '隧道启动' }).click();
    await page.locator('.mx-screen-sub', { hasText: '已连接' }).waitFor();
    await drawer_row(page, 'node');
    await choose_option(page, '杭州 2');
    await modal(page).getByRole('button', { name: '确认迁移' }).click();
    await toast(page, '已迁移节点').waitFor();
    const offer = page.locator('.ant-modal', { hasText: '重启隧道' });
    await offer.waitFor();
    await page.locator('.tsd-head').waitFor({ state: 'hidden' });
    await offer.getByRole('button', { name: '取消' }).click();

    // The running frpc is still on 深圳 1 (127.0.0.1): the chain says so, and where the tunnel goes.
    await page.locator('[data-testid="next-node"]', { hasText: '重启后切换至 杭州 2' }).waitFor();
    assert.deepEqual(await page.locator('.td-cell-under').allTextContents(), ['Linux', '深圳 1', '127.0.0.1']);
    assert.deepEqual(await page.locator('.td-state').allTextContents(), ['重启后生效', '重启后生效', '重启后生效']);
    await page.locator('[data-fig="latency"] .td-fig-value', { hasText: '1 ms' }).waitFor();
    await page.mouse.move(0, 0);
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.evaluate((mode) => localStorage.setItem('mx-theme', mode), scheme);
      await page.evaluate(() => window.dispatchEvent(new StorageEvent('storage', { key: 'mx-theme' })));
      await page.waitForTimeout(400);
      await page.screenshot({ path: path.join(ARTIFACTS, `page-detail-migration-declined-${scheme}.png`) });
    }

    // The list and the overview show the node it is on, marked.
    await page.locator('[data-nav="tunnel"]').click();
    const listed = page.locator('[data-tunnel="tn-dev"]');
    await listed.locator('.mx-pending-tag').waitFor();
    assert.match(await listed.locator('.tn-node-sub').innerText(), /^深圳 1$/);
    await page.locator('[data-nav="home"]').click();
    const panel = page.locator('[data-panel="live-link"]');
    await panel.getByText('深圳 1').first().waitFor();
    assert.equal(await panel.getByText('杭州 2').count(), 0);
    const overviewRow = page.locator('.ov-row[data-tunnel="tn-dev"]');
    await overviewRow.locator('.mx-pending-tag').waitFor();
    assert.match(await overviewRow.innerText(), /深圳 1/);
    await page.screenshot({ path: path.join(ARTIFACTS, 'page-overview-migration-declined-dark.png') });

    // After the restart every screen shows the new node.
    await page.evaluate(() => (location.hash = '#/tunnels/tn-dev'));
    await restart_button(page).click();
    await sheet(page).getByRole('button', { name: '重启' }).click();
    await page.locator('.mx-screen-sub', { hasText: '已连接 · 3 条映射（3 在线）' }).waitFor();
    assert.equal(host.calls_of('frpc_sync').length, 2);
    assert.deepEqual(await page.locator('.td-cell-under').allTextContents(), ['Linux', '杭州 2', '203.0.113.12']);
    assert.equal(await page.locator('[data-testid="next-node"]').count(), 0);
    await page.locator('[data-nav="home"]').click();
    await panel.getByText('杭州 2').first().waitFor();
    assert.equal(await page.locator('.mx-pending-tag').count(), 0);
  });
});
