// The screens from the keyboard: Tab reaches every control of each screen and of the sidebar, and
// each shows that it has the focus, in light and dark. Screenshots keyboard-<screen>-<theme>.png in
// test-artifacts/.
import assert from 'node:assert/strict';
import path from 'node:path';
import { beforeEach, test } from 'node:test';
import { ARTIFACTS, browser_fixture, drawer_settled, open_console, open_windows, violations } from './harness.mjs';

const fx = browser_fixture();
beforeEach(() => fx.service.reset());

/**
 * How the focused element looks, in the page: its outline and shadow, and for a text field the
 * border and shadow of the kit's frame around it (fields show their focus there). `ring` is
 * whether any of that is drawn at all. Read once the style transitions of both have ended (the
 * kit fades a field's frame in and out), so that a busy machine that has drawn no frame since the
 * focus moved is not read halfway.
 */
async function look_of(e) {
  const FRAMES = '.ant-input-affix-wrapper, .ant-input, .ant-select, .ant-input-number';
  const frame = e.matches('input, textarea') ? (e.parentElement?.closest(FRAMES) ?? (e.matches(FRAMES) ? e : null)) : null;
  const moving = [e, frame].flatMap((x) => x?.getAnimations().filter((a) => a instanceof CSSTransition) ?? []);
  await Promise.race([Promise.allSettled(moving.map((a) => a.finished)), new Promise((r) => setTimeout(r, 3000))]);
  const drawn = (s) => {
    const outline = s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0 && !/rgba\(.*, 0\)$|transparent/.test(s.outlineColor);
    return { outline, text: `${outline ? `${s.outlineStyle} ${s.outlineWidth} ${s.outlineColor}` : 'none'} | ${s.boxShadow}` };
  };
  const own = drawn(getComputedStyle(e));
  const framed = frame ? getComputedStyle(frame) : null;
  const text = `${own.text}${framed ? ` | frame ${framed.borderColor} ${framed.boxShadow}` : ''}`;
  return { text, ring: own.outline || !/^none/.test(own.text.split(' | ')[1]) || !!framed };
}

/**
 * What has the focus: a handle, its name, how it looks, whether it lies in the window, what cuts
 * its ring off and whether something lies over it; `none` when it is the page itself.
 */
async function focused(page) {
  const handle = await page.evaluateHandle(() => document.activeElement);
  const facts = await handle.evaluate((e) => {
    if (!e || e === document.body || e === document.documentElement) return { none: true };
    const r = e.getBoundingClientRect();
    // The ring's outer edge, and the first box around it that cuts it off.
    const s = getComputedStyle(e);
    const out = s.outlineStyle === 'none' ? 0 : Math.max(0, parseFloat(s.outlineWidth) + parseFloat(s.outlineOffset));
    let cut = null;
    for (let p = e.parentElement; p && !cut; p = p.parentElement) {
      const ps = getComputedStyle(p);
      if (ps.overflowX === 'visible' && ps.overflowY === 'visible') continue;
      const b = p.getBoundingClientRect();
      const [x, y] = [p.clientLeft, p.clientTop];
      const clips =
        r.left - out < b.left + x - 0.5 ||
        r.top - out < b.top + y - 0.5 ||
        r.right + out > b.left + x + p.clientWidth + 0.5 ||
        r.bottom + out > b.top + y + p.clientHeight + 0.5;
      if (clips) cut = String(p.className || p.tagName).slice(0, 40);
    }
    // Whatever lies over the middle of it (a sticky toolbar it was scrolled under).
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return {
      none: false,
      cut,
      covered: !!top && !e.contains(top) && !top.contains(e),
      name: (e.getAttribute('aria-label') || e.textContent || e.getAttribute('placeholder') || e.tagName).trim().slice(0, 24),
      inView: r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight,
    };
  });
  return { handle, ...facts, look: facts.none ? null : await handle.evaluate(look_of) };
}

/**
 * Presses Tab (or `key`) from the page's start until the focus has gone round once. Every control
 * reached must show a focus that it does not show unfocused, lie in the window with its ring whole
 * and have nothing over it. Returns the names reached, in order.
 */
async function walk(page, { shoot, key = 'Tab' } = {}) {
  await page.evaluate(() => document.activeElement?.blur());
  const names = [];
  let before = null;
  let first = null;
  let shot = false;
  for (let i = 0; i < 160; i++) {
    await page.keyboard.press(key);
    const now = await focused(page);
    if (before) {
      const after = await before.handle.evaluate(look_of);
      assert.notEqual(after.text, before.look.text, `"${before.name}" looks the same with and without the focus`);
    }
    if (now.none) {
      if (names.length > 0) break;
      before = null;
      continue;
    }
    if (first && (await now.handle.evaluate((e, f) => e === f, first))) break;
    first ??= now.handle;
    assert.ok(now.look.ring, `no focus shown on "${now.name}" (${now.look.text})`);
    assert.ok(now.inView, `"${now.name}" has the focus outside the window`);
    assert.equal(now.cut, null, `the focus ring of "${now.name}" is cut off by "${now.cut}"`);
    assert.ok(!now.covered, `"${now.name}" has the focus under something else`);
    if (shoot?.when(now.name) && !shot) {
      shot = true;
      await page.screenshot({ path: path.join(ARTIFACTS, shoot.file) });
    }
    names.push(now.name);
    before = now;
  }
  return names;
}

const SIDEBAR = ['首页', '隧道', '域名', '商店', '设置', '账号'];

/** Opens a panel over the screen from the keyboard: Tab to the control named `name`, then Enter. */
async function open_by_keyboard(page, name, panel) {
  for (let i = 0; i < 80 && (await focused(page)).name !== name; i++) await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.locator(panel).waitFor();
  // Once the panel has slid in: a control that moves would be seen out of the window.
  await drawer_settled(page);
}

// Each screen, or a panel over it; `has` are controls the walk must reach, `shot` the one it is
// pictured on (else the end of the walk).
const SCREENS = [
  { name: 'overview', hash: '#/', has: [...SIDEBAR, '签到', '续费'] },
  {
    name: 'tunnels',
    hash: '#/tunnels',
    has: [...SIDEBAR, '搜索隧道', '全部12', '卡片视图', '刷新', '新建隧道', '查看详情'],
    shot: '新建隧道',
  },
  {
    name: 'tunnels',
    as: 'tunnel-cards',
    hash: '#/tunnels',
    open: (page) => page.getByRole('tab', { name: '卡片视图' }).click(),
    has: ['新建隧道', '查看详情'],
    shot: '查看详情',
  },
  {
    name: 'tunnel-detail',
    hash: '#/tunnels/tn-dev',
    has: [...SIDEBAR, '隧道', '复制隧道ID', '隧道设置', '添加映射', '编辑映射'],
    shot: '复制隧道ID',
  },
  {
    name: 'tunnel-detail',
    as: 'tunnel-settings',
    hash: '#/tunnels/tn-dev',
    open: (page) => open_by_keyboard(page, '隧道设置', '.tsd-head'),
    has: ['关闭', '开机自启', '删除隧道'],
    shot: '开机自启',
  },
  {
    name: 'overview',
    as: 'messages',
    hash: '#/',
    open: (page) => open_by_keyboard(page, '消息', '.ov-msg-root .ant-drawer-body'),
    has: ['全部已读'],
  },
  { name: 'domains', hash: '#/domains', has: [...SIDEBAR, '添加域名', '验证 DNS'] },
  { name: 'store', hash: '#/store', has: [...SIDEBAR, '套餐订阅', '流量包', 'Corvo', '激活'] },
  { name: 'settings', hash: '#/settings', has: [...SIDEBAR, '刷新', '开机自启动', '清空', '退出登录'], shot: '开机自启动' },
];

for (const theme of ['light', 'dark']) {
  for (const screen of SCREENS) {
    const what = screen.as ?? screen.name;
    test(`${what} (${theme}): Tab reaches every control, and each shows its focus`, async (t) => {
      const { page } = await open_console(fx, t, { theme, hash: screen.hash });
      await page.locator(`[data-screen="${screen.name}"]`).waitFor();
      await page.waitForLoadState('networkidle');
      await screen.open?.(page);
      const file = `keyboard-${what}-${theme}.png`;
      const names = await walk(page, { shoot: screen.shot && { when: (n) => n.startsWith(screen.shot), file } });
      for (const name of screen.has)
        assert.ok(
          names.some((n) => n.startsWith(name)),
          `Tab never reached "${name}": ${JSON.stringify(names)}`,
        );
      if (!screen.shot) await page.screenshot({ path: path.join(ARTIFACTS, file) });
      assert.deepEqual(await violations(page), []);
    });
  }
}

test('the tunnel list scrolled back by Shift+Tab: no control takes the focus under the toolbar', async (t) => {
  const { page } = await open_console(fx, t, { hash: '#/tunnels' });
  await page.locator('[data-screen="tunnels"]').waitFor();
  await page.waitForLoadState('networkidle');
  const names = await walk(page, { key: 'Shift+Tab' });
  assert.ok(names.filter((n) => n === '查看详情').length >= 12, JSON.stringify(names));
  assert.deepEqual(await violations(page), []);
});

test('Escape closes the drawer under a tooltip the pointer rests on, and the tooltip with it', async (t) => {
  const { page } = await open_console(fx, t, { hash: '#/tunnels/tn-dev' });
  await page.locator('[data-screen]').first().waitFor();
  const tooltip = (text) => page.locator('.ant-tooltip:not(.ant-tooltip-hidden)', { hasText: text });

  await page.getByLabel('隧道设置').click();
  await drawer_settled(page);
  await page.locator('.tsd [data-row="logdir"] button').hover();
  await tooltip('在访达中定位本隧道日志').waitFor();
  await page.keyboard.press('Escape');
  await page.locator('.tsd-head').waitFor({ state: 'hidden' });
  await tooltip('在访达中定位本隧道日志').waitFor({ state: 'detached' });

  // With nothing open under it, the tooltip alone goes; the next pointer rest shows one again.
  await page.getByLabel('隧道设置').hover();
  await tooltip('隧道设置').waitFor();
  await page.keyboard.press('Escape');
  await tooltip('隧道设置').waitFor({ state: 'detached' });
  await page.mouse.move(0, 0);
  await page.getByLabel('隧道设置').hover();
  await tooltip('隧道设置').waitFor();
  assert.deepEqual(await violations(page), []);
});

test('the login window: Tab reaches the sign-in and the registration, each showing its focus; Enter registers', async (t) => {
  for (const theme of ['light', 'dark']) {
    const context = await fx.browser.open_context();
    t.after(() => context.close());
    await context.addInitScript((mode) => localStorage.setItem('mx-theme', mode), theme);
    const host = await open_windows(context, { pageUrl: fx.site.url, service: fx.service, labels: ['login'] });
    const page = host.pages.get('login');
    await page.getByText('欢迎回来').waitFor();
    const names = await walk(page, { shoot: { when: (n) => n === '免费注册', file: `keyboard-login-${theme}.png` } });
    assert.deepEqual(names, ['授权登录', '免费注册']);
    await page.keyboard.press('Shift+Tab');
    assert.equal((await focused(page)).name, '免费注册');
    await page.keyboard.press('Enter');
    for (const end = Date.now() + 5000; host.calls_of('plugin:opener|open_url').length === 0; await page.waitForTimeout(25))
      assert.ok(Date.now() < end, 'Enter on 免费注册 opened nothing');
    assert.deepEqual(await violations(page), []);
  }
});
