// The built page in Chromium with the host's policy, a mocked host bridge and the fake service.
import assert from 'node:assert/strict';
import path from 'node:path';
import { beforeEach, describe, test } from 'node:test';
import { ARTIFACTS, browser_fixture, open_windows, violations } from './harness.mjs';

const fx = browser_fixture();
let site, service, browser;

beforeEach(() => {
  ({ site, service, browser } = fx);
  return service.reset();
});

async function with_context(options, fn) {
  const context = await browser.open_context(options);
  try {
    await fn(context);
  } finally {
    await context.close();
  }
}

async function no_violations(host) {
  for (const page of host.pages.values()) assert.deepEqual(await violations(page), []);
}

const toast = (page, text) => page.locator('.ant-message-notice', { hasText: text });

describe('page shell', () => {
  test('first paint is already dark with mx-theme=system under a dark colour scheme', async () => {
    for (const [stored, scheme, dark] of [
      ['system', 'dark', true],
      ['system', 'light', false],
      ['dark', 'light', true],
      ['Dark', 'dark', false],
      [null, 'dark', false],
    ]) {
      await with_context({ colorScheme: scheme }, async (context) => {
        const page = await context.newPage();
        // Only the inline script may run: the main script is refused.
        await page.route('**/assets/*.js', (r) => r.abort());
        await page.addInitScript((v) => {
          if (v === null) localStorage.removeItem('mx-theme');
          else localStorage.setItem('mx-theme', v);
        }, stored);
        await page.goto(site.url);
        const cls = await page.evaluate(() => document.documentElement.classList.contains('mx-dark'));
        assert.equal(cls, dark, `mx-theme=${stored} scheme=${scheme}`);
      });
    }
  });

  test('theme chosen in one window reaches the other and its native appearance', async () => {
    await with_context({}, async (context) => {
      const host = await open_windows(context, { pageUrl: site.url, service });
      const login = host.pages.get('login');
      const consolePage = host.pages.get('console');
      await consolePage.getByText('首页').first().waitFor();
      await consolePage.evaluate(() => localStorage.setItem('mx-theme', 'dark'));
      await login.waitForFunction(() => document.documentElement.classList.contains('mx-dark'));
      assert.ok(host.calls_of('set_window_theme').some((c) => c.label === 'login' && c.args.mode === 'dark'));
      await no_violations(host);
    });
  });
});

describe('login window', () => {
  test('states, sso-error toasts and the back button', async () => {
    let release;
    await with_context({}, async (context) => {
      const host = await open_windows(context, {
        pageUrl: site.url,
        service,
        labels: ['login'],
        handlers: {
          sso_begin: () => new Promise((r) => (release = r)),
        },
      });
      const page = host.pages.get('login');
      await page.getByText('欢迎回来').waitFor();
      await page.screenshot({ path: path.join(ARTIFACTS, 'page-login-light.png') });
      await page.getByRole('button', { name: /授权登录/ }).click();
      await page.getByText('正在打开浏览器…').waitFor();
      assert.deepEqual(host.calls_of('sso_begin')[0].args, { dashboardUrl: 'https://dash.murvex.localhost:18443', apiUrl: 'https://api.murvex.localhost:18443' });
      release(null);
      await page.getByText('请在浏览器中完成登录').waitFor();
      await page.waitForFunction(() => window.__mockListenerCount('sso-error') === 1);

      for (const [code, text] of [['timeout', '登录超时，请重试'], [undefined, '登录失败，请重试']]) {
        await host.emit('sso-error', code === undefined ? {} : { code });
        await toast(page, text).waitFor();
        await page.getByText('欢迎回来').waitFor();
        assert.equal(await page.evaluate(() => window.__mockListenerCount('sso-error')), 0);
        await page.getByRole('button', { name: /授权登录/ }).click();
        release(null);
        await page.getByText('请在浏览器中完成登录').waitFor();
      }

      await page.getByRole('button', { name: '返回' }).click();
      await page.getByText('欢迎回来').waitFor();
      assert.ok(host.calls_of('sso_cancel').length >= 1);
      await host.emit('sso-error', { code: 'banned' });
      await page.waitForTimeout(300);
      assert.equal(await toast(page, '该账号已被封禁').count(), 0);
      await no_violations(host);
    });
  });

  test('a failing sso_begin shows the host text and returns to the start', async () => {
    await with_context({}, async (context) => {
      const host = await open_windows(context, {
        pageUrl: site.url, service, labels: ['login'],
        handlers: { sso_begin: () => { throw '启动本地回调服务失败：端口不可用'; } },
      });
      const page = host.pages.get('login');
      await page.getByRole('button', { name: /授权登录/ }).click();
      await toast(page, '启动本地回调服务失败：端口不可用').waitFor();
      await page.getByText('欢迎回来').waitFor();
    });
  });
});

describe('console window', () => {
  test('navigation, screenshots, account menu and logout confirmation', async () => {
    for (const scheme of ['light', 'dark']) {
      await with_context({ colorScheme: scheme }, async (context) => {
        await context.addInitScript(() => localStorage.setItem('mx-theme', 'system'));
        const host = await open_windows(context, { pageUrl: site.url, service });
        const page = host.pages.get('console');
        await page.locator('[data-screen="overview"]').waitFor();
        await page.getByText('138****8000').first().waitFor();
        await page.screenshot({ path: path.join(ARTIFACTS, `page-console-${scheme}.png`) });
        if (scheme === 'dark') {
          await host.pages.get('login').screenshot({ path: path.join(ARTIFACTS, 'page-login-dark.png') });
          return;
        }

        await page.locator('[data-nav="tunnel"]').click();
        await page.locator('[data-screen="tunnels"]').waitFor();
        assert.equal(await page.evaluate(() => location.hash), '#/tunnels');
        assert.equal(await page.locator('[data-nav="tunnel"]').getAttribute('aria-current'), 'page');

        await page.evaluate(() => (location.hash = '#/no/such/route'));
        await page.waitForFunction(() => location.hash === '#/');
        await page.evaluate(() => (location.hash = '#/tunnels/tn%2Fslash'));
        await page.locator('[data-screen="tunnel-detail"]').waitFor();
        const log = await (await service.request('https://api.murvex.localhost/__log')).body;
        assert.ok(JSON.parse(log).some((r) => r.path === '/user/tunnel/detail' && r.query === '?tunnel_id=tn%2Fslash'));
        assert.ok(JSON.parse(log).every((r) => !('authorization' in r.headers)));

        // While the store's data is on its way the store item is already highlighted.
        await service.control('api', { delayMs: 1500 });
        await page.locator('[data-nav="store"]').click();
        await page.locator('[data-testid="content-spinner"]').waitFor();
        assert.equal(await page.locator('[data-nav="store"]').getAttribute('aria-current'), 'page');
        await page.locator('[data-screen="store"]').waitFor();
        await service.control('api', { delayMs: 0 });

        await page.getByRole('button', { name: '账号', exact: true }).click();
        const menu = page.getByRole('menu');
        await menu.getByText('已认证').waitFor();
        await menu.getByRole('menuitem', { name: '退出登录' }).click();
        await page.getByText('确认退出登录？').waitFor();
        await page.getByText('退出后本机运行中的隧道将全部停止，需重新登录后再启动。').waitFor();
        await page.locator('.mx-dlg-foot').getByRole('button', { name: '退出登录' }).click();
        await page.locator('[data-testid="window-spinner"]').waitFor();
        assert.equal(host.calls_of('logout').length, 1);
        assert.deepEqual(host.calls_of('switch_window').map((c) => c.args.target), ['login']);
        const logoutEmits = host.calls_of('plugin:event|emit_to').filter((c) => c.args.event === 'session-logout');
        assert.equal(logoutEmits.length, 2);
        assert.ok(logoutEmits.every((c) => c.args.target === 'login'));
        await no_violations(host);
      });
    }
  });

  // From the account menu and from the settings screen: the confirmation waits for the host's
  // answer, busy and sent once; a failure shows the toast, and the next try logs out.
  for (const [from, hash, ask] of [
    [
      'the account menu',
      '',
      async (page) => {
        await page.getByRole('button', { name: '账号', exact: true }).click();
        await page.getByRole('menu').getByRole('menuitem', { name: '退出登录' }).click();
      },
    ],
    ['the settings screen', '#/settings', (page) => page.locator('.st-logout').click()],
  ]) {
    test(`logout from ${from} shows its wait until the host answers; a failure can be tried again`, async () => {
      await with_context({}, async (context) => {
        // The first logout answers only when the test says so, with a failure; the next succeeds.
        let answer;
        const held = new Promise((resolve) => (answer = resolve));
        let calls = 0;
        const host = await open_windows(context, {
          pageUrl: site.url,
          service,
          labels: ['console'],
          hash,
          handlers: {
            logout: async (_args, { host }) => {
              calls += 1;
              if (calls === 1) {
                await held;
                throw '退出登录失败：密钥环没有应答';
              }
              host.session = false;
              return null;
            },
          },
        });
        const page = host.pages.get('console');
        await page.locator('[data-screen]').first().waitFor();
        const dialog = page.locator('.mx-dlg', { hasText: '确认退出登录？' });
        const confirm = dialog.locator('.mx-dlg-foot').getByRole('button', { name: '退出登录' });

        await ask(page);
        await confirm.click();
        await page.waitForFunction(() => document.querySelector('.mx-dlg .ant-btn-loading') !== null);
        // Still asking after a while: busy, not closable, and a second press sends nothing.
        await page.waitForTimeout(800);
        assert.equal(await dialog.count(), 1);
        assert.ok(await dialog.getByRole('button', { name: '取消' }).isDisabled());
        await page.keyboard.press('Escape');
        await confirm.click({ force: true });
        await page.waitForTimeout(200);
        assert.equal(await dialog.count(), 1);
        assert.equal(host.calls_of('logout').length, 1);

        answer();
        await toast(page, '退出登录失败，请重试').waitFor();
        await dialog.waitFor({ state: 'detached' });
        assert.equal(host.calls_of('switch_window').length, 0);
        assert.equal(await page.locator('[data-testid="window-spinner"]').count(), 0);

        await ask(page);
        await confirm.click();
        await page.locator('[data-testid="window-spinner"]').waitFor();
        assert.equal(host.calls_of('logout').length, 2);
        assert.deepEqual(
          host.calls_of('switch_window').map((c) => c.args.target),
          ['login'],
        );
        await no_violations(host);
      });
    });
  }

  test('in a window as narrow as an 800 × 600 screen allows, no screen\'s content sticks out of its card', async () => {
    // Elements in the flow that reach past the side of a parent that does not clip them; placed
    // marks (badges, the sparkline's dot) and the drawing inside icons may.
    const sticking_out = () => {
      const out = [];
      for (const e of document.querySelectorAll('.mx-main *')) {
        const parent = e.parentElement;
        if (e.closest('svg') !== e && e.closest('svg')) continue;
        if (['absolute', 'fixed'].includes(getComputedStyle(e).position)) continue;
        if (getComputedStyle(parent).overflowX !== 'visible') continue;
        const r = e.getBoundingClientRect();
        const p = parent.getBoundingClientRect();
        if (r.width && r.height && (r.right > p.right + 1 || r.left < p.left - 1)) out.push(`${e.className?.baseVal ?? e.className} in ${parent.className}`);
      }
      return out;
    };
    await with_context({ viewport: { width: 800, height: 560 } }, async (context) => {
      const host = await open_windows(context, { pageUrl: site.url, service, labels: ['console'] });
      const page = host.pages.get('console');
      for (const [hash, screen, shot] of [
        ['#/', 'overview', 'page-narrow-overview'],
        ['#/tunnels', 'tunnels', null],
        ['#/tunnels/tn-web', 'tunnel-detail', 'page-narrow-detail'],
        ['#/domains', 'domains', null],
        ['#/store', 'store', null],
        ['#/settings', 'settings', null],
      ]) {
        await page.evaluate((h) => (location.hash = h), hash);
        await page.locator(`[data-screen="${screen}"]`).waitFor();
        await page.locator('[data-testid="content-spinner"]').waitFor({ state: 'detached' });
        await page.waitForTimeout(600);
        assert.deepEqual(await page.evaluate(sticking_out), [], `${screen} at 800 px`);
        if (shot) await page.screenshot({ path: path.join(ARTIFACTS, `${shot}.png`), fullPage: true });
      }
    });
  });

  test('real-name verification through the browser handoff', async () => {
    await with_context({}, async (context) => {
      await service.control('api', { userInfo: { personal_info: { phone_number: '137****0001', auth_status: 0 } } });
      let opens = 0;
      const host = await open_windows(context, {
        pageUrl: site.url,
        service,
        labels: ['console'],
        handlers: {
          'plugin:opener|open_url': () => {
            opens += 1;
            if (opens === 1) throw '无法打开';
            return null;
          },
        },
      });
      const page = host.pages.get('console');
      await page.getByText('未订阅套餐').first().waitFor();
      await page.getByRole('button', { name: '账号', exact: true }).click();
      await page.getByRole('menuitem', { name: '实名认证' }).click();
      assert.equal(await page.getByRole('menu').count(), 0);
      const dialog = page.locator('.ant-modal');
      await dialog.getByText('实名认证').waitFor();
      await dialog.getByRole('button', { name: '前往浏览器办理' }).click();
      await toast(page, '打开浏览器失败，请手动访问 dash.murvex.localhost:18443').waitFor();
      await dialog.getByRole('button', { name: '前往浏览器办理' }).click();
      await toast(page, '已打开浏览器').waitFor();
      await dialog.getByRole('button', { name: '重新打开浏览器' }).waitFor();
      assert.deepEqual(host.calls_of('plugin:opener|open_url').map((c) => c.args), [
        { url: 'https://dash.murvex.localhost:18443/account/verify' },
        { url: 'https://dash.murvex.localhost:18443/account/verify' },
      ]);
      await service.control('api', { userInfo: { personal_info: { phone_number: '137****0001', auth_status: 1 } } });
      await dialog.getByRole('button', { name: '我已完成，刷新' }).click();
      await toast(page, '已刷新实名状态').waitFor();
      await page.locator('.ant-modal-wrap').waitFor({ state: 'hidden' });
      await page.getByRole('button', { name: '账号', exact: true }).click();
      await page.getByRole('menu').getByText('已认证').waitFor();
      await no_violations(host);
    });
  });

  test('an expired session shows one toast and hands over to the login window', async () => {
    await with_context({}, async (context) => {
      const host = await open_windows(context, { pageUrl: site.url, service });
      const page = host.pages.get('console');
      const login = host.pages.get('login');
      await page.locator('[data-screen="overview"]').waitFor();
      await service.control('api', { code: 30005 });
      // Several calls answer 30005 at once (the tunnels loader makes three).
      await page.locator('[data-nav="tunnel"]').click();
      await toast(login, '登录已失效，请重新登录').waitFor();
      await page.locator('[data-testid="window-spinner"]').waitFor();
      await page.waitForTimeout(300);
      assert.equal(host.calls_of('logout').length, 1);
      assert.equal(host.calls_of('plugin:event|emit').filter((c) => c.args.event === 'session-expired').length, 1);
      assert.ok(host.calls_of('switch_window').some((c) => c.label === 'console' && c.args.target === 'login'));
      assert.equal(await toast(login, '登录已失效，请重新登录').count(), 1);

      // A new sign-in: the host restores the session and the console comes back.
      await service.reset();
      host.session = true;
      await host.emit('session-restored');
      await page.locator('[data-nav="home"]').waitFor();
      await no_violations(host);
    });
  });

  test('an update is offered, downloaded with progress and installed', async () => {
    let finish;
    await with_context({}, async (context) => {
      const host = await open_windows(context, {
        pageUrl: site.url,
        service,
        hash: '#/settings',
        handlers: {
          'plugin:updater|check': () => ({ version: '2.1.0', currentVersion: '2.0.5', date: '2026-12-01', body: '## 新功能\n- **更快** 的启动\n- 修复问题', rid: 7 }),
          'plugin:updater|download_and_install': (args, { host: h }) => {
            const id = Number(String(args.onEvent).split(':')[1]);
            const page = h.pages.get('console');
            const send = (payload) => page.evaluate(([i, p]) => window.__mockChannel(i, p), [id, payload]);
            return (async () => {
              await send({ event: 'Started', data: { contentLength: 4096 } });
              await send({ event: 'Progress', data: { chunkLength: 1024 } });
              await new Promise((r) => (finish = r));
              await send({ event: 'Progress', data: { chunkLength: 3072 } });
              await send({ event: 'Finished' });
              return null;
            })();
          },
          'plugin:process|restart': () => null,
        },
      });
      const page = host.pages.get('console');
      await page.locator('[aria-label="有可用更新"]').first().waitFor({ timeout: 8000 });
      await page.getByRole('button', { name: /^检\s?查$/ }).click();
      await page.getByText('发现新版本 v2.1.0').waitFor();
      assert.equal(await page.locator('.mx-release-notes strong').textContent(), '更快');
      await page.getByRole('button', { name: '更新并重启' }).click();
      await page.getByText('正在下载更新').waitFor();
      await page.getByText('下载中 1.0 KB / 4.0 KB · 25%').waitFor();
      finish();
      await page.waitForFunction(() => document.body.textContent.includes('正在校验并安装…'));
      for (let i = 0; i < 50 && host.calls_of('plugin:process|restart').length === 0; i++) await page.waitForTimeout(100);
      assert.equal(host.calls_of('plugin:process|restart').length, 1);
      assert.equal(host.calls_of('plugin:updater|download_and_install')[0].args.onEvent.startsWith('__CHANNEL__:'), true);
      await no_violations(host);
    });
  });
});
