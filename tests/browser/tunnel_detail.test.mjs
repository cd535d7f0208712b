// The tunnel detail screen in Chromium against the development service and the mocked host, whose
// frpc sessions play the development service's scripts: every status of a tunnel (connected,
// connecting, errored and reconnecting, core fault, other device, banned), the live log panel and the
// settings drawer. Screenshots page-detail-<state>-<light|dark>.png in test-artifacts/.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, test } from 'node:test';
import { ARTIFACTS, browser_fixture, open_windows, violations } from './harness.mjs';

const fx = browser_fixture();

/** Waits in the test for a condition on the mocked host. */
async function until(pred, timeout = 20000) {
  const end = Date.now() + timeout;
  while (!pred()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${pred}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

const toast = (page, text) => page.locator('.ant-message-notice', { hasText: text });

/**
 * The console of a fresh context, showing the tunnel `id` once `prepare(host)` has set the host's
 * state (the console opens on the overview first, so the detail's store reads that state).
 */
async function open_detail(t, id, { prepare = () => {}, handlers = {} } = {}) {
  await fx.service.reset();
  const context = await fx.browser.open_context({ colorScheme: 'light', permissions: ['clipboard-read', 'clipboard-write'] });
  t.after(() => context.close());
  // The page follows the system's appearance, so one page shows both themes.
  await context.addInitScript(() => localStorage.setItem('mx-theme', 'system'));
  const host = await open_windows(context, { pageUrl: fx.site.url, service: fx.service, labels: ['console'], handlers });
  const page = host.pages.get('console');
  await page.locator('[data-screen="overview"]').waitFor();
  await prepare(host);
  await page.evaluate((hash) => (location.hash = hash), `#/tunnels/${encodeURIComponent(id)}`);
  await page.locator('[data-screen="tunnel-detail"]').waitFor();
  return { host, page, context };
}

const screen_status = (page) => page.locator('[data-screen="tunnel-detail"]').getAttribute('data-status');

async function wait_status(page, status, timeout = 20000) {
  await page.locator(`[data-screen="tunnel-detail"][data-status="${status}"]`).waitFor({ timeout });
}

/** The chain cells' labels and the two segments' tones. */
const chain = (page) =>
  page.evaluate(() => [
    ...[...document.querySelectorAll('.td-cell-label b')].map((b) => b.textContent),
    ...[...document.querySelectorAll('.td-seg')].map((s) => s.dataset.tone),
  ]);

const figure = (page, name) => page.locator(`[data-fig="${name}"] .td-fig-value`).textContent();

/** Each mapping row: name, protocol, local port, address, state. */
const rows = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('.td-table tbody tr')].map((tr) => [...tr.cells].slice(0, 5).map((c) => c.textContent.trim())),
  );

const log_lines = (page) =>
  page.evaluate(() => [...document.querySelectorAll('.d6-line')].map((l) => [...l.children].map((c) => c.textContent)));

/** Screenshots of the page as it is, in light and in dark. */
async function shots(page, name) {
  await page.mouse.move(0, 0);
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.waitForFunction((dark) => document.documentElement.classList.contains('mx-dark') === dark, scheme === 'dark');
    // The kit's controls fade to the new colours: the shot waits for those transitions to end.
    await page.waitForFunction(() => !document.getAnimations().some((a) => a instanceof CSSTransition && a.playState === 'running'));
    await page.screenshot({ path: path.join(ARTIFACTS, `page-detail-${name}-${scheme}.png`) });
  }
  await page.emulateMedia({ colorScheme: 'light' });
}

const details_loaded = (host) => host.calls_of('api_request').filter((c) => c.args.url.includes('/user/tunnel/detail')).length;

describe('tunnel detail', () => {
  test('connected: start, proxy map, live cleaned log, latency and uptime, stop; the loaders re-run after a local change', async (t) => {
    const { host, page } = await open_detail(t, 'tn-dev');
    assert.equal(await screen_status(page), 'stopped');
    assert.deepEqual(await chain(page), ['离线', '未连', '不达', 'off', 'off']);
    assert.equal(await page.locator('.mx-screen-sub').textContent(), '已停止 · 共 3 条映射');
    await shots(page, 'stopped');

    const loaded = details_loaded(host);
    await page.getByRole('button', { name: '隧道启动' }).dblclick();
    await toast(page, '已发送启动指令').first().waitFor();
    await wait_status(page, 'connected');
    // The mapping without a proxy name follows the service, which counts it online once the
    // loaders re-run after the start.
    await page.locator('.mx-screen-sub', { hasText: '已连接 · 3 条映射（3 在线）' }).waitFor();
    assert.equal(host.calls_of('frpc_sync').length, 1, 'one command for a double click');
    assert.deepEqual(await chain(page), ['活跃', '在线', '可达', 'on', 'on']);
    assert.deepEqual(await rows(page), [
      ['Web 开发', 'TCP', '3000', '127.0.0.1:30080', '在线'],
      ['API', 'HTTPS', '8443', 'api.example.test', '在线'],
      ['tcp:5432', 'TCP', '5432', '—', '在线'],
    ]);
    await page.locator('[data-card="maps"] .td-count', { hasText: '3 / 3 在线' }).waitFor();
    // The node 深圳 1 is 127.0.0.1, which answers ping in 1 ms.
    await page.locator('[data-fig="latency"] .td-fig-value', { hasText: '1 ms' }).waitFor();
    assert.equal(host.calls_of('node_ping').length, 5);
    assert.ok(host.calls_of('node_ping').every((c) => c.args.host === '127.0.0.1'));

    const lines = await log_lines(page);
    assert.match(lines[0][0], /^\d{2}:\d{2}:\d{2}$/);
    assert.ok(
      lines.every(([, , m]) => !m.includes('\x1b') && !/\d{4}-\d{2}-\d{2}/.test(m) && !m.includes('.go:')),
      JSON.stringify(lines),
    );
    assert.deepEqual(
      lines.map(([, lv, m]) => `${lv} ${m.replaceAll(/\[[0-9a-f]{16}\]/g, '[run]')}`),
      [
        'OK [run] login to server success, get run id [run]',
        'INFO [run] proxy added: [p301]',
        'INFO [run] proxy added: [p302]',
        'INFO [run] proxy added: [m303]',
        'OK [run] [p301] start proxy success',
        'OK [run] [p302] start proxy success',
        'OK [run] [m303] start proxy success',
      ],
    );
    assert.equal(await page.locator('.d6-filter').textContent(), '全部7INFO3WARN0');

    const first = await figure(page, 'uptime');
    await page.waitForFunction((was) => document.querySelector('[data-fig="uptime"] .td-fig-value').textContent !== was, first);
    assert.match(await figure(page, 'uptime'), /^00:00:0\d$/);
    await shots(page, 'connected');

    // A line arriving now is appended live, cleaned; another tunnel's line is not.
    const m = '\x1b[1;33m2025-01-02 03:04:05.678 [W] [client/x.go:12] 新的警告\x1b[0m';
    await host.emit('frpc://log', { tunnelId: 'tn-dev', t: Date.now(), lv: 'WARN', m }, 'console');
    await host.emit('frpc://log', { tunnelId: 'tn-web', t: Date.now(), lv: 'ERR', m: 'another tunnel' }, 'console');
    await page.locator('.d6-line.warn', { hasText: '新的警告' }).waitFor();
    assert.equal(await page.locator('.d6-line', { hasText: 'another tunnel' }).count(), 0);

    // The proxy map follows the host's events.
    await host.emit('frpc://proxies', { tunnelId: 'tn-dev', proxies: { p301: false, p302: true } }, 'console');
    await page.locator('[data-card="maps"] .td-count', { hasText: '2 / 3 在线' }).waitFor();

    // The start (stopped -> starting -> running) re-ran the loaders once, a little later.
    // The re-run waits 1.5 s after the page sees the stop, which comes after the click: timed from
    // the click, a slow machine can only lengthen the gap, never shorten it.
    assert.equal(details_loaded(host), loaded + 1);
    const clickedAt = Date.now();
    await page.getByRole('button', { name: '隧道停止' }).click();
    await toast(page, '已发送停止指令').waitFor();
    await wait_status(page, 'stopped');
    await until(() => details_loaded(host) === loaded + 2);
    assert.ok(Date.now() - clickedAt > 1400, `re-ran ${Date.now() - clickedAt} ms after the click on stop`);
    assert.equal(await figure(page, 'uptime'), '00:00:00');
    assert.equal(await figure(page, 'latency'), '—');
    assert.deepEqual(await violations(page), []);
  });

  test('connecting, then errored and reconnecting: the stop button reads "停止重连"; the chain follows', async (t) => {
    const { host, page } = await open_detail(t, 'tn-flaky', { prepare: (h) => h.status.set('tn-flaky', 'starting') });
    await wait_status(page, 'connecting');
    assert.deepEqual(await chain(page), ['连接', '连接', '待连', 'connecting', 'off']);
    await page.getByRole('button', { name: '隧道停止' }).waitFor();
    assert.equal(await figure(page, 'uptime'), '00:00:00');
    await shots(page, 'connecting');
    const told = async (status) => {
      host.status.set('tn-flaky', status);
      await host.emit('frpc://status', { tunnelId: 'tn-flaky', status, detail: null, cause: null }, 'console');
    };
    await told('errored');
    await wait_status(page, 'errored');
    await page.getByRole('button', { name: '停止重连' }).waitFor();
    await shots(page, 'errored');

    // The development service's session of this tunnel: it connects, one proxy fails, the
    // connection drops, frpc exits and the host starts it again.
    await told('stopped');
    await page.getByRole('button', { name: '隧道启动' }).click();
    await wait_status(page, 'connected');
    // Its second proxy fails to start.
    await page.locator('[data-card="maps"] .td-count', { hasText: '1 / 2 在线' }).waitFor();
    await wait_status(page, 'errored');
    assert.deepEqual(await chain(page), ['重连', '故障', '中断', 'fault', 'off']);
    await page.locator('.mx-screen-sub', { hasText: '连接异常 · 共 2 条映射' }).waitFor();
    await page.locator('.d6-line.warn', { hasText: 'connect to server error' }).first().waitFor();
    await page.getByRole('button', { name: '停止重连' }).waitFor();
    await page.locator('.d6-line.err', { hasText: 'login to the server failed' }).first().waitFor();
    // The host reconnects by itself.
    await wait_status(page, 'connected');
    await page.getByRole('button', { name: '隧道停止' }).click();
    await wait_status(page, 'stopped');
    assert.equal(host.calls_of('frpc_stop').length, 1);
    assert.equal(await page.locator('.ant-modal', { hasText: '核心组件无法运行' }).count(), 0);
  });

  test('core fault: the dialog opens once per fault; a failed start asks whether the core can run', async (t) => {
    const { host, page } = await open_detail(t, 'tn-broken');
    await page.getByRole('button', { name: '隧道启动' }).click();
    const dialog = page.locator('.ant-modal', { hasText: '核心组件无法运行' });
    await dialog.waitFor();
    await wait_status(page, 'coreFault');
    await page.locator('.mx-screen-sub', { hasText: '核心组件异常' }).waitFor();
    assert.deepEqual(await chain(page), ['故障', '未连', '中断', 'off', 'off']);
    // With a core fault there is nothing to stop: the start button is back.
    await page.getByRole('button', { name: '隧道启动' }).waitFor();
    await shots(page, 'corefault');
    await dialog.getByRole('button', { name: '我知道了' }).click();
    await dialog.waitFor({ state: 'hidden' });
    await host.emit('frpc://log', { tunnelId: 'tn-broken', t: Date.now(), lv: 'INFO', m: 'still errored' }, 'console');
    await page.locator('.d6-line', { hasText: 'still errored' }).waitFor();
    assert.equal(await dialog.count(), 0, 'not again while the fault stays');

    // "重试启动" starts again; the fault comes back, and the dialog with it.
    await page.getByRole('button', { name: '隧道启动' }).click();
    await dialog.waitFor();
    await dialog.getByRole('button', { name: '重试启动' }).click();
    await until(() => host.calls_of('frpc_sync').length === 3);
    await dialog.waitFor();

    // A start that fails while the core component cannot run opens the dialog and shows no toast;
    // with the core in place the failure is a toast with the host's text.
    let available = false;
    const other = await open_detail(t, 'tn-nonode', { handlers: { frpc_available: () => available } });
    await other.page.getByRole('button', { name: '隧道启动' }).click();
    const fault = other.page.locator('.ant-modal', { hasText: '核心组件无法运行' });
    await fault.waitFor();
    assert.equal(await toast(other.page, '启动失败').count(), 0);
    await fault.getByRole('button', { name: '我知道了' }).click();
    available = true;
    await other.page.getByRole('button', { name: '隧道启动' }).click();
    await toast(other.page, '启动失败：隧道未分配节点，请先迁移到可用节点').waitFor();
  });

  test('another device: disabled start, offline chain and figures, restart row', async (t) => {
    const { page } = await open_detail(t, 'tn-web');
    await wait_status(page, 'otherDevice');
    assert.equal(await page.getByRole('button', { name: '其他设备运行中' }).isDisabled(), true);
    await page.locator('.td-action-note').hover();
    await page.locator('.ant-tooltip', { hasText: '该隧道正在其他设备运行，离线后才能在本机启动' }).waitFor();
    assert.deepEqual(await chain(page), ['离线', '未连', '不达', 'off', 'off']);
    assert.deepEqual([await figure(page, 'latency'), await figure(page, 'uptime'), await figure(page, 'conns')], ['—', '00:00:00', '0']);
    assert.equal(await page.locator('.mx-screen-sub').textContent(), '其他设备连接 · 共 2 条映射');
    await shots(page, 'otherdevice');
    await page.getByRole('button', { name: '隧道设置' }).click();
    const restart = page.locator('.tsd [data-row="restart"]');
    await restart.locator('.tsd-tag', { hasText: '其他设备连接' }).waitFor();
    await restart.getByText('隧道正由其他设备连接，请在该设备重启').waitFor();
    await restart.click();
    assert.equal(await page.locator('.ant-modal', { hasText: '重启隧道' }).count(), 0);
  });

  test('banned: a tunnel running here is stopped once, without a message; only the ban notice shows', async (t) => {
    const { host, page } = await open_detail(t, 'tn-banned', { prepare: (h) => h.status.set('tn-banned', 'running') });
    await page.locator('[data-ban]').waitFor();
    await page.getByText('隧道已被封禁').waitFor();
    await page.getByText('违规内容').waitFor();
    await wait_status(page, 'banned');
    await page.locator('.mx-screen-sub', { hasText: '已封禁 · 端口映射已停止转发 · 共 1 条映射' }).waitFor();
    assert.equal(await page.locator('[data-card]').count(), 0);
    assert.equal(await page.locator('.td-actions button').count(), 1, 'only the gear');
    await until(() => host.status.get('tn-banned') === 'stopped');
    await shots(page, 'banned');
    assert.deepEqual(
      host.calls_of('frpc_stop').map((c) => c.args),
      [{ tunnelId: 'tn-banned' }],
    );
    assert.equal(await page.locator('.ant-message-notice').count(), 0);
    await page.getByRole('button', { name: '隧道设置' }).click();
    const restart = page.locator('.tsd [data-row="restart"]');
    await restart.locator('.tsd-tag', { hasText: '已封禁' }).waitFor();
    await restart.click();
    assert.equal(await page.locator('.ant-modal', { hasText: '重启隧道' }).count(), 0);

    await page.keyboard.press('Escape');
    await page.evaluate(() => (location.hash = '#/tunnels/tn-banned-quiet'));
    await page.getByText('该隧道因违反使用规则被封禁，端口转发已全部停止。').waitFor();
  });

  test('addresses and ids: open, copy, none; an unknown tunnel', async (t) => {
    const { host, page } = await open_detail(t, 'tn-dev');
    // A short name and id, with the whole line for them: both whole, nothing cut.
    assert.deepEqual(
      await page.evaluate(() =>
        ['.td-title-name', '.td-title-id-text'].map((s) => {
          const e = document.querySelector(s);
          return { text: e.textContent, cut: e.scrollWidth > e.clientWidth };
        }),
      ),
      [
        { text: '开发机', cut: false },
        { text: 'tn-dev', cut: false },
      ],
    );
    const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
    await page.getByRole('button', { name: '复制隧道ID' }).click();
    await page.waitForFunction(async () => (await navigator.clipboard.readText()) === 'tn-dev');
    assert.equal(await page.locator('.ant-message-notice').count(), 0);

    await page.locator('.td-addr', { hasText: 'api.example.test' }).click();
    await until(() => host.calls_of('plugin:opener|open_url').length > 0);
    assert.deepEqual(host.calls_of('plugin:opener|open_url')[0].args, { url: 'https://api.example.test' });

    await page.locator('.td-addr', { hasText: '127.0.0.1:30080' }).click();
    await toast(page, '已复制公网地址').waitFor();
    assert.equal(await clipboard(), '127.0.0.1:30080');
    await page.locator('.td-addr', { hasText: '—' }).click();
    await toast(page, '该映射暂无可用公网地址').waitFor();

    await page.locator('.td-cell-under', { hasText: '127.0.0.1' }).focus();
    await page.keyboard.press('Enter');
    await page.waitForFunction(async () => (await navigator.clipboard.readText()) === '127.0.0.1');

    await page.getByPlaceholder('搜索名称 / 端口…').fill('API');
    assert.deepEqual(
      (await rows(page)).map((r) => r[0]),
      ['API'],
    );
    await page.getByPlaceholder('搜索名称 / 端口…').fill('nothing-like-this');
    await page.getByText('无匹配的端口映射').waitFor();

    await page.evaluate(() => (location.hash = '#/tunnels/no-such-tunnel'));
    await page.getByText('隧道不存在或已被删除。').waitFor();
    await page.getByRole('heading', { name: '隧道详情' }).waitFor();
    await page.locator('.td-crumb-back').click();
    await page.locator('[data-screen="tunnels"]').waitFor();
  });

  test('log panel: filter counts, full screen, and the copy format', async (t) => {
    const { host, page } = await open_detail(t, 'tn-dev', {
      prepare: (h) => {
        const at = new Date(2025, 0, 2, 3, 4, 5).getTime();
        h.logs.set('tn-dev', [
          { t: at, lv: 'INFO', m: '2025-01-02 03:04:05 [I] [a.go:1] first' },
          { t: at + 1000, lv: 'ERR', m: '\x1b[31mbroken\x1b[0m' },
          { t: 0, lv: 'WARN', m: '2025-01-02 03:04:07 [W] ' },
          { t: at + 3000, lv: 'OK', m: 'ok line' },
        ]);
      },
    });
    await page.locator('.d6-line', { hasText: 'ok line' }).waitFor();
    assert.deepEqual(await log_lines(page), [
      ['03:04:05', 'INFO', 'first'],
      ['03:04:06', 'ERR', 'broken'],
      ['', 'WARN', ''],
      ['03:04:08', 'OK', 'ok line'],
    ]);
    assert.equal(await page.locator('.d6-filter').textContent(), '全部4INFO1WARN1');
    await page.locator('.d6-chip', { hasText: 'WARN' }).click();
    assert.deepEqual(
      (await log_lines(page)).map((l) => l[1]),
      ['WARN'],
    );
    await page.locator('.d6-chip', { hasText: 'INFO' }).click();
    assert.deepEqual(
      (await log_lines(page)).map((l) => l[1]),
      ['INFO'],
    );
    await page.locator('.d6-chip', { hasText: '全部' }).click();

    // A selection from the middle of the first line into the second copies both rows whole.
    const first = page.locator('.d6-line .d6-m', { hasText: 'first' });
    const second = page.locator('.d6-line .d6-m', { hasText: 'broken' });
    const a = await first.boundingBox();
    const b = await second.boundingBox();
    await page.mouse.move(a.x + 6, a.y + a.height / 2);
    await page.mouse.down();
    await page.mouse.move(b.x + 10, b.y + b.height / 2, { steps: 4 });
    await page.mouse.up();
    await page.keyboard.press('Control+C');
    await page.waitForFunction(async () => (await navigator.clipboard.readText()) === '03:04:05 INFO first\n03:04:06 ERR broken');

    // Full screen: the size tool, Escape, a press outside, a double click on the header.
    const panel = page.locator('[data-log-panel]');
    const small = await panel.boundingBox();
    await page.getByRole('button', { name: '放大', exact: true }).click();
    await page.getByRole('button', { name: '缩小', exact: true }).waitFor();
    await page.waitForFunction((w) => document.querySelector('[data-log-panel]').getBoundingClientRect().width > w + 100, small.width);
    await shots(page, 'log-full');
    await page.waitForTimeout(350);
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: '放大', exact: true }).waitFor();
    await page.waitForTimeout(350);
    await page.locator('.d6-head .d6-title').dblclick();
    await page.getByRole('button', { name: '缩小', exact: true }).waitFor();
    await page.waitForTimeout(350);
    // A press on the header actions keeps it; one elsewhere puts it back.
    await page.getByRole('button', { name: '隧道设置' }).click();
    await page.locator('.tsd-head').waitFor();
    assert.equal(await page.getByRole('button', { name: '缩小', exact: true }).count(), 1);
    await page.keyboard.press('Escape');
    await page.locator('.tsd-head').waitFor({ state: 'hidden' });
    await page.waitForTimeout(350);
    await page.mouse.click(5, 5);
    await page.getByRole('button', { name: '放大', exact: true }).waitFor();
    await page.waitForFunction(
      (w) => Math.abs(document.querySelector('[data-log-panel]').getBoundingClientRect().width - w) < 1,
      small.width,
    );
    assert.ok(host.calls_of('frpc_log_tail').every((c) => c.args.limit === undefined && c.args.tunnelId === 'tn-dev'));
  });
});

describe('settings drawer', () => {
  test('autostart, log folder and size, clearing, refresh, restart and repair', async (t) => {
    const { host, page } = await open_detail(t, 'tn/slash');
    await page.locator('.d6-line').first().waitFor();
    await page.getByRole('button', { name: '隧道设置' }).click();
    const drawer = page.locator('.tsd');
    await drawer.getByText('隧道设置').waitFor();
    await drawer.locator('[data-log-size]', { hasText: /\d+(\.\d)? (B|KB)/ }).waitFor();
    await page.waitForTimeout(400);
    await shots(page, 'drawer');

    // Start with the application: on, then read again as on; off removes the id.
    const autostart = drawer.locator('[data-row="autostart"]');
    await autostart.click();
    await page.waitForFunction(() => document.querySelector('.tsd [data-row="autostart"] .ant-switch-checked'));
    await until(() => host.autostart.includes('tn/slash'));
    await page.keyboard.press('Escape');
    await drawer.locator('.tsd-head').waitFor({ state: 'hidden' });
    await page.getByRole('button', { name: '隧道设置' }).click();
    await autostart.locator('.ant-switch-checked').waitFor();
    await autostart.focus();
    await page.keyboard.press(' ');
    await page.waitForFunction(() => !document.querySelector('.tsd [data-row="autostart"] .ant-switch-checked'));
    await until(() => !host.autostart.includes('tn/slash'));
    assert.deepEqual(
      host.calls_of('frpc_set_autostart').map((c) => c.args),
      [
        { tunnelId: 'tn/slash', on: true },
        { tunnelId: 'tn/slash', on: false },
      ],
    );

    await drawer.locator('[data-row="logdir"]').click();
    await until(() => host.calls_of('frpc_log_reveal').length > 0);
    assert.deepEqual(host.calls_of('frpc_log_reveal')[0].args, { tunnelId: 'tn/slash' });

    // Clearing: at once, without confirmation; the size reads 0 B and the log panel empties.
    await drawer.getByRole('button', { name: '立即清理', exact: true }).click();
    await toast(page, '已清理该隧道日志').waitFor();
    await drawer.locator('[data-log-size]', { hasText: '0 B' }).waitFor();
    assert.equal(await page.locator('.d6-line').count(), 0);
    await page.getByText('暂无运行日志').waitFor();
    assert.equal(host.logs.has('tn/slash'), false);
    await host.emit('frpc://log', { tunnelId: 'tn/slash', t: Date.now(), lv: 'INFO', m: 'the only line' }, 'console');
    await page.locator('.d6-line', { hasText: 'the only line' }).waitFor();
    assert.equal(await page.locator('.d6-line').count(), 1);

    await drawer.locator('[data-row="refresh"]').click();
    await toast(page, '已刷新状态').waitFor();

    await drawer.locator('[data-row="restart"]').click();
    const restart = page.locator('.ant-modal', {
      hasText: '重启会重新加载最新配置（端口增删改后生效）；若隧道正在运行，期间现有连接将中断。',
    });
    await restart.waitFor();
    // The drawer closes before the confirmation opens.
    await drawer.locator('.tsd-head').waitFor({ state: 'hidden' });
    await restart.getByRole('button', { name: '重启' }).click();
    await toast(page, '已发送重启指令').waitFor();
    await restart.waitFor({ state: 'hidden' });
    assert.equal(host.calls_of('frpc_sync').length, 1);

    await page.getByRole('button', { name: '隧道设置' }).click();
    await drawer.locator('[data-row="repair"]').click();
    const repair = page.locator('.ant-modal', { hasText: '修复可同步隧道最新状态，多用于异常关机导致状态显示不正确。' });
    await repair.getByRole('button', { name: '修复' }).click();
    await toast(page, '修复成功').waitFor();
    await repair.waitFor({ state: 'hidden' });
    await fx.service.control('api', { answers: { '/user/tunnel/sync': { code: 40000, msg: '<b>同步</b>太频繁' } } });
    await page.getByRole('button', { name: '隧道设置' }).click();
    await drawer.locator('[data-row="repair"]').click();
    await repair.getByRole('button', { name: '修复' }).click();
    await toast(page, '<b>同步</b>太频繁').waitFor();
    await repair.waitFor({ state: 'hidden' });
    assert.deepEqual(await violations(page), []);
  });

  test('failures: the switch is undone with a toast, and the other log actions report', async (t) => {
    const fail = (text) => () => {
      throw text;
    };
    const { page } = await open_detail(t, 'tn-dev', {
      handlers: { frpc_set_autostart: fail('io'), frpc_log_reveal: fail('no file manager'), frpc_log_clear: fail('busy') },
    });
    await page.getByRole('button', { name: '隧道设置' }).click();
    const drawer = page.locator('.tsd');
    await drawer.locator('[data-row="autostart"]').click();
    await toast(page, '设置开机自启失败').waitFor();
    assert.equal(await drawer.locator('[data-row="autostart"] .ant-switch-checked').count(), 0);
    await drawer.locator('[data-row="logdir"]').click();
    await toast(page, '打开日志目录失败').waitFor();
    const size = await drawer.locator('[data-log-size]').textContent();
    await drawer.locator('[data-row="logsize"]').click();
    await toast(page, '清理日志失败').waitFor();
    assert.equal(await drawer.locator('[data-log-size]').textContent(), size);
  });
});

describe('tunnel dialogs from the detail', () => {
  test('edit and add mappings, rename and migrate over the drawer, delete back to the list', async (t) => {
    const { host, page } = await open_detail(t, 'tn-dev');
    const modal = page.locator('.ant-modal');

    // The edit dialog gets the mapping's own remark: none here, though the row shows "tcp:5432".
    await page.locator('tr', { hasText: 'tcp:5432' }).getByRole('button', { name: '编辑映射' }).click();
    await modal.getByText('修改端口').waitFor();
    assert.equal(await modal.getByLabel('备注').inputValue(), '');
    await modal.getByLabel('备注').fill('数据库');
    await modal.getByRole('button', { name: '确定' }).click();
    await toast(page, '端口已修改').waitFor();
    await page.locator('.td-table tr', { hasText: '数据库' }).waitFor();
    await page.locator('tr', { hasText: 'Web 开发' }).getByRole('button', { name: '编辑映射' }).click();
    await modal.getByText('修改端口').waitFor();
    assert.equal(await modal.getByLabel('备注').inputValue(), 'Web 开发');
    await modal.getByRole('button', { name: '取消' }).click();
    await modal.waitFor({ state: 'hidden' });
    await page.getByRole('button', { name: '添加映射' }).click();
    await modal.getByText('新增端口').waitFor();
    await modal.getByRole('button', { name: '取消' }).click();
    await modal.waitFor({ state: 'hidden' });

    // Rename and migrate open over the open drawer.
    await page.getByRole('button', { name: '隧道设置' }).click();
    const drawer = page.locator('.tsd');
    await drawer.locator('[data-row="rename"]').click();
    await modal.getByText('隧道改名').waitFor();
    await shots(page, 'rename-over-drawer');
    assert.ok(await drawer.locator('.tsd-head').isVisible());
    await modal.getByLabel('隧道名称').fill('开发机 2');
    await modal.getByRole('button', { name: '确定' }).click();
    await toast(page, '已重命名').waitFor();
    await page.locator('.td-title-name', { hasText: '开发机 2' }).waitFor();
    await drawer.locator('.tsd-head-name', { hasText: '开发机 2' }).waitFor();
    await drawer.locator('[data-row="node"]').click();
    await modal.getByText('迁移节点').waitFor();
    assert.ok(await drawer.locator('.tsd-head').isVisible());
    await modal.getByRole('button', { name: '取消' }).click();
    await modal.waitFor({ state: 'hidden' });

    // Deleting closes the drawer first; done, the list shows, and this machine forgets the tunnel.
    await drawer.locator('[data-row="delete"]').click();
    await drawer.locator('.tsd-head').waitFor({ state: 'hidden' });
    await modal.getByText('删除隧道“开发机 2”？').waitFor();
    await modal.getByRole('button', { name: '删除' }).click();
    await toast(page, '隧道已删除').waitFor();
    await page.locator('[data-screen="tunnels"]').waitFor();
    await until(() => host.calls_of('frpc_set_autostart').length === 1);
    assert.deepEqual(host.calls_of('frpc_set_autostart')[0].args, { tunnelId: 'tn-dev', on: false });
    assert.deepEqual(host.calls_of('frpc_stop').at(-1).args, { tunnelId: 'tn-dev' });
    assert.deepEqual(await violations(page), []);
  });
});

describe('long texts', () => {
  test('a long web address: the whole of it in the tooltip, opened by a click, copied by its button; tooltips give way to the drawer', async (t) => {
    const { host, page } = await open_detail(t, 'tn-long-1', { prepare: () => fx.service.control('api', { scenario: 'long' }) });
    t.after(() => fx.service.reset());
    const address = `${'s'.repeat(63)}.a-very-long-label-made-of-exactly-sixty-three-characters-ab-cde.example.test`;
    const cell = page.locator('.td-addr', { hasText: address });
    // Cut on the screen, whole in the tooltip, which stays inside the window.
    assert.ok(await cell.evaluate((el) => el.scrollWidth > el.clientWidth));
    await cell.hover();
    const tip = page.locator('.ant-tooltip:not(.ant-tooltip-hidden)', { hasText: address });
    await tip.waitFor();
    assert.equal(await tip.innerText().then((x) => x.replace(/\s+/g, ' ')), `${address} 点击打开`);
    const box = await tip.boundingBox();
    assert.ok(box.x >= 0 && box.x + box.width <= 1180, JSON.stringify(box));
    await page.screenshot({ path: path.join(ARTIFACTS, 'page-detail-long-address-light.png') });

    await cell.click();
    await until(() => host.calls_of('plugin:opener|open_url').length === 1);
    assert.deepEqual(host.calls_of('plugin:opener|open_url')[0].args, { url: `https://${address}` });
    await page.locator('tr', { has: cell }).getByRole('button', { name: '复制公网地址' }).click();
    await toast(page, '已复制公网地址').waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), address);

    // A tooltip open over the button that opens the drawer closes as the drawer opens.
    const gear = page.getByRole('button', { name: '隧道设置' });
    await gear.hover();
    const gearTip = page.locator('.ant-tooltip:not(.ant-tooltip-hidden)', { hasText: '隧道设置' });
    await gearTip.waitFor();
    await gear.click();
    await page.locator('.tsd-head').waitFor();
    await gearTip.waitFor({ state: 'detached' });
  });

  test('long names, remarks, domains, a long ban reason and markup show as text within the layout', async (t) => {
    await fx.service.reset();
    const context = await fx.browser.open_context({ colorScheme: 'light' });
    t.after(() => context.close());
    await context.addInitScript(() => localStorage.setItem('mx-theme', 'system'));
    const host = await open_windows(context, { pageUrl: fx.site.url, service: fx.service, labels: ['console'] });
    const page = host.pages.get('console');
    await fx.service.control('api', { scenario: 'long' });
    t.after(() => fx.service.reset());
    for (const id of ['tn-long-1', 'tn-long-banned', 'tn-markup']) {
      await page.evaluate((hash) => (location.hash = hash), `#/tunnels/${id}`);
      await page.locator(`[data-screen="tunnel-detail"] .td-title-id`, { hasText: id }).waitFor();
      // Nothing spills out of the window sideways.
      assert.equal(
        await page.evaluate(() => document.querySelector('.td-body').scrollWidth <= document.querySelector('.td-body').clientWidth),
        true,
        id,
      );
      await page.getByRole('button', { name: '隧道设置' }).click();
      await page.locator('.tsd-head').waitFor();
      await page.keyboard.press('Escape');
      await page.locator('.tsd-head').waitFor({ state: 'hidden' });
      await shots(page, `long-${id}`);
    }
    await page.locator('.td-title-name', { hasText: '<b>加粗</b>' }).waitFor();
    assert.equal(await page.title(), 'Murvex');
    assert.deepEqual(await violations(page), []);
  });

  test('a name of 10,000 characters is cut in the header, whole in its tooltip; the id, its copy button and the actions stay in view', async (t) => {
    const list = JSON.parse((await fx.service.request('https://api.murvex.localhost/user/tunnel/list')).body).data;
    for (const [name, width] of [
      ['长'.repeat(10_000), 1180],
      ['x'.repeat(10_000), 800],
    ]) {
      const { page } = await open_detail(t, 'tn-dev', {
        prepare: () => fx.service.control('api', { set: { tunnels: list.map((x) => (x.tunnel_id === 'tn-dev' ? { ...x, name } : x)) } }),
      });
      await page.setViewportSize({ width, height: 720 });
      const controls = ['.td-title-name', '.td-title-id', '[aria-label="复制隧道ID"]', '.td-actions button', '.td-gear'];
      const boxes = await page.evaluate(
        (selectors) => selectors.map((s) => document.querySelector(s).getBoundingClientRect().toJSON()),
        controls,
      );
      for (const [i, box] of boxes.entries())
        assert.ok(box.left >= 216 && box.right <= width, `${controls[i]} at ${width}: ${JSON.stringify(box)}`);
      // The id reads on one line beside the name.
      assert.ok(boxes[1].height < 30, JSON.stringify(boxes[1]));
      await page.locator('.td-title-name').hover();
      const tip = page.locator('.ant-tooltip:not(.ant-tooltip-hidden)', { hasText: name.slice(0, 40) });
      await tip.waitFor();
      const tipBox = await tip.boundingBox();
      assert.ok(tipBox.x >= 0 && tipBox.x + tipBox.width <= width, JSON.stringify(tipBox));
      await page.mouse.move(0, 0);
      await page.screenshot({ path: path.join(ARTIFACTS, `page-detail-long-name-${width}-light.png`) });
    }
  });
});
