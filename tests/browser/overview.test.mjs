// The overview screen in Chromium against the development service and the mocked host: live
// tunnel states on the link panel, the empty account, the daily check-in and the message center.
// Screenshots: page-overview-<state>-<light|dark>.png in test-artifacts/.
import assert from 'node:assert/strict';
import path from 'node:path';
import { beforeEach, test } from 'node:test';
import { with_console_screen } from './console-screen.mjs';
import { ARTIFACTS, browser_fixture, open_windows } from './harness.mjs';

const fx = browser_fixture();
beforeEach(() => fx.service.reset());

/** The console window on the overview. */
const with_overview = (options, fn) => with_console_screen(fx, { ...options, screen: 'overview' }, fn);

const shot = (page, name) => page.screenshot({ path: path.join(ARTIFACTS, `page-overview-${name}.png`) });
const toast = (page, text) => page.locator('.ant-message-notice', { hasText: text });
const panel = (page, name) => page.locator(`[data-panel="${name}"]`);
/** Waits until the message center has slid fully in. */
const drawer_in = (page) =>
  page.waitForFunction(() => {
    const r = document.querySelector('.ov-msg-root .ant-drawer-content-wrapper')?.getBoundingClientRect();
    return r && Math.abs(r.right - window.innerWidth) < 1;
  });
const chips = (page) => panel(page, 'live-link').locator('.ov-node-chip-name').allTextContents();

test('live data: the link follows the tunnels running here, three nodes a page; tunnels and nodes', async () => {
  for (const theme of ['light', 'dark']) {
    await with_overview({ theme }, async (page, host) => {
      await page.getByRole('heading', { name: /，138\*\*\*\*8000$/ }).waitFor();
      await page.getByText('5 个节点在线 · 覆盖 5 城').waitFor();
      await page.getByText('全部服务正常').waitFor();
      const live = panel(page, 'live-link');
      // Nothing runs here yet: the tunnels online at the service decide.
      await live.getByText('节点 1–2 / 2').waitFor();
      assert.deepEqual(await chips(page), ['香港 1', '上海 1']);
      await live.getByText('已连通').waitFor();
      assert.deepEqual(await live.locator('.ov-counters b').allTextContents(), ['5 / 7', '5', '2 / 12']);

      // A tunnel started here comes up through the host's events and draws its node.
      await page.evaluate(() =>
        window.__MURVEX_IPC__.invoke('frpc_sync', { tunnelId: 'tn-dev', baseUrl: 'https://api.murvex.localhost:18443' }),
      );
      await live.getByText('节点 1–3 / 3').waitFor();
      await panel(page, 'nodes-tunnels').locator('[data-tunnel="tn-dev"] [aria-label="已连接"]').waitFor();
      if (theme === 'dark') {
        await shot(page, 'live-dark');
        return;
      }
      // Four nodes: two pages; two running tunnels on one node draw it once.
      await host.emit('frpc://status', { tunnelId: 'tn-broken', status: 'running' }, 'console');
      await host.emit('frpc://status', { tunnelId: 'tn-flaky', status: 'running' }, 'console');
      await live.getByText('节点 1–3 / 4').waitFor();
      assert.deepEqual(await chips(page), ['香港 1', '杭州 2', '深圳 1']);
      await live.getByRole('button', { name: '下一批' }).click();
      await live.getByText('节点 4–4 / 4').waitFor();
      assert.deepEqual(await chips(page), ['上海 1']);
      await live.getByRole('button', { name: '下一批' }).click();
      await live.getByText('节点 1–3 / 4').waitFor();
      await live.getByRole('button', { name: '上一批' }).click();
      await live.getByText('节点 4–4 / 4').waitFor();
      // The list shrinks below the page shown: back to the first page.
      for (const id of ['tn-broken', 'tn-flaky', 'tn-web'])
        await host.emit('frpc://status', { tunnelId: id, status: 'stopped' }, 'console');
      await live.getByText('节点 1–2 / 2').waitFor();
      assert.deepEqual(await chips(page), ['香港 1', '深圳 1']);
      assert.equal(await live.getByRole('button', { name: '下一批' }).isDisabled(), true);
      // Growing again, it stays on the first page.
      await host.emit('frpc://status', { tunnelId: 'tn-broken', status: 'running' }, 'console');
      await host.emit('frpc://status', { tunnelId: 'tn-web', status: 'running' }, 'console');
      await live.getByText('节点 1–3 / 4').waitFor();
      for (const id of ['tn-broken', 'tn-web']) await host.emit('frpc://status', { tunnelId: id, status: 'stopped' }, 'console');
      await live.getByText('节点 1–2 / 2').waitFor();
      await shot(page, 'live-light');

      // Tunnels: a dot per status, node and protocol; banned tunnels are marked as such.
      // Online as the tunnel list counts: the two online at the service and 开发机, running here.
      const card = panel(page, 'nodes-tunnels');
      await card.getByText('在线 3 / 12').waitFor();
      await card.getByText('共 12 条隧道 · 3 在线').waitFor();
      assert.equal(await live.locator('.ov-counters b').last().textContent(), '3 / 12');
      assert.equal(await card.locator('[data-tunnel="tn-web"] .mx-dot').getAttribute('aria-label'), '其他设备连接');
      assert.equal(await card.locator('[data-tunnel="tn/slash"] .mx-dot').getAttribute('aria-label'), '已停止');
      assert.equal(await card.locator('[data-tunnel="tn a&b"] .mx-dot').getAttribute('aria-label'), '其他设备连接');
      assert.equal(await card.locator('[data-tunnel="tn-banned"] .mx-dot').getAttribute('aria-label'), '已封禁');
      assert.equal(await card.locator('[data-tunnel="tn-nonode"]').textContent(), '待分配— · TCP');
      // The space before "·" is drawn, not swallowed at the start of the line's tail.
      const gap = await card.locator('[data-tunnel="tn-nonode"] .ov-trail').evaluate((line) => {
        const dot = document.createRange();
        dot.setStart(line.lastElementChild.firstChild, 1);
        dot.setEnd(line.lastElementChild.firstChild, 2);
        return dot.getBoundingClientRect().left - line.firstElementChild.getBoundingClientRect().right;
      });
      assert.ok(gap >= 2, `"·" follows the node name ${gap}px after it`);
      assert.equal(await card.locator('[data-tunnel="tn-hidden"]').count(), 0);

      // Nodes: by availability, tier and load; the search narrows by name or city.
      await card.getByRole('tab', { name: '节点 7' }).click();
      await card.getByText('共 7 个节点 · 5 在线').waitFor();
      assert.deepEqual(await card.locator('[data-node]').evaluateAll((rows) => rows.map((r) => r.dataset.node)), [
        '东京 1',
        '香港 1',
        '杭州 2',
        '深圳 1',
        '上海 1',
        '广州 1',
        '成都 1',
      ]);
      assert.equal(
        await card
          .locator('[data-node="杭州 2"]')
          .innerText()
          .then((t) => t.replace(/\s+/g, ' ')),
        '杭州 2 Corvo 电信 · 在线 150 75%',
      );
      await card.getByPlaceholder('搜索节点 / 城市…').fill('深圳');
      assert.deepEqual(await card.locator('[data-node]').evaluateAll((rows) => rows.map((r) => r.dataset.node)), ['深圳 1']);
      await shot(page, 'nodes-light');
    });
  }
});

test('an empty account, a service that fails everywhere and a missing core component', async () => {
  for (const theme of ['light', 'dark']) {
    await fx.service.control('api', { scenario: 'new' });
    await with_overview({ theme }, async (page) => {
      await page.getByText('尚未建立穿透 · 在「隧道」页新建隧道开始穿透').waitFor();
      const live = panel(page, 'live-link');
      await live.getByText('暂无已连接节点').waitFor();
      await live.getByText('在「隧道」页新建隧道连接开始穿透').waitFor();
      await live.getByText('待连通').waitFor();
      await panel(page, 'nodes-tunnels').getByText('尚未创建隧道').waitFor();
      await panel(page, 'plan').getByText('未订阅套餐').waitFor();
      await panel(page, 'plan').getByText('未订阅', { exact: true }).waitFor();
      await panel(page, 'budget').getByText('0%').waitFor();
      await shot(page, `empty-${theme}`);
      await page.getByRole('tab', { name: '节点 0' }).click();
      await page.getByText('订阅生效后自动分配可用节点').waitFor();
    });
  }

  // A service that fails everywhere: the screen's error beside a sidebar that claims nothing.
  await fx.service.control('api', { scenario: 'default', answers: { '*': { body: '<html>维护中</html>' } } });
  const context = await fx.browser.open_context();
  try {
    const host = await open_windows(context, { pageUrl: fx.site.url, service: fx.service, labels: ['console'] });
    const page = host.pages.get('console');
    await page.locator('[data-testid="screen-error"]').getByText('页面加载失败').waitFor();
    assert.deepEqual(await page.locator('.mx-acct-btn .mx-acct-text > span').allTextContents(), ['—', '—']);
    await shot(page, 'failed-light');
  } finally {
    await context.close();
  }

  // The core component missing turns the status pill.
  await fx.service.control('api', { answers: { '*': null } });
  await with_overview({ handlers: { frpc_available: () => false } }, async (page) => {
    await page.getByText('核心组件缺失').waitFor();
    assert.equal(await page.getByText('全部服务正常').count(), 0);
  });
});

test('check-in: one request per press, the service message or a fallback on failure, then done', async () => {
  await with_overview({}, async (page) => {
    const button = page.getByRole('button', { name: '签到' });
    const steps = [
      [{ code: 40010, msg: '签到活动未开始' }, '签到活动未开始'],
      [{ code: 40010, msg: '' }, '签到失败'],
      [{ status: 502 }, '签到失败，请稍后重试'],
      [{ code: 10000, data: 0 }, '签到成功'],
    ];
    for (const [answer, text] of steps) {
      await fx.service.control('api', { answers: { 'GET /user/checkIn': answer } });
      await button.click();
      await toast(page, text).first().waitFor();
      await page.locator('.ant-message-notice').first().waitFor({ state: 'detached' });
    }
    await fx.service.control('api', { answers: { 'GET /user/checkIn': null } });
    const before = (await fx.service.request('https://api.murvex.localhost/__log').then((r) => JSON.parse(r.body))).length;
    await button.dblclick();
    await toast(page, '签到成功，奖励 512 MB 流量').waitFor();
    await page.getByRole('button', { name: '今日已签到' }).waitFor();
    const log = JSON.parse((await fx.service.request('https://api.murvex.localhost/__log')).body);
    assert.equal(log.slice(before).filter((r) => r.path === '/user/checkIn').length, 1);
    // Done for today: pressing the tick sends nothing.
    await page.getByRole('button', { name: '今日已签到' }).click();
    await page.waitForTimeout(300);
    const after = JSON.parse((await fx.service.request('https://api.murvex.localhost/__log')).body);
    assert.equal(after.filter((r) => r.path === '/user/checkIn').length, steps.length + 1);
  });
});

test('message center: badge, tabs, read marks kept across visits, outside markup shown as text', async () => {
  await fx.service.control('api', { scenario: 'many' });
  for (const theme of ['light', 'dark']) {
    await with_overview({ theme }, async (page) => {
      const bell = page.getByRole('button', { name: '消息' });
      assert.equal(
        await bell
          .locator('.ant-badge-count')
          .innerText()
          .then((t) => t.replace(/\s/g, '')),
        '99+',
      );
      await bell.click();
      const drawer = page.locator('.ov-msg-root');
      await drawer.getByText('消息中心').waitFor();
      await drawer.getByRole('tab', { name: '全部 120' }).waitFor();
      await drawer.getByRole('tab', { name: '未读 120' }).waitFor();
      await drawer.locator('.ov-msg').first().click();
      await drawer.getByRole('tab', { name: '未读 119' }).waitFor();
      await drawer_in(page);
      await shot(page, `messages-${theme}`);
      await drawer.getByRole('button', { name: '全部已读' }).click();
      await drawer.getByRole('tab', { name: '未读', exact: true }).click();
      await drawer.getByText('暂无未读公告').waitFor();
      assert.equal(await drawer.getByRole('button', { name: '全部已读' }).count(), 0);
      // The badge leaves with the kit's animation.
      await bell.locator('.ant-badge-count').waitFor({ state: 'detached' });
      const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('murvex-overview-notice-read-ids')));
      assert.equal(stored.length, 120);
    });
  }

  // The default account's three notices: one read, then the service drops it and adds another.
  await fx.service.control('api', { scenario: 'default' });
  await with_overview({ init: () => localStorage.setItem('murvex-overview-notice-read-ids', '[5, 999]') }, async (page) => {
    await page.getByRole('button', { name: '消息' }).click();
    const drawer = page.locator('.ov-msg-root');
    assert.deepEqual(await drawer.locator('.ov-msg-kind b').allTextContents(), ['活动', '通知', '维护通知']);
    await drawer.getByRole('tab', { name: '未读 2' }).waitFor();
    await drawer.getByText('没有更多消息了').waitFor();
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('murvex-overview-notice-read-ids'))), [5]);
  });

  // Outside text with markup stays text; an empty notice list shows the empty tabs.
  await fx.service.control('api', { scenario: 'long' });
  await with_overview({}, async (page) => {
    await page.getByRole('button', { name: '消息' }).click();
    const drawer = page.locator('.ov-msg-root');
    await drawer.getByText('<b>粗体</b>').first().waitFor();
    assert.equal(await drawer.locator('img, script, b b').count(), 0);
    assert.notEqual(await page.title(), 'pwned');
    await drawer_in(page);
    await shot(page, 'messages-long-light');
  });
  await fx.service.control('api', { scenario: 'new' });
  await with_overview({}, async (page) => {
    await page.getByRole('button', { name: '消息' }).click();
    await page.locator('.ov-msg-root').getByText('暂无公告').waitFor();
  });
});

test('long texts stay on their lines and outside markup stays text', async () => {
  await fx.service.control('api', { scenario: 'long' });
  for (const theme of ['light', 'dark']) {
    await with_overview({ theme }, async (page) => {
      const live = panel(page, 'live-link');
      await live.getByText('节点 1–1 / 1').waitFor();
      // The node's line keeps its load when the provider's name is cut.
      await live.getByText('· 负载 100%').waitFor();
      const card = panel(page, 'nodes-tunnels');
      assert.equal(await card.locator('[data-tunnel="tn-markup"] .ov-row-name').innerText(), '<b>加粗</b>');
      assert.equal(await card.locator('b b, img').count(), 0);
      await panel(page, 'plan').getByText('Zenit 专业版 · 年付企业定制超长套餐名称（含附加流量包）').waitFor();
      // 9 GB of 2048 GB left: under 5 %, the error colour.
      assert.equal(await panel(page, 'budget').locator('[role="meter"]').getAttribute('data-level'), 'error');
      for (const name of ['live-link', 'nodes-tunnels', 'plan', 'budget']) {
        const overflow = await panel(page, name).evaluate((el) => el.scrollWidth - el.clientWidth);
        assert.ok(overflow <= 0, `${name} is wider than its card by ${overflow}px`);
      }
      await shot(page, `long-${theme}`);
    });
  }
});
