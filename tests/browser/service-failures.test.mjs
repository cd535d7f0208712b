// The console when the service fails or answers oddly (the built page in Chromium with the mocked
// host and the development service): every screen against every call it makes and every kind of
// bad answer; refreshes, the creation gate and the tunnel detail during an outage; odd shapes and
// long texts in answers that succeed. Screenshots failures-<what>-<theme>.png in test-artifacts/.
import assert from 'node:assert/strict';
import path from 'node:path';
import { beforeEach, test } from 'node:test';
import { ARTIFACTS, browser_fixture, dialog_settled, drawer_row, open_windows, violations } from './harness.mjs';

const fx = browser_fixture();

/** Paths ("*": every path) whose calls find no service, as when it is down: the host's request fails. */
const unreachable = new Set();
beforeEach(() => {
  unreachable.clear();
  return fx.service.reset();
});

/** The host's time-out for the page's calls in these tests, so that a slow answer times out quickly. */
const TIME_OUT_MS = 1000;

const BAD_ANSWERS = {
  'no service': { unreachable: true },
  'HTTP 500': { status: 500 },
  'a body that is not JSON': { body: '<html>502 Bad Gateway</html>' },
  'an error code': { code: 40000, msg: '服务繁忙' },
  'data of another shape': { code: 10000, data: 'unexpected' },
  'a list of nothing readable': { code: 10000, data: [null, 7] },
  'a slow answer': { delayMs: 3 * TIME_OUT_MS },
};

/** What a screen's error says of each bad answer to its own call: unreachable, or the service's error. */
const FAILURE_LINES = {
  'no service': '无法连接到服务，请检查网络后重试',
  'HTTP 500': '服务返回错误：HTTP 500',
  'a body that is not JSON': '服务返回了无法识别的内容',
  'an error code': '服务返回错误：服务繁忙',
  'data of another shape': '服务返回的数据无法识别',
  'a list of nothing readable': '服务返回的数据无法识别',
  'a slow answer': '连接服务超时，请稍后重试',
};

/** Texts that tell an account it is empty, new or signed out: never shown for a failure. */
const EMPTY_ACCOUNT = [
  '创建你的第一条隧道',
  '添加你的第一个域名',
  '当前未订阅套餐',
  '未订阅套餐',
  '未登录',
  '尚未创建隧道',
  '尚未建立穿透',
  '还没有隧道',
  '还没有域名',
  '隧道不存在或已被删除',
  '请先购买订阅套餐',
  '请先完成实名认证',
];
const BROKEN = /NaN|undefined|\bnull\b|\[object Object\]/;

const text_of = (page, selector) => page.locator(selector).first().textContent();
const toast = (page, text) => page.locator('.ant-message-notice', { hasText: text });

/** Clicks and waits for a new toast with `text` (one that was not there before): the action has ended. */
async function click_for_toast(page, locator, text) {
  await page.evaluate(() => document.querySelectorAll('.ant-message-notice').forEach((e) => (e.dataset.seen = '')));
  await locator.click();
  await page.waitForFunction(
    (t) => [...document.querySelectorAll('.ant-message-notice:not([data-seen])')].some((e) => e.textContent.includes(t)),
    text,
  );
}

/**
 * Each screen: where it is, its own calls (a failure shows its error) and the calls of its parts,
 * each with what the degraded part shows.
 */
const SCREENS = [
  {
    screen: 'overview',
    hash: '#/',
    own: ['/user/userInfo', '/user/tunnel/list'],
    parts: {
      '/user/dashChart': async (page) => assert.equal(await text_of(page, '.ov-bytes-value'), '—'),
      '/user/dashData': async (page) => {
        await page.getByRole('button', { name: '消息' }).click();
        await page.locator('.ov-msg-empty', { hasText: '公告加载失败' }).first().waitFor();
        await page.keyboard.press('Escape');
      },
      '/user/tunnel/nodeView': async (page) => {
        await page.locator('[data-panel="live-link"]').getByText('节点信息加载失败').waitFor();
        assert.equal(await text_of(page, '.mx-screen-sub'), '— 个节点在线 · 覆盖 — 城');
      },
    },
    // Every part that fails also turns the status pill.
    degraded: (page) => page.getByText('部分服务异常').waitFor(),
  },
  {
    screen: 'tunnels',
    hash: '#/tunnels',
    own: ['/user/tunnel/list'],
    parts: {
      '/user/node/able': async (page) => assert.equal(await text_of(page, '.mx-screen-sub'), '2 条在线 · 共 12 条'),
      '/user/userInfo': async (page) => {
        // The gate decides nothing without the account: the failure shows, no gate opens.
        await page.getByRole('button', { name: '新建隧道' }).click();
        await toast(page, '账号信息加载失败，请稍后重试').waitFor();
        assert.equal(await page.locator('.mx-gate').count(), 0);
      },
    },
  },
  {
    screen: 'tunnel-detail',
    hash: '#/tunnels/tn-web',
    // Running here, so that its connections show.
    handlers: { frpc_status: () => 'running' },
    own: ['/user/tunnel/detail'],
    parts: {
      '/user/tunnel/trafficList': async (page) => assert.equal(await text_of(page, '[data-card="traffic"] .td-big'), '—'),
      '/user/tunnel/conns': async (page) => assert.equal(await text_of(page, '[data-fig="conns"] .td-fig-value'), '—'),
    },
  },
  { screen: 'domains', hash: '#/domains', own: ['/user/domain/list'], parts: {} },
  {
    screen: 'store',
    hash: '#/store',
    own: ['/user/planget'],
    parts: { '/user/userInfo': async (page) => assert.equal(await text_of(page, '[data-testid="store-current"]'), '当前订阅 —') },
  },
  {
    screen: 'settings',
    hash: '#/settings',
    own: [],
    parts: { '/user/userInfo': (page) => page.locator('[data-row="account"][data-degraded]').getByText('账号信息加载失败').waitFor() },
  },
];

/** The console in a fresh context (closed when the test ends); page errors are collected in `errors`. */
async function open(t, { hash, theme = 'light', handlers = {} }) {
  const context = await fx.browser.open_context();
  t.after(() => context.close());
  await context.addInitScript((mode) => localStorage.setItem('mx-theme', mode), theme);
  const api_request = (a) => {
    const { pathname } = new URL(a.url);
    if (unreachable.has(pathname) || unreachable.has('*')) throw '请求失败：无法连接到服务器';
    return fx.service.request(a.url, {
      method: a.method,
      headers: a.headers,
      body: a.body,
      timeoutMs: Math.min(a.timeoutMs ?? TIME_OUT_MS, TIME_OUT_MS),
    });
  };
  const host = await open_windows(context, {
    pageUrl: fx.site.url,
    service: fx.service,
    labels: ['console'],
    hash,
    handlers: { api_request, ...handlers },
  });
  const page = host.pages.get('console');
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  return { host, page, errors };
}

/** What holds whatever failed: the sidebar in its place, no broken or empty-account text, no page error. */
async function assert_truthful(page, errors, what) {
  const box = await page.locator('.mx-sidebar').boundingBox();
  assert.deepEqual([box?.x, box?.width], [0, 216], `${what}: the sidebar`);
  const shown = await page.evaluate(() => document.body.innerText);
  assert.doesNotMatch(shown, BROKEN, what);
  for (const t of EMPTY_ACCOUNT) assert.ok(!shown.includes(t), `${what}: "${t}" shown`);
  assert.equal(await page.locator('[data-testid="window-spinner"]').count(), 0, `${what}: the window spinner`);
  assert.deepEqual(errors, [], what);
  assert.deepEqual(await violations(page), [], what);
}

/** The data of the development service's answer to `p` as it stands. */
const served = async (p) => JSON.parse((await fx.service.request(`https://api.murvex.localhost${p}`)).body).data;

/** Every screen of the console by its address. */
const EVERY_SCREEN = [
  ['#/', 'overview'],
  ['#/tunnels', 'tunnels'],
  ['#/tunnels/tn-web', 'tunnel-detail'],
  ['#/domains', 'domains'],
  ['#/store', 'store'],
  ['#/settings', 'settings'],
];

/** Enters each screen in turn and runs `check(hash, screen)` once it shows. */
async function each_screen(page, screens, check) {
  for (const [hash, screen] of screens) {
    await page.evaluate((h) => (location.hash = h), hash);
    await page.locator(`[data-screen="${screen}"]`).waitFor();
    await page.waitForTimeout(300);
    await check(hash, screen);
  }
}

const answer = (path, value) => {
  if (value?.unreachable) unreachable.add(path);
  else unreachable.delete(path);
  return fx.service.control('api', { answers: { [path]: value?.unreachable ? null : value } });
};

for (const { screen, hash, handlers, own, parts, degraded } of SCREENS) {
  test(`${screen}: every call × every bad answer shows the screen's error or degrades its part`, async (t) => {
    const { page, errors } = await open(t, { hash, handlers });
    await page.locator(`[data-screen="${screen}"]`).waitFor();
    for (const path of [...own, ...Object.keys(parts)]) {
      for (const [kind, bad] of Object.entries(BAD_ANSWERS)) {
        const what = `${screen} × ${path} × ${kind}`;
        t.diagnostic(what);
        await answer(path, bad);
        await page.reload();
        if (own.includes(path)) {
          await page.locator('.mx-main [data-testid="screen-error"]').getByText('页面加载失败').waitFor();
          assert.equal(await text_of(page, '.mx-screen-error-why'), FAILURE_LINES[kind], what);
          await assert_truthful(page, errors, what);
          // "重试" loads the screen once the service answers again.
          await answer(path, null);
          await page.getByRole('button', { name: '重试' }).click();
          await page.locator(`[data-screen="${screen}"]`).waitFor();
        } else {
          await page.locator(`[data-screen="${screen}"]`).waitFor();
          await parts[path](page);
          await degraded?.(page);
          await assert_truthful(page, errors, what);
          assert.equal(await page.getByText('全部服务正常').count(), 0, what);
          await answer(path, null);
        }
      }
    }
  });
}

/** The mark of stale data in the content pane. */
const stale_notice = (page) => page.locator('.mx-main [data-testid="stale-notice"]');

test('refreshes report failures and keep what they show; the gate reads the account again', async (t) => {
  const { page, errors } = await open(t, { hash: '#/tunnels' });
  await page.locator('[data-screen="tunnels"]').waitFor();
  const rows = () => page.locator('.tn-table tbody tr, [data-tunnel]').count();
  const before = await rows();
  const refresh = page.getByRole('button', { name: '刷新' });
  for (const bad of Object.values(BAD_ANSWERS)) {
    await answer('/user/tunnel/list', bad);
    await click_for_toast(page, refresh, '刷新失败，请稍后重试');
    assert.equal(await rows(), before);
    assert.equal(await page.locator('[data-testid="screen-error"]').count(), 0);
    await assert_truthful(page, errors, 'tunnels refresh');
  }
  await answer('/user/tunnel/list', null);
  await click_for_toast(page, refresh, '已刷新');

  // The account cannot be read: no gate; once it can, the next press opens the dialog.
  await answer('/user/userInfo', { status: 500 });
  await click_for_toast(page, refresh, '刷新失败，请稍后重试');
  await click_for_toast(page, page.getByRole('button', { name: '新建隧道' }), '账号信息加载失败，请稍后重试');
  assert.equal(await page.locator('.mx-gate').count(), 0);
  await answer('/user/userInfo', null);
  await page.getByRole('button', { name: '新建隧道' }).click();
  await page.locator('.mx-dlg.tn-create').waitFor();
  await page.keyboard.press('Escape');

  // Settings: the account shown stays after a failed refresh, marked; a failure is never "已刷新".
  await page.locator('[data-nav="settings"]').click();
  await page.locator('[data-screen="settings"]').waitFor();
  await answer('/user/userInfo', { code: 40000, msg: { text: '对象' } });
  await click_for_toast(page, page.locator('[data-row="refresh"]').getByRole('button', { name: '刷新' }), '刷新失败，请稍后重试');
  assert.equal(await text_of(page, '.st-account-phone'), '138****8000');
  assert.equal(await text_of(page, '.mx-acct-btn .mx-acct-phone'), '138****8000');
  await stale_notice(page).getByText('数据刷新失败，正在重试…').waitFor();
  assert.equal(await toast(page, '账号状态已刷新').count(), 0);
  await assert_truthful(page, errors, 'settings refresh');
});

test('tunnel detail in an outage: the record and its controls stay, the tunnel stops, the screen recovers by itself', async (t) => {
  const { host, page, errors } = await open(t, { hash: '#/tunnels/tn-dev' });
  const detail = page.locator('[data-screen="tunnel-detail"]');
  await detail.getByText('开发机').first().waitFor();
  await page.getByRole('button', { name: '隧道启动' }).click();
  await page.waitForFunction(() => document.querySelector('[data-screen="tunnel-detail"]')?.dataset.status === 'connected');

  // The service goes away; the reload after the local change fails and keeps the record.
  await answer('*', BAD_ANSWERS['no service']);
  await page.getByRole('button', { name: '隧道停止' }).click();
  await page.waitForFunction(() => document.querySelector('[data-screen="tunnel-detail"]')?.dataset.status === 'stopped');
  await detail.getByText('数据刷新失败，正在重试…').waitFor();
  assert.equal(await text_of(page, '.td-title-name'), '开发机');
  assert.equal(host.status.get('tn-dev'), 'stopped');
  await page.getByRole('button', { name: '隧道启动' }).waitFor();
  await page.locator('.td-gear').click();
  await page.locator('.tsd [data-row="refresh"]').click();
  await toast(page, '刷新失败，请稍后重试').waitFor();
  await page.keyboard.press('Escape');
  await assert_truthful(page, errors, 'detail in an outage');
  for (const theme of ['light', 'dark']) {
    await page.evaluate((mode) => localStorage.setItem('mx-theme', mode), theme);
    await page.evaluate(() => window.dispatchEvent(new StorageEvent('storage', { key: 'mx-theme' })));
    await page.screenshot({ path: path.join(ARTIFACTS, `failures-detail-outage-${theme}.png`) });
  }

  // The service answers again: the timed reload brings the screen back without navigation.
  await answer('*', null);
  await detail.getByText('数据刷新失败，正在重试…').waitFor({ state: 'detached', timeout: 10_000 });
  assert.equal(await page.evaluate(() => location.hash), '#/tunnels/tn-dev');

  // Gone only when a successful answer says so.
  const list = await served('/user/tunnel/list');
  await fx.service.control('api', { set: { tunnels: list.filter((x) => x.tunnel_id !== 'tn-dev') } });
  await page.locator('.td-gear').click();
  await page.locator('.tsd [data-row="refresh"]').click();
  await page.getByText('隧道不存在或已被删除。').waitFor();
  assert.deepEqual(errors, []);
});

test('in an outage the screens shown before keep their data, marked, with "重试" and a retry by itself; a tunnel running here stops from any error', async (t) => {
  const { host, page, errors } = await open(t, { hash: '#/tunnels/tn-dev' });
  await page.getByRole('button', { name: '隧道启动' }).click();
  await page.waitForFunction(() => document.querySelector('[data-screen="tunnel-detail"]')?.dataset.status === 'connected');
  const tunnels_shown = () => page.locator('.mx-main [data-tunnel]').allInnerTexts();
  const shown = {};
  await each_screen(page, EVERY_SCREEN.slice(0, 2), async (hash, screen) => {
    shown[screen] = await tunnels_shown();
  });

  // The service goes away: coming back to each screen shows what it showed, marked as not current.
  await answer('*', BAD_ANSWERS['no service']);
  for (const [hash, screen] of EVERY_SCREEN.slice(0, 2)) {
    await page.evaluate((h) => (location.hash = h), hash);
    await page.locator(`[data-screen="${screen}"] [data-testid="stale-notice"]`).waitFor();
    assert.match(
      await stale_notice(page).innerText(),
      /数据刷新失败，正在重试…\s*无法连接到服务，请检查网络后重试\s*当前显示的是此前加载的数据/,
    );
    assert.deepEqual(await tunnels_shown(), shown[screen], screen);
    assert.ok(shown[screen].length > 2, screen);
    await page.mouse.move(0, 0);
    await page.screenshot({ path: path.join(ARTIFACTS, `failures-kept-${screen}-light.png`) });
    await assert_truthful(page, errors, `${screen} in an outage`);
  }
  for (const theme of ['light', 'dark']) {
    await page.evaluate((mode) => localStorage.setItem('mx-theme', mode), theme);
    await page.evaluate(() => window.dispatchEvent(new StorageEvent('storage', { key: 'mx-theme' })));
    await page.mouse.move(0, 0);
    // The kit's controls fade to the new colours: the shot waits for those transitions to end.
    await page.waitForFunction(() => !document.getAnimations().some((a) => a instanceof CSSTransition && a.playState === 'running'));
    await page.screenshot({ path: path.join(ARTIFACTS, `failures-kept-tunnels-${theme}.png`) });
  }
  // "重试" loads again at once, and the mark stays while the service is away.
  const calls = host.calls_of('api_request').length;
  await stale_notice(page).getByRole('button', { name: '重试' }).click();
  for (let end = Date.now() + 3000; host.calls_of('api_request').length === calls;) {
    assert.ok(Date.now() < end, 'a load after "重试"');
    await page.waitForTimeout(50);
  }
  await stale_notice(page).getByRole('button', { name: '重试' }).waitFor();

  // A screen never shown has only its error, and under it what runs here, which stops from there.
  await page.evaluate(() => (location.hash = '#/tunnels/tn-web'));
  const error = page.locator('.mx-main [data-testid="screen-error"]');
  await error.getByText('无法连接到服务，请检查网络后重试').waitFor();
  const local = error.locator('[data-tunnel="tn-dev"]');
  assert.match(await local.innerText(), /开发机\s*已连接\s*隧道停止/);
  await page.screenshot({ path: path.join(ARTIFACTS, 'failures-local-tunnels-named-dark.png') });
  await local.getByRole('button', { name: '隧道停止' }).click();
  await toast(page, '已发送停止指令').waitFor();
  await local.waitFor({ state: 'detached' });
  assert.equal(host.status.get('tn-dev'), 'stopped');
  assert.equal(await error.locator('.mx-local').count(), 0);

  // The service answers again: a kept screen recovers by itself.
  await page.evaluate(() => (location.hash = '#/tunnels'));
  await page.locator('[data-screen="tunnels"] [data-testid="stale-notice"]').waitFor();
  await answer('*', null);
  await stale_notice(page).waitFor({ state: 'detached', timeout: 10_000 });
  assert.equal(await page.evaluate(() => location.hash), '#/tunnels');
  assert.deepEqual(errors, []);
});

test('a screen shown before shows its data at once while the service is slow, quietly marked, then what the answer gives or what failed', async (t) => {
  // The host's usual time-out here, shortened for the last step.
  let time_out = 10_000;
  const api_request = (a) =>
    fx.service.request(a.url, {
      method: a.method,
      headers: a.headers,
      body: a.body,
      timeoutMs: Math.min(a.timeoutMs ?? time_out, time_out),
    });
  const { page, errors } = await open(t, { hash: '#/domains', handlers: { api_request } });
  const domains = page.locator('[data-screen="domains"] tbody tr[data-domain-id] .mx-dom-name');
  const mark = page.locator('.mx-main [data-testid="refreshing-mark"]');
  await domains.first().waitFor();
  const shown = await domains.allInnerTexts();
  const go = async (nav, screen) => {
    await page.locator(`[data-nav="${nav}"]`).click();
    await page.locator(`[data-screen="${screen}"]`).waitFor();
  };
  await go('tunnel', 'tunnels');

  // A quick answer shows no mark.
  await page.evaluate(() => {
    window.__marked = false;
    new MutationObserver(() => (window.__marked ||= !!document.querySelector('[data-testid="refreshing-mark"]'))).observe(document.body, {
      childList: true,
      subtree: true,
    });
  });
  await go('domain', 'domains');
  assert.deepEqual(await domains.allInnerTexts(), shown);
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => window.__marked), false);

  // A slow answer: the list shown before at once, the mark while it is awaited, then the answer's list.
  await go('tunnel', 'tunnels');
  const served_domains = await served('/user/domain/list');
  await fx.service.control('api', { delayMs: 2500, set: { domains: [{ ...served_domains[0], id: 99, domain: 'later.example.test' }] } });
  await go('domain', 'domains');
  assert.deepEqual(await domains.allInnerTexts(), shown);
  assert.equal(await mark.innerText(), '正在刷新…');
  assert.deepEqual(await domains.allInnerTexts(), shown);
  await mark.waitFor({ state: 'detached' });
  assert.deepEqual(await domains.allInnerTexts(), ['later.example.test']);
  assert.equal(await stale_notice(page).count(), 0);
  await page.mouse.move(0, 0);
  await fx.service.control('api', { delayMs: 0 });

  // An answer slower than the host waits: the list shown before, marked, then marked stale with the time-out.
  await go('tunnel', 'tunnels');
  time_out = TIME_OUT_MS;
  await fx.service.control('api', { delayMs: 3 * TIME_OUT_MS });
  await go('domain', 'domains');
  await mark.waitFor();
  await page.screenshot({ path: path.join(ARTIFACTS, 'failures-refreshing-domains-light.png') });
  await stale_notice(page).getByText('连接服务超时，请稍后重试').waitFor();
  assert.equal(await mark.count(), 0);
  assert.deepEqual(await domains.allInnerTexts(), ['later.example.test']);
  await assert_truthful(page, errors, 'a slow service');
});

test('a first load that fails with nothing known shows the error, and the tunnels running here by id, each stoppable', async (t) => {
  unreachable.add('*');
  // A tunnel that the host started before the console loaded (as the autostart does).
  const handlers = {
    frpc_status_all: (_, { host }) => {
      if (!host.status.size) for (const id of ['tn-dev', 'tn-reconnect']) host.status.set(id, id === 'tn-dev' ? 'running' : 'errored');
      return Object.fromEntries(host.status);
    },
  };
  for (const theme of ['light', 'dark']) {
    const { host, page, errors } = await open(t, { hash: '#/', theme, handlers });
    const error = page.locator('.mx-main [data-testid="screen-error"]');
    await error.locator('[data-tunnel="tn-reconnect"]').waitFor();
    assert.deepEqual(await error.locator('.mx-local-row').allInnerTexts(), [
      'ID tn-dev\n已连接\n隧道停止',
      'ID tn-reconnect\n连接异常\n停止重连',
    ]);
    await page.screenshot({ path: path.join(ARTIFACTS, `failures-local-tunnels-${theme}.png`) });
    if (theme === 'dark') break;
    await error.getByRole('button', { name: '停止重连' }).click();
    await error.locator('[data-tunnel="tn-reconnect"]').waitFor({ state: 'detached' });
    assert.equal(host.status.get('tn-reconnect'), 'stopped');
    assert.equal(host.status.get('tn-dev'), 'running');
    await assert_truthful(page, errors, 'the first load');
  }
});

test('node lists that cannot be loaded say so, with "重试", never "暂无可用节点"; nothing is created before the nodes are known', async (t) => {
  const { host, page, errors } = await open(t, { hash: '#/tunnels' });
  const dialog = page.locator('.ant-modal .mx-dlg.tn-create');
  const failed = dialog.locator('.tn-node-failed', { hasText: '节点信息加载失败' });
  const create = dialog.getByRole('button', { name: '创建', exact: true });
  for (const [kind, bad] of Object.entries(BAD_ANSWERS)) {
    await answer('/user/node/able', bad);
    await page.reload();
    await page.getByRole('button', { name: '新建隧道' }).click();
    // The list's own load failed; the dialog's own load fails as well.
    await failed.waitFor();
    assert.equal(await dialog.getByText('暂无可用节点').count(), 0, kind);
    assert.equal(await create.isDisabled(), true, kind);
    assert.equal(await dialog.locator('.mx-dlg-foot-start').textContent(), '节点信息加载失败', kind);
    await dialog.getByLabel('隧道名称').fill('相机');
    await dialog.getByLabel('本地端口').fill('22');
    await create.click({ force: true });
    assert.equal(host.calls_of('api_request').filter((c) => c.args.method === 'POST').length, 0, kind);
    if (kind === 'HTTP 500') {
      for (const theme of ['light', 'dark']) {
        await page.evaluate((mode) => localStorage.setItem('mx-theme', mode), theme);
        await page.evaluate(() => window.dispatchEvent(new StorageEvent('storage', { key: 'mx-theme' })));
        await page.waitForTimeout(400);
        await page.screenshot({ path: path.join(ARTIFACTS, `failures-create-nodes-${theme}.png`) });
      }
    }
    await assert_truthful(page, errors, kind);
  }
  // "重试" while the service still fails keeps the failure; once it answers, the nodes come.
  await failed.getByRole('button', { name: '重试' }).click();
  await failed.waitFor();
  await answer('/user/node/able', null);
  await failed.getByRole('button', { name: '重试' }).click();
  await dialog.locator('.tn-node', { hasText: '杭州 2' }).waitFor();
  assert.equal(await create.isDisabled(), false);
  await dialog.locator('.tn-node', { hasText: '杭州 2' }).click();
  await create.click();
  await toast(page, '隧道创建成功').waitFor();

  // The migration dialog says the same.
  await answer('/user/node/able', BAD_ANSWERS['HTTP 500']);
  await page.evaluate(() => (location.hash = '#/tunnels/tn-dev'));
  await drawer_row(page, 'node');
  const migrate = page.locator('.ant-modal .mx-dlg.tn-migrate-dlg');
  await migrate.locator('.tn-node-failed', { hasText: '节点信息加载失败' }).waitFor();
  await dialog_settled(page);
  assert.equal(await migrate.getByText('暂无可用节点').count(), 0);
  await answer('/user/node/able', null);
  await migrate.getByRole('button', { name: '重试' }).click();
  await migrate.getByRole('radio', { name: '杭州 2' }).waitFor();
  assert.deepEqual(errors, []);
});

test('a domain list that cannot be loaded says so in the mapping fields, with "重试", never that the account has no domains', async (t) => {
  const { page, errors } = await open(t, { hash: '#/tunnels/tn-dev' });
  const dialog = page.locator('.ant-modal .mx-dlg');
  const failed = dialog.locator('.tn-domain-failed', { hasText: '域名列表加载失败' });
  const http = dialog.locator('.tn-map-card.open .tn-fields > .seg-slide').getByRole('tab', { name: 'HTTP', exact: true });
  for (const [kind, bad] of Object.entries(BAD_ANSWERS)) {
    await answer('/user/domain/list', bad);
    await page.getByRole('button', { name: '添加映射' }).click();
    await http.click();
    await failed.waitFor();
    assert.equal(await dialog.getByText('请先到控制台添加域名').count(), 0, kind);
    if (kind === 'HTTP 500') await page.screenshot({ path: path.join(ARTIFACTS, 'failures-mapping-domains-light.png') });
    await assert_truthful(page, errors, kind);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
  }
  // "重试" once the service answers brings the account's domains.
  await page.getByRole('button', { name: '添加映射' }).click();
  await http.click();
  await failed.waitFor();
  await answer('/user/domain/list', null);
  await failed.getByRole('button', { name: '重试' }).click();
  await failed.waitFor({ state: 'detached' });
  await dialog.getByLabel('顶级域名').click();
  await page.locator('.ant-select-item-option', { hasText: 'example.test' }).first().waitFor();
  assert.deepEqual(errors, []);
});

test('a check-in refused with a message that is no text shows the fallback; a long one stays in its toast', async (t) => {
  const { page, errors } = await open(t, { hash: '#/' });
  await page.locator('[data-screen="overview"]').waitFor();
  await answer('GET /user/checkIn', { code: 40010, msg: { reason: '活动未开始' } });
  await page.getByRole('button', { name: '签到' }).click();
  await toast(page, '签到失败').waitFor();
  await assert_truthful(page, errors, 'check-in');
  await page.screenshot({ path: path.join(ARTIFACTS, 'failures-check-in-light.png') });
  for (const long of ['x'.repeat(10_000), '长'.repeat(10_000)]) {
    await answer('GET /user/checkIn', { code: 40010, msg: long });
    await click_for_toast(page, page.getByRole('button', { name: '签到' }), long.slice(0, 20));
    await page.waitForTimeout(300);
    const box = await toast(page, long.slice(0, 20)).boundingBox();
    assert.ok(box.x >= 0 && box.x + box.width <= 1180 && box.height <= 120, JSON.stringify(box));
    await page.screenshot({ path: path.join(ARTIFACTS, `failures-check-in-long-${long[0]}.png`) });
    await assert_truthful(page, errors, 'check-in');
  }
});

/** The default account's answers with every number as a text of digits. */
async function digits_as_texts() {
  const texts = (v) =>
    typeof v === 'number'
      ? String(v)
      : Array.isArray(v)
        ? v.map(texts)
        : v && typeof v === 'object'
          ? Object.fromEntries(Object.entries(v).map(([k, x]) => [k, texts(x)]))
          : v;
  const answers = {};
  for (const p of [
    '/user/userInfo',
    '/user/tunnel/list',
    '/user/dashChart',
    '/user/dashData',
    '/user/tunnel/nodeView',
    '/user/domain/list',
    '/user/planget',
    '/user/node/able',
  ]) {
    answers[p] = { code: 10000, data: texts(await served(p)) };
  }
  return answers;
}

test('numbers sent as texts read as the same states; no screen shows a broken value', async (t) => {
  await fx.service.control('api', { answers: await digits_as_texts() });
  const { page, errors } = await open(t, { hash: '#/tunnels' });
  await page.locator('[data-screen="tunnels"]').waitFor();
  assert.equal(await text_of(page, '.mx-screen-sub'), '2 条在线 · 共 12 条');
  await page.locator('[data-tunnel="tn-banned"]').getByText('已封禁').waitFor();
  await page.locator('[data-tunnel="tn-web"]').getByText('其他设备').waitFor();
  for (const [nav, screen] of [
    ['home', 'overview'],
    ['domain', 'domains'],
    ['store', 'store'],
    ['settings', 'settings'],
  ]) {
    await page.locator(`[data-nav="${nav}"]`).click();
    await page.locator(`[data-screen="${screen}"]`).waitFor();
    await page.waitForTimeout(300);
    const shown = await page.evaluate(() => document.body.innerText);
    assert.doesNotMatch(shown, BROKEN, screen);
    assert.doesNotMatch(shown, /未订阅|未认证/, screen);
  }
  await page.locator('[data-row="realname"]').getByText('已认证').waitFor();
  assert.deepEqual(errors, []);
});

test('dates that are no dates and texts that are no texts show as empty values', async (t) => {
  const BAD_DATES = ['never', '2026-13-45 99:99', { at: 1 }, 1e300, ''];
  const tunnels = await served('/user/tunnel/list');
  await fx.service.control('api', {
    set: {
      tunnels: tunnels.map((x, i) => ({
        ...x,
        name: i === 0 ? 12345 : i === 1 ? { zh: '对象' } : x.name,
        created_time: BAD_DATES[i % BAD_DATES.length],
        ...(x.tun_conns_info && { tun_conns_info: { ...x.tun_conns_info, created_time: 'yesterday', client_os: ['Linux'] } }),
      })),
      domains: BAD_DATES.map((created_time, i) => ({
        id: i + 1,
        domain: i ? `d${i}.example.test` : 7,
        note: { n: i },
        type: 1,
        created_time,
      })),
      notices: [{ id: 1, title: { t: 1 }, content: 42 }, null, 'x'],
    },
    userInfo: {
      personal_info: { phone_number: 13800138000, avatar: {}, check_in_status: 'twice', auth_status: '1' },
      plan_info: {
        plan_name: ['标准版'],
        expire_date: String(Date.now() + 30 * 86_400_000),
        plan_status: 1,
        used_traffic: 'lots',
        plan_traffic: {},
      },
    },
  });
  const { page, errors } = await open(t, { hash: '#/' });
  await each_screen(page, EVERY_SCREEN, async (hash, screen) => {
    if (['overview', 'domains', 'settings'].includes(screen)) {
      await page.screenshot({ path: path.join(ARTIFACTS, `failures-odd-values-${screen}-light.png`) });
    }
    assert.equal(await page.locator('[data-testid="screen-error"]').count(), 0, hash);
    await assert_truthful(page, errors, hash);
    // No domain has a date that can be read: none shows one.
    if (screen === 'domains')
      assert.deepEqual(
        await page.locator('tbody .mx-dom-time').allTextContents(),
        BAD_DATES.map(() => '—'),
      );
  });
  await page.locator('[data-row="realname"]').getByText('已认证').waitFor();
  assert.equal(await page.locator('.mx-sidebar .mx-acct-phone').textContent(), '—');
});

test('texts of 10,000 characters are cut on their line; the sidebar stays in its place', async (t) => {
  const long = 'x'.repeat(10_000);
  const wide = '长'.repeat(10_000);
  const [tunnels, plans] = [await served('/user/tunnel/list'), await served('/user/planget')];
  await fx.service.control('api', {
    set: {
      tunnels: tunnels.map((x, i) => ({ ...x, name: i % 2 ? wide : long, banned_reason: long })),
      domains: [{ id: 1, domain: long, note: wide, type: 1, created_time: Date.now() }],
      plans: plans.map((x, i) => ({ ...x, name: i % 2 ? wide : long, simple_desc: long, level_name: wide, tag: [long, wide] })),
      notices: [{ id: 1, title: wide, content: long }],
    },
    userInfo: {
      personal_info: { phone_number: long, auth_status: 1 },
      plan_info: { plan_name: wide, expire_date: Date.now() + 1e10, plan_status: 1 },
    },
  });
  const { page, errors } = await open(t, { hash: '#/' });
  await each_screen(page, [...EVERY_SCREEN, ['#/tunnels/tn-banned', 'tunnel-detail']], async (hash, screen) => {
    const fit = await page.evaluate(() => {
      const title = document.querySelector('.mx-screen-title');
      return {
        page: document.documentElement.scrollWidth <= innerWidth && document.body.scrollWidth <= innerWidth,
        main: document.querySelector('.mx-main').getBoundingClientRect().right <= innerWidth,
        title: title.getBoundingClientRect().right <= innerWidth,
      };
    });
    assert.deepEqual(fit, { page: true, main: true, title: true }, hash);
    if (screen === 'store') {
      assert.ok((await page.locator('[data-testid="store-current"]').boundingBox()).height < 40);
      assert.ok((await page.locator('.mx-plan-card').first().boundingBox()).height < 600);
      // Each tier's name is cut inside its chip: the chip's own end (padding and border) stays after it.
      const ends = await page
        .locator('.mx-store-tier')
        .evaluateAll((chips) =>
          chips.map((c) => c.getBoundingClientRect().right - c.querySelector('.mx-store-tier-name').getBoundingClientRect().right),
        );
      assert.ok(ends.length > 0 && ends.every((end) => end >= 12), JSON.stringify(ends));
    }
    await assert_truthful(page, errors, hash);
    if (screen === 'overview' || screen === 'store') {
      await page.screenshot({ path: path.join(ARTIFACTS, `failures-long-texts-${screen}-light.png`) });
    }
  });
  await page.evaluate(() => (location.hash = '#/'));
  await page.getByRole('button', { name: '消息' }).click();
  const notice = page.locator('.ov-msg-root .ov-msg', { hasText: long.slice(0, 20) });
  await notice.waitFor();
  await page.waitForTimeout(500);
  const box = await notice.boundingBox();
  assert.ok(box.x >= 216 && box.x + box.width <= 1180, JSON.stringify(box));
  await page.screenshot({ path: path.join(ARTIFACTS, 'failures-long-texts-notices-light.png') });
  await assert_truthful(page, errors, 'notices');
});

test('screenshots of the error states', async (t) => {
  for (const theme of ['light', 'dark']) {
    await answer('/user/tunnel/list', { status: 500 });
    const { page } = await open(t, { hash: '#/tunnels', theme });
    await page.locator('[data-testid="screen-error"]').waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, `failures-screen-error-${theme}.png`) });
    // The service's message of 10,000 characters is cut to a few lines inside the content pane.
    await answer('/user/tunnel/list', { code: 40000, msg: '长'.repeat(10_000) });
    await page.getByRole('button', { name: '重试' }).click();
    await page.locator('.mx-screen-error-why', { hasText: '服务返回错误：长长' }).waitFor();
    const why = await page.locator('.mx-screen-error-why').boundingBox();
    assert.ok(why.x >= 216 && why.x + why.width <= 1180 && why.height < 100, JSON.stringify(why));
    await page.screenshot({ path: path.join(ARTIFACTS, `failures-screen-error-long-${theme}.png`) });
    await fx.service.control('api', {
      answers: { '/user/tunnel/list': null, '/user/tunnel/nodeView': { body: '<html>' }, '/user/dashChart': { status: 500 } },
    });
    await page.evaluate(() => (location.hash = '#/'));
    await page.getByText('部分服务异常').waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, `failures-overview-degraded-${theme}.png`) });
    await fx.service.control('api', { answers: { '/user/userInfo': { status: 500 } } });
    await page.reload();
    await page.evaluate(() => (location.hash = '#/settings'));
    await page.getByText('账号信息加载失败').waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, `failures-settings-degraded-${theme}.png`) });
    await fx.service.reset();
  }
});
