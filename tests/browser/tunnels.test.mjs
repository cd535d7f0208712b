// The tunnel list and the creation dialog in the console (the built page in Chromium with the
// host's policy, the mocked host and the development service). Screenshots tunnels-<what>-<theme>.png
// in test-artifacts/.
import assert from 'node:assert/strict';
import path from 'node:path';
import { beforeEach, describe, test } from 'node:test';
import { ARTIFACTS, browser_fixture, dialog_settled, open_windows, violations } from './harness.mjs';

const fx = browser_fixture();
beforeEach(() => fx.service.reset());

/** The console at the tunnel list in a fresh context; closed when the test ends. */
async function open_list(t, { theme = 'light', handlers = {}, before } = {}) {
  const context = await fx.browser.open_context();
  t.after(() => context.close());
  await context.addInitScript((mode) => localStorage.setItem('mx-theme', mode), theme);
  const host = await open_windows(context, { pageUrl: fx.site.url, service: fx.service, labels: ['console'], hash: '#/tunnels', handlers });
  before?.(host);
  const page = host.pages.get('console');
  await page.locator('[data-screen="tunnels"]').waitFor();
  return { host, page };
}

const toast = (page, text) => page.locator('.ant-message-notice', { hasText: text });
const create_dialog = (page) => page.locator('.mx-dlg.tn-create');
const sub = (page) => page.locator('.mx-screen-sub').textContent();

function sent(host, pathname) {
  return host
    .calls_of('api_request')
    .filter((c) => new URL(c.args.url).pathname === pathname)
    .map((c) => (c.args.body ? JSON.parse(c.args.body) : null));
}

const open_card_tab = (page, name) =>
  page.locator('.tn-map-card.open .tn-fields .seg-slide').first().getByRole('tab', { name, exact: true });

describe('creation', () => {
  test('a failed check, then a tunnel on a chosen node that the list shows', async (t) => {
    const { host, page } = await open_list(t);
    assert.equal(await sub(page), '2 条在线 · 共 12 条');
    await page.getByRole('button', { name: '新建隧道' }).click();
    const dialog = create_dialog(page);
    await dialog.getByText('自动分配最优节点').waitFor();
    assert.equal(await dialog.locator('.tn-map-add').textContent(), '添加新端口 （1 / 20）');
    assert.equal(await dialog.getByTitle('删除端口').count(), 0);

    await dialog.getByRole('button', { name: '创建', exact: true }).click();
    await toast(page, '请完善隧道名称与端口必填项').waitFor();
    await dialog.getByText('请填写隧道名称').waitFor();
    await dialog.getByText('请填本地端口').waitFor();

    // A node without UDP: the choice is disabled there and enabled again with the automatic one.
    await dialog.getByRole('button', { name: /杭州 2/ }).click();
    assert.equal(await dialog.locator('.mx-dlg-foot-start').textContent(), '已选\u00a0Corvo杭州 2 150 在线 · 负载 75%');
    assert.ok(await open_card_tab(page, 'UDP').isDisabled());
    await open_card_tab(page, 'UDP').hover();
    await page.locator('.ant-tooltip', { hasText: '该节点不支持 UDP' }).waitFor();
    await dialog
      .getByRole('button', { name: /自动分配/ })
      .first()
      .click();
    assert.ok(await open_card_tab(page, 'UDP').isEnabled());
    await dialog.getByRole('button', { name: /杭州 2/ }).click();
    // Offline nodes cannot be chosen.
    await dialog.getByRole('button', { name: /广州 1/ }).click({ force: true });
    assert.match(await dialog.locator('.mx-dlg-foot-start').textContent(), /杭州 2/);

    await dialog.getByLabel('隧道名称').fill('相机');
    await dialog.getByLabel('本地端口').fill('22');
    await dialog.getByLabel('远程端口').fill('8080');
    await dialog.getByRole('button', { name: '创建', exact: true }).click();
    await dialog.getByText('需在 20000-30000').waitFor();
    await dialog.getByLabel('远程端口').fill('20022');
    await dialog.getByLabel('备注').fill('SSH');

    await dialog.getByRole('button', { name: /添加新端口/ }).click();
    await open_card_tab(page, 'HTTP').click();
    await dialog.getByLabel('子域名').fill('cam');
    await dialog.locator('.tn-map-card.open .tn-domain-select').click();
    await page.locator('.ant-select-item-option', { hasText: '例子.中国（中文域名）' }).click();
    await dialog.getByLabel('本地端口').fill('8081');
    assert.equal(await dialog.locator('.tn-map-add').textContent(), '添加新端口 （2 / 20）');

    // Two presses in one frame send one request.
    await dialog.locator('.mx-dlg-foot .ant-btn-primary').evaluate((button) => {
      button.click();
      button.click();
    });
    await toast(page, '隧道创建成功').waitFor();
    await create_dialog(page).waitFor({ state: 'detached' });
    await page.locator('.tn-row', { hasText: '相机' }).waitFor();
    assert.equal(await sub(page), '2 条在线 · 共 13 条');
    const bodies = sent(host, '/user/tunnel/add');
    assert.equal(bodies.length, 1);
    assert.deepEqual(bodies[0], {
      tunnel_name: '相机',
      node_id: 12,
      port_relation: [
        { protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22, remote_port: 20022, remark: 'SSH' },
        { protocol: 'http', local_ip: '127.0.0.1', local_port: 8081, sub_domain: 'cam', domain_id: 3 },
      ],
    });
    assert.match(await page.locator('.tn-row', { hasText: '相机' }).textContent(), /杭州 2.*TCPHTTP:22:8081已停止/);
    assert.deepEqual(await violations(page), []);
  });

  test('a real-name message from the service opens the real-name gate, not a toast', async (t) => {
    const { host, page } = await open_list(t);
    await fx.service.control('api', { answers: { 'POST /user/tunnel/add': { code: 40010, msg: '根据监管要求，请先完成身份认证' } } });
    await page.getByRole('button', { name: '新建隧道' }).click();
    const dialog = create_dialog(page);
    await dialog.getByLabel('隧道名称').fill(' homelab ');
    await dialog.getByLabel('本地端口').fill('3389');
    await dialog.getByRole('button', { name: '创建', exact: true }).click();
    await page.getByText('请先完成实名认证').waitFor();
    await create_dialog(page).waitFor({ state: 'detached' });
    assert.equal(await toast(page, '身份认证').count(), 0);
    // The automatic choice sends no node; the name goes as typed.
    assert.deepEqual(sent(host, '/user/tunnel/add'), [
      { tunnel_name: ' homelab ', port_relation: [{ protocol: 'tcp', local_ip: '127.0.0.1', local_port: 3389 }] },
    ]);
    await page.getByRole('button', { name: '前往认证' }).click();
    await page.locator('[data-screen="settings"]').waitFor();

    // Another refusal is a toast and the dialog stays.
    await page.goto(`${fx.site.url}#/tunnels`);
    await fx.service.control('api', { answers: { 'POST /user/tunnel/add': { code: 40000, msg: '<b>节点</b>已满' } } });
    await page.getByRole('button', { name: '新建隧道' }).click();
    await create_dialog(page).getByLabel('隧道名称').fill('x');
    await create_dialog(page).getByLabel('本地端口').fill('1');
    await create_dialog(page).getByRole('button', { name: '创建', exact: true }).click();
    await toast(page, '<b>节点</b>已满').waitFor();
    assert.equal(await create_dialog(page).count(), 1);
  });

  test('by keyboard alone: open, type, choose a node, submit; every control shows its focus; Escape closes', async (t) => {
    const { host, page } = await open_list(t, { theme: 'dark' });
    const dialog = create_dialog(page);
    // What has the focus: its label or text, whether it is a text field or a node card, and whether
    // its focus shows. (The dialog itself can hold the focus too, and its text holds every node's name.)
    const focused = () =>
      page.evaluate(() => {
        const e = document.activeElement;
        const style = getComputedStyle(e);
        return {
          name: e.getAttribute('aria-label') || e.textContent.trim(),
          field: e.matches('input, textarea'),
          node: e.matches('.tn-node'),
          inDialog: !!e.closest('.mx-dlg'),
          ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0,
        };
      });
    /** Presses `key` until the focus is on what `found` accepts; every control of the dialog on the way shows its focus. */
    async function press_to(found, key = 'Tab') {
      for (let i = 0; i < 80; i++) {
        await page.keyboard.press(key);
        const f = await focused();
        if (f.inDialog && !f.field) assert.ok(f.ring, `no focus shown on "${f.name}"`);
        if (found(f)) return f;
      }
      throw new Error(`${key} never reached it`);
    }

    await press_to((f) => f.name === '新建隧道');
    await page.keyboard.press('Enter');
    await dialog.waitFor();
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === '隧道名称');
    await page.keyboard.type('相机');
    await press_to((f) => f.name === '本地端口');
    await page.keyboard.type('22');
    // Back to the node list, over the fields and the cards, to an online node; Space chooses it.
    await press_to((f) => f.node && f.name.includes('杭州 2'), 'Shift+Tab');
    await dialog_settled(page);
    await page.screenshot({ path: path.join(ARTIFACTS, 'tunnels-create-keyboard-dark.png') });
    await page.keyboard.press('Space');
    await dialog.locator('.mx-dlg-foot-start', { hasText: '杭州 2' }).waitFor();
    // An offline node takes the focus but not the choice.
    await press_to((f) => f.node && f.name.includes('广州 1'));
    await page.keyboard.press('Enter');
    assert.match(await dialog.locator('.mx-dlg-foot-start').textContent(), /杭州 2/);
    // Enter in a field submits.
    await press_to((f) => f.name === '备注');
    await page.keyboard.press('Enter');
    await toast(page, '隧道创建成功').waitFor();
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(sent(host, '/user/tunnel/add'), [
      { tunnel_name: '相机', node_id: 12, port_relation: [{ protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22 }] },
    ]);
    await page.locator('.tn-row', { hasText: '相机' }).waitFor();

    // The focus is back on "新建隧道": Enter opens the dialog again, Escape closes it.
    assert.equal((await focused()).name, '新建隧道');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === '隧道名称');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(await violations(page), []);
  });
});

describe('gates and the empty account', () => {
  test('a new account sees the introduction; creation stops at the plan gate, then the real-name gate', async (t) => {
    await fx.service.control('api', { scenario: 'new' });
    const { host, page } = await open_list(t);
    await page.locator('[data-testid="tunnels-intro"]').waitFor();
    assert.equal(await sub(page), '还没有隧道 · 创建后在这里统一管理');
    assert.equal(await page.locator('.tn-toolbar').count(), 0);
    await page.getByRole('button', { name: '快速上手指南' }).click();
    await toast(page, '已在浏览器中打开上手指南').waitFor();
    assert.deepEqual(
      host.calls_of('plugin:opener|open_url').map((c) => c.args.url),
      ['https://dash.murvex.localhost:18443/'],
    );

    await page.getByRole('button', { name: '新建隧道' }).click();
    await page.getByText('请先购买订阅套餐').waitFor();
    await page.getByRole('button', { name: '前往商店购买' }).click();
    await page.locator('[data-screen="store"]').waitFor();

    // With a plan but no verified identity: the real-name gate; "稍后处理" only closes it.
    const info = JSON.parse((await fx.service.request('https://api.murvex.localhost/user/userInfo')).body).data;
    info.plan_info = { plan_name: 'Corvo 标准版', plan_status: 1, expire_date: Date.now() + 86_400_000 };
    await fx.service.control('api', { userInfo: info });
    await page.goto(`${fx.site.url}#/tunnels`);
    await page.locator('[data-testid="tunnels-intro"]').waitFor();
    await page.getByRole('button', { name: '新建隧道' }).click();
    await page.getByText('请先完成实名认证').waitFor();
    await page.getByRole('button', { name: '稍后处理' }).click();
    await page.getByText('请先完成实名认证').waitFor({ state: 'hidden' });
    assert.equal(await create_dialog(page).count(), 0);
    assert.deepEqual(sent(host, '/user/tunnel/add'), []);
  });
});

describe('list', () => {
  test('local status, filter and search, the remembered view, refresh and the way to a tunnel', async (t) => {
    let statusFails = false;
    const { host, page } = await open_list(t, {
      handlers: {
        frpc_status_all: (_, { host: h }) => {
          if (statusFails) throw '读取失败';
          return Object.fromEntries(h.status);
        },
      },
      before: (h) => {
        h.status.set('tn-dev', 'running');
        h.startedAt.set('tn-dev', Date.now() - 3_700_000);
        h.status.set('tn-banned', 'running');
        h.status.set('tn-flaky', 'errored');
      },
    });
    await page.locator('.tn-row[data-tunnel="tn-dev"]', { hasText: '已连接' }).waitFor();
    assert.equal(await sub(page), '3 条在线 · 共 12 条');
    assert.match(await page.locator('.tn-row[data-tunnel="tn-banned"]').textContent(), /已封禁/);
    assert.match(await page.locator('.tn-row[data-tunnel="tn-flaky"]').textContent(), /异常/);
    assert.match(await page.locator('.tn-row[data-tunnel="tn-web"]').textContent(), /其他设备/);
    assert.deepEqual(await page.locator('.tn-fbtn').allTextContents(), ['全部12', '在线3', '离线9']);

    await page.getByRole('tab', { name: /在线/ }).click();
    assert.deepEqual(await page.locator('.tn-row').evaluateAll((rows) => rows.map((r) => r.dataset.tunnel)), [
      'tn-web',
      'tn-dev',
      'tn a&b',
    ]);
    await page.getByRole('tab', { name: /全部/ }).click();
    await page.getByLabel('搜索隧道').fill('12022');
    assert.deepEqual(await page.locator('.tn-row').evaluateAll((rows) => rows.map((r) => r.dataset.tunnel)), ['tn-web']);
    assert.equal(await page.locator('.tn-table-foot').textContent(), '显示 1 / 12 条隧道');
    assert.deepEqual(await page.locator('.tn-fbtn').allTextContents(), ['全部12', '在线3', '离线9']);
    await page.getByLabel('搜索隧道').fill('');

    await page.getByRole('tab', { name: '卡片视图' }).click();
    const card = page.locator('.tn-card[data-tunnel="tn-dev"]');
    assert.match(await card.textContent(), /深圳 1 · 已运行 01:01/);
    assert.match(await card.textContent(), /本地服务3 个端口127\.0\.0\.1:3000/);
    // Running here: the figure is the subtitle's clock, whatever the service says.
    assert.match(await card.textContent(), /深圳 1 · 已运行 (01:01:\d\d).*客户端Linux端口数3运行时长\1查看详情$/);
    assert.equal(await page.evaluate(() => localStorage.getItem('mx.tunnels.view')), '"cards"');
    await page.reload();
    await page.locator('.tn-card').first().waitFor();

    await page.getByRole('button', { name: '刷新' }).click();
    await toast(page, '已刷新').waitFor();
    statusFails = true;
    const before = host.calls_of('frpc_started_at_all').length;
    await page.getByRole('button', { name: '刷新' }).click();
    await page.waitForFunction(() => !document.querySelector('.tn-toolbar .ant-btn-loading'));
    assert.equal(host.calls_of('frpc_started_at_all').length, before + 1);
    assert.equal(await toast(page, '已刷新').count(), 1);
    await page.locator('.tn-card[data-tunnel="tn-dev"]', { hasText: '已连接' }).waitFor();

    await page.evaluate(() => localStorage.setItem('mx.tunnels.view', '"grid"'));
    await page.reload();
    await page.locator('.tn-row[data-tunnel="tn a&b"]').click();
    await page.locator('[data-screen="tunnel-detail"]').waitFor();
    assert.ok(page.url().endsWith('#/tunnels/tn%20a%26b'));
    assert.deepEqual(await violations(page), []);
  });
});

describe('a long list', () => {
  /** The scrolling body of the list and where an element sits in it (its top, from the body's top). */
  const body = (page) => page.locator('[data-screen="tunnels"] .mx-screen-body');
  const top_in_body = (page, selector) =>
    page.evaluate((sel) => {
      const b = document.querySelector('[data-screen="tunnels"] .mx-screen-body').getBoundingClientRect();
      const r = document.querySelector(sel)?.getBoundingClientRect();
      return r ? { top: Math.round(r.top - b.top), bottom: Math.round(r.bottom - b.top), height: Math.round(b.height) } : null;
    }, selector);
  const scroll_to = (page, y) => body(page).evaluate((el, to) => el.scrollTo(0, to), y);

  test('the toolbar stays on top; the place is kept after a detail screen; no match reads the same in both views', async (t) => {
    await fx.service.control('api', { scenario: 'many' });
    const { page } = await open_list(t);
    await page.locator('.tn-row').nth(40).waitFor();
    await scroll_to(page, 1500);
    // The toolbar is still where it was, and a click on "卡片视图" switches the view.
    assert.deepEqual(await top_in_body(page, '.tn-toolbar').then((r) => r.top), 0);
    // A dialog over the list leaves it in place, while it is open and once it is closed.
    const row = '.tn-row[data-tunnel="tn-030"]';
    const placed = await top_in_body(page, row);
    assert.ok(placed);
    await page.getByRole('button', { name: '新建隧道' }).click();
    await dialog_settled(page);
    assert.deepEqual(await top_in_body(page, row), placed);
    assert.deepEqual(await top_in_body(page, '.tn-toolbar').then((r) => r.top), 0);
    await page.keyboard.press('Escape');
    await create_dialog(page).waitFor({ state: 'detached' });
    assert.deepEqual(await top_in_body(page, row), placed);
    assert.equal(await body(page).evaluate((el) => el.scrollTop), 1500);
    await page.getByRole('tab', { name: '卡片视图' }).click();
    await page.locator('.tn-card').first().waitFor();
    assert.equal(await page.locator('[data-screen="tunnels"]').count(), 1);

    // Coming back from a detail screen: the opened tunnel where it was.
    await scroll_to(page, 2600);
    const card = '.tn-card[data-tunnel="tn-030"]';
    await page.locator(card).scrollIntoViewIfNeeded();
    const before = await top_in_body(page, card);
    await page.locator(card).getByRole('button', { name: '查看详情' }).click();
    await page.locator('[data-screen="tunnel-detail"]').waitFor();
    await page.locator('.td-crumb-back').click();
    await page.locator(card).waitFor();
    const after = await top_in_body(page, card);
    assert.ok(Math.abs(after.top - before.top) <= 1, `at ${after.top}, was at ${before.top}`);
    assert.ok((await body(page).evaluate((el) => el.scrollTop)) > 1000);

    // Nothing matches: the same words in cards and table.
    await page.getByLabel('搜索隧道').fill('没有这条隧道');
    await page.getByText('无匹配的隧道').waitFor();
    assert.equal(await page.locator('.tn-card').count(), 0);
    await page.getByRole('tab', { name: '表格视图' }).click();
    await page.getByText('无匹配的隧道').waitFor();
    assert.equal(await page.locator('.tn-table-foot').textContent(), '显示 0 / 47 条隧道');
  });

  test('a tunnel created at the end of the list is brought into view and marked, even under a filter', async (t) => {
    await fx.service.control('api', { scenario: 'many' });
    const { page } = await open_list(t);
    await page.getByRole('tab', { name: /在线/ }).click();
    await page.getByRole('button', { name: '新建隧道' }).click();
    const dialog = create_dialog(page);
    await dialog.getByLabel('隧道名称').fill('新相机');
    await dialog.getByLabel('本地端口').fill('554');
    await dialog.getByRole('button', { name: '创建', exact: true }).click();
    await toast(page, '隧道创建成功').waitFor();
    const fresh = page.locator('.tn-row.tn-fresh', { hasText: '新相机' });
    await fresh.waitFor();
    // The filter that would hide a stopped tunnel is back on "全部"; the row is shown whole.
    assert.equal(await page.getByRole('tab', { name: /全部/ }).getAttribute('aria-selected'), 'true');
    await page.waitForFunction(() => {
      const b = document.querySelector('[data-screen="tunnels"] .mx-screen-body').getBoundingClientRect();
      const bar = document.querySelector('.tn-toolbar').getBoundingClientRect();
      const r = document.querySelector('.tn-row.tn-fresh')?.getBoundingClientRect();
      return r && r.top >= bar.bottom && r.bottom <= b.bottom;
    });
    await page.screenshot({ path: path.join(ARTIFACTS, 'tunnels-created-many-light.png') });
    await page.locator('.tn-row.tn-fresh').waitFor({ state: 'detached', timeout: 6000 });
  });
});

describe('uptime', () => {
  test('the card, its subtitle and the detail screen show one clock for a tunnel running here', async (t) => {
    const started = Date.now() - 3_723_000;
    const { page } = await open_list(t, {
      before: (h) => {
        h.status.set('tn-dev', 'running');
        h.startedAt.set('tn-dev', started);
      },
    });
    // The page's clock stands still, so that every figure reads the same second.
    await page.clock.setFixedTime(started + 3_723_000);
    await page.getByRole('tab', { name: '卡片视图' }).click();
    const card = page.locator('.tn-card[data-tunnel="tn-dev"]');
    await card.locator('.tn-node-sub', { hasText: '深圳 1 · 已运行 01:02:03' }).waitFor();
    assert.deepEqual(
      await card
        .locator('.tn-card-figs > div')
        .allInnerTexts()
        .then((f) => f.map((x) => x.replace(/\s+/g, ' '))),
      ['客户端 Linux', '端口数 3', '运行时长 01:02:03'],
    );
    await card.getByRole('button', { name: '查看详情' }).click();
    await page.locator('[data-fig="uptime"] .td-fig-value', { hasText: '01:02:03' }).waitFor();
  });
});

describe('screenshots', () => {
  for (const theme of ['light', 'dark']) {
    test(`list, cards, creation and introduction, default and long texts, ${theme}`, async (t) => {
      for (const scenario of ['default', 'long']) {
        await fx.service.control('api', { scenario });
        const { page } = await open_list(t, {
          theme,
          before: (h) => {
            h.status.set(scenario === 'long' ? 'tn-long-2' : 'tn-dev', 'running');
            h.startedAt.set(scenario === 'long' ? 'tn-long-2' : 'tn-dev', Date.now() - 90_061_000);
          },
        });
        await page.locator('.tn-row').first().waitFor();
        await page.screenshot({ path: path.join(ARTIFACTS, `tunnels-table-${scenario}-${theme}.png`) });
        await page.getByRole('tab', { name: '卡片视图' }).click();
        await page.screenshot({ path: path.join(ARTIFACTS, `tunnels-cards-${scenario}-${theme}.png`) });
        await page.getByRole('tab', { name: '表格视图' }).click();

        await page.getByRole('button', { name: '新建隧道' }).click();
        const dialog = create_dialog(page);
        if (scenario === 'long') {
          await dialog.getByLabel('隧道名称').fill('家庭影音服务器远程访问线路');
          await dialog.getByRole('button', { name: /上海电信/ }).click();
          await dialog.getByLabel('备注').fill('客厅电视机顶盒的远程管理端口备用');
          await dialog.getByRole('button', { name: /添加新端口/ }).click();
          await open_card_tab(page, 'HTTPS').click();
          await dialog.getByLabel('子域名').fill('-bad-');
          await dialog.getByRole('button', { name: '创建', exact: true }).click();
          await dialog.getByText('子域名格式不正确').waitFor();
        }
        await dialog_settled(page);
        await page.screenshot({ path: path.join(ARTIFACTS, `tunnels-create-${scenario}-${theme}.png`) });
        await page.getByTitle('关闭').click();
        await create_dialog(page).waitFor({ state: 'detached' });
      }
      await fx.service.control('api', { scenario: 'new' });
      const { page } = await open_list(t, { theme });
      await page.locator('[data-testid="tunnels-intro"]').waitFor();
      await page.screenshot({ path: path.join(ARTIFACTS, `tunnels-intro-${theme}.png`) });
    });
  }
});
