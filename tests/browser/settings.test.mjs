// The settings screen in Chromium against the development service and the mocked host: the host's
// values and the switches that change them, the log folders and clearing, the account rows, the
// update check, and logging out after a confirmation. Screenshots: page-settings-<state>.png.
import assert from 'node:assert/strict';
import path from 'node:path';
import { beforeEach, test } from 'node:test';
import { with_console_screen } from './console-screen.mjs';
import { ARTIFACTS, browser_fixture, dialog_settled } from './harness.mjs';

const fx = browser_fixture();
beforeEach(() => fx.service.reset());

/** The console window on the settings screen. */
const with_settings = (options, fn) => with_console_screen(fx, { ...options, screen: 'settings', hash: '#/settings' }, fn);

const shot = (page, name) => page.screenshot({ path: path.join(ARTIFACTS, `page-settings-${name}.png`) });
const toast = (page, text) => page.locator('.ant-message-notice', { hasText: text });
const row = (page, name) => page.locator(`[data-row="${name}"]`);
const value = (page, name) => row(page, name).locator('.st-value').innerText();
const to_bottom = (page) => page.evaluate(() => document.querySelector('[data-screen="settings"] .mx-screen-body').scrollTo(0, 1e6));
const dialog = (page) => page.locator('.mx-dlg');

/** Chooses an entry of the picker in a row. */
async function choose(page, name, label) {
  await row(page, name).locator('.ant-select').click();
  await page.locator('.ant-select-dropdown:visible .ant-select-item-option', { hasText: label }).click();
}

/** Leaves the screen and comes back: the host's values are read once per visit. */
async function visit_again(page) {
  await page.locator('[data-nav="domain"]').click();
  await page.locator('[data-screen="domains"]').waitFor();
  await page.locator('[data-nav="settings"]').click();
  await page.locator('[data-screen="settings"]').waitFor();
}

test('host values; start at login, close action and appearance change at once and fall back on failure', async () => {
  for (const theme of ['light', 'dark']) {
    let refuse = false;
    const refusing = (fn) => (args, ctx) => {
      if (refuse) throw '写入失败';
      return fn(args, ctx);
    };
    const handlers = {
      log_usage: () => ({ tunnels: 1536, app: 123456789 }),
      app_autostart_set: refusing((a, { host }) => {
        host.loginItem = a.on;
        return null;
      }),
      app_prefs_set: refusing((a, { host }) => {
        Object.assign(host.prefs, a);
        return null;
      }),
    };
    await with_settings({ theme, handlers }, async (page, host) => {
      await row(page, 'account').getByText('Corvo 标准版 · 订阅至 ').waitFor();
      assert.equal(await value(page, 'version'), 'v2.0.5');
      await row(page, 'version').getByText('Murvex for Linux').waitFor();
      assert.equal(await value(page, 'core'), 'v0.71.0');
      await row(page, 'core').getByText('frp for Linux').waitFor();
      assert.equal(await value(page, 'logs-tunnels'), '1.5 KB');
      assert.equal(await value(page, 'logs-app'), '118 MB');
      assert.equal(await value(page, 'phone'), '138****8000');
      assert.equal(await page.locator('.st-foot').innerText(), 'Murvex for Linux · v2.0.5');
      await shot(page, `top-${theme}`);
      await to_bottom(page);
      await shot(page, `bottom-${theme}`);
      if (theme === 'dark') return;

      // Start at login.
      const sw = page.getByRole('switch', { name: '开机自启动' });
      assert.equal(await sw.getAttribute('aria-checked'), 'false');
      await sw.click();
      await page.waitForFunction(() => document.querySelector('[role=switch]').getAttribute('aria-checked') === 'true');
      assert.equal(host.loginItem, true);
      refuse = true;
      await sw.click();
      await toast(page, '设置开机自启失败').waitFor();
      assert.equal(await sw.getAttribute('aria-checked'), 'true');
      assert.deepEqual(
        host.calls_of('app_autostart_set').map((c) => c.args),
        [{ on: true }, { on: false }],
      );

      // Close action: a refused "退出 Murvex" puts "最小化到菜单栏" back; only closeAction is sent.
      const closeAction = row(page, 'close-action');
      await closeAction.getByText('最小化到菜单栏').waitFor();
      await choose(page, 'close-action', '退出 Murvex');
      await toast(page, '设置失败').waitFor();
      await closeAction.getByText('最小化到菜单栏').waitFor();
      assert.equal(await closeAction.getByText('退出 Murvex').count(), 0);
      refuse = false;
      await choose(page, 'close-action', '退出 Murvex');
      await closeAction.getByText('退出 Murvex').waitFor();
      assert.deepEqual(
        host.calls_of('app_prefs_set').map((c) => c.args),
        [{ closeAction: 'quit' }, { closeAction: 'quit' }],
      );
      assert.deepEqual(host.prefs, { hideOnStart: false, closeAction: 'quit' });

      // Appearance.
      await choose(page, 'theme', '深色模式');
      await page.waitForFunction(() => document.documentElement.classList.contains('mx-dark'));
      assert.equal(await page.evaluate(() => localStorage.getItem('mx-theme')), 'dark');
      assert.ok(host.calls_of('set_window_theme').some((c) => c.args.mode === 'dark'));
      await choose(page, 'theme', '跟随系统');
      assert.equal(await page.evaluate(() => localStorage.getItem('mx-theme')), 'system');
    });
  }
});

test('host answers that fail or differ: missing values, a close action other than quit, the core component', async () => {
  let core = { expected: '0.71.0', actual: '0.70.0' };
  let broken = true;
  const failing = (answer) => () => {
    if (broken) throw '不可用';
    return answer();
  };
  const handlers = {
    app_autostart_get: failing(() => true),
    app_prefs_get: failing(() => ({ hideOnStart: false, closeAction: 'hide' })),
    log_usage: failing(() => ({ tunnels: 0, app: 0 })),
    app_version: failing(() => ''),
    app_platform: failing(() => 'macos'),
    frpc_version: failing(() => core),
  };
  await with_settings({ handlers }, async (page) => {
    await row(page, 'core').getByText('frp for 桌面端').waitFor();
    assert.equal(await value(page, 'core'), '—');
    assert.equal(await value(page, 'version'), '—');
    assert.equal(await value(page, 'logs-tunnels'), '…');
    assert.equal(await value(page, 'logs-app'), '…');
    assert.equal(await page.getByRole('switch', { name: '开机自启动' }).isDisabled(), true);
    await row(page, 'close-action').getByText('…').waitFor();
    assert.equal(await row(page, 'close-action').locator('.ant-select-disabled').count(), 1);
    assert.equal(await page.locator('.st-foot').innerText(), 'Murvex for 桌面端');
    await shot(page, 'failed-light');

    broken = false;
    const cases = [
      [{ expected: '0.71.0', actual: '0.70.0' }, 'v0.70.0 · 异常', '版本与预期 v0.71.0 不符，请重新安装 Murvex 修复'],
      [{ expected: '0.71.0', actual: null }, '未就位', '核心组件缺失或已损坏（可能被安全软件隔离），请重新安装 Murvex 修复'],
    ];
    for (const [answer, shown, description] of cases) {
      core = answer;
      await visit_again(page);
      await row(page, 'core').getByText(description).waitFor();
      assert.equal(await value(page, 'core'), shown);
    }
    // An empty version shows "—"; a close action other than "quit" is the tray.
    assert.equal(await value(page, 'version'), '—');
    await row(page, 'close-action').getByText('最小化到菜单栏').waitFor();
    assert.equal(await page.getByRole('switch', { name: '开机自启动' }).getAttribute('aria-checked'), 'true');
    assert.equal(await page.locator('.st-foot').innerText(), 'Murvex for macOS');
  });
});

test('logs: five quick clicks open a folder, clearing asks first and reads the size again', async () => {
  for (const theme of ['light', 'dark']) {
    let usage = { tunnels: 2048, app: 4096 };
    let fail = {};
    const may_fail = (name, fn) => () => {
      if (fail[name]) throw `${name} 失败`;
      return fn();
    };
    const handlers = {
      log_usage: may_fail('log_usage', () => usage),
      clear_logs: may_fail('clear_logs', () => {
        usage = { ...usage, tunnels: 0 };
        return null;
      }),
      clear_app_logs: may_fail('clear_app_logs', () => null),
      open_log_dir: may_fail('open_log_dir', () => null),
    };
    await with_settings({ theme, handlers }, async (page, host) => {
      await to_bottom(page);
      const tunnels = row(page, 'logs-tunnels');
      await tunnels.getByText('2.0 KB').waitFor();
      await tunnels.getByRole('button', { name: '清空' }).click();
      await dialog(page).getByText('将删除全部隧道的运行日志（不影响隧道与配置）。确定继续？').waitFor();
      await dialog_settled(page);
      await shot(page, `clear-logs-${theme}`);
      if (theme === 'dark') return;
      await dialog(page).getByRole('button', { name: '取消' }).click();
      await dialog(page).waitFor({ state: 'detached' });

      // Five quick clicks open the folder once; clicks on the clear button do not count.
      const title = tunnels.getByText('隧道运行日志');
      for (let i = 0; i < 5; i++) await title.click({ delay: 0 });
      await page.waitForFunction(() => true);
      for (let i = 0; i < 4; i++) await title.click({ delay: 0 });
      await tunnels.getByRole('button', { name: '清空' }).click();
      await dialog(page).getByRole('button', { name: '取消' }).click();
      assert.equal(host.calls_of('open_tunnels_log_dir').length, 1);

      await tunnels.getByRole('button', { name: '清空' }).click();
      await dialog(page).getByRole('button', { name: '清空' }).click();
      await toast(page, '已清空隧道日志').waitFor();
      await tunnels.getByText('0 B').waitFor();
      assert.equal(host.calls_of('clear_logs').length, 1);

      // The application's logs: a refused clear, then a clear whose size cannot be read again.
      const app = row(page, 'logs-app');
      fail = { clear_app_logs: true };
      await app.getByRole('button', { name: '清空' }).click();
      await dialog(page).getByText('清空应用诊断日志').first().waitFor();
      await dialog(page).getByText('将清空 Murvex 自身的运行诊断日志（不影响隧道与配置）。确定继续？').waitFor();
      await dialog(page).getByRole('button', { name: '清空' }).click();
      await toast(page, '清空失败').waitFor();
      await dialog(page).waitFor({ state: 'detached' });
      fail = { log_usage: true };
      await app.getByRole('button', { name: '清空' }).click();
      await dialog(page).getByRole('button', { name: '清空' }).click();
      await toast(page, '已清空应用诊断日志').waitFor();
      assert.equal(await value(page, 'logs-app'), '4.0 KB');
      assert.equal(host.calls_of('clear_app_logs').length, 2);

      fail = { open_log_dir: true };
      for (let i = 0; i < 5; i++) await app.getByText('应用诊断日志').first().click({ delay: 0 });
      await toast(page, '打开日志目录失败').waitFor();
    });
  }
});

test('account rows, the refresh, real-name verification and the update check', async () => {
  let update = null;
  const handlers = {
    'plugin:updater|check': () => {
      if (update instanceof Error) throw update.message;
      return update;
    },
  };
  await with_settings({ handlers }, async (page, host) => {
    await row(page, 'account').click();
    await toast(page, '已在浏览器打开订阅管理').waitFor();
    assert.deepEqual(
      host.calls_of('plugin:opener|open_url').map((c) => c.args.url),
      ['https://dash.murvex.localhost:18443/purchase/plan'],
    );
    // Verified: the row only says so.
    await row(page, 'realname').getByText('已认证').waitFor();
    assert.equal(await row(page, 'realname').evaluate((el) => el.tagName), 'DIV');

    await fx.service.control('api', { userInfo: { personal_info: { phone_number: '137****0001', auth_status: 0 } } });
    await row(page, 'refresh').getByRole('button', { name: '刷新' }).click();
    await toast(page, '账号状态已刷新').waitFor();
    await row(page, 'account').getByText('137****0001').waitFor();
    await row(page, 'account').getByText('未订阅套餐', { exact: true }).waitFor();
    assert.equal(await value(page, 'phone'), '137****0001');
    await row(page, 'realname').getByText('依据监管要求，使用穿透服务需完成实名（在控制台办理）').waitFor();
    await shot(page, 'unverified-light');
    await row(page, 'realname').click();
    await page.locator('.mx-handoff').getByText('实名认证').waitFor();
    await page.keyboard.press('Escape');
    await page.locator('.mx-handoff').waitFor({ state: 'detached' });

    await to_bottom(page);
    // By place, not by name: a button that was busy keeps its spinner's name while it fades out.
    const check = row(page, 'update').locator('button');
    await check.click();
    await toast(page, '已是最新版本').waitFor();
    update = new Error('网络不可用');
    await check.click();
    await toast(page, '检查更新失败，请稍后重试').waitFor();
    update = { version: '2.1.0', currentVersion: '2.0.5', body: '- 修复问题', rid: 3 };
    await check.click();
    await page.getByText('发现新版本 v2.1.0').waitFor();
    await row(page, 'update').locator('[aria-label="有可用更新"]').waitFor();
    await page.getByRole('button', { name: '稍后' }).click();
    // Known now: the button opens the dialog without a new check.
    const checks = host.calls_of('plugin:updater|check').length;
    await check.click();
    await page.getByText('发现新版本 v2.1.0').waitFor();
    assert.equal(host.calls_of('plugin:updater|check').length, checks);
    await page.getByRole('button', { name: '稍后' }).click();

    // A refresh that the session guard refuses.
    host.session = false;
    await page.locator('.mx-screen-body').evaluate((el) => el.scrollTo(0, 0));
    await row(page, 'refresh').locator('button').click();
    await toast(page, '刷新失败，请稍后重试').waitFor();
  });
});

test('logging out from settings asks first; confirming logs out and hands over to the login window', async () => {
  for (const theme of ['light', 'dark']) {
    await with_settings({ theme }, async (page, host) => {
      await to_bottom(page);
      const logout = page.locator('.st-logout');
      await logout.click();
      await dialog(page).getByText('确认退出登录？').waitFor();
      await dialog(page).getByText('退出后本机运行中的隧道将全部停止，需重新登录后再启动。').waitFor();
      await dialog_settled(page);
      await shot(page, `logout-${theme}`);
      if (theme === 'dark') return;
      await dialog(page).getByRole('button', { name: '取消' }).click();
      await dialog(page).waitFor({ state: 'detached' });
      assert.equal(host.calls_of('logout').length, 0);

      await page.evaluate(() =>
        window.__MURVEX_IPC__.invoke('frpc_sync', { tunnelId: 'tn-dev', baseUrl: 'https://api.murvex.localhost:18443' }),
      );
      await logout.click();
      await dialog(page).getByRole('button', { name: '退出登录' }).click();
      await page.locator('[data-testid="window-spinner"]').waitFor();
      assert.equal(host.calls_of('logout').length, 1);
      assert.deepEqual(
        host.calls_of('switch_window').map((c) => c.args.target),
        ['login'],
      );
      assert.equal(host.status.size, 0);
    });
  }
});

test('an empty account and long texts', async () => {
  for (const [scenario, theme] of [
    ['new', 'light'],
    ['new', 'dark'],
    ['long', 'light'],
    ['long', 'dark'],
  ]) {
    await fx.service.control('api', { scenario });
    await with_settings({ theme }, async (page) => {
      if (scenario === 'new') {
        await row(page, 'account').getByText('未订阅套餐', { exact: true }).waitFor();
        await row(page, 'realname').getByText('依据监管要求，使用穿透服务需完成实名（在控制台办理）').waitFor();
        assert.equal(await value(page, 'phone'), '159****0420');
      } else {
        await row(page, 'account')
          .getByText('Zenit 专业版 · 年付企业定制超长套餐名称（含附加流量包） · 订阅至 ', { exact: false })
          .waitFor();
        const overflow = await row(page, 'account').evaluate((el) => el.scrollWidth - el.clientWidth);
        assert.ok(overflow <= 0, `the account card is wider than the screen by ${overflow}px`);
      }
      await shot(page, `${scenario}-${theme}`);
    });
  }
});
