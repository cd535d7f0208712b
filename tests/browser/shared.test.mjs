// The console's shared dialogs and widgets in Chromium: screenshots in light and dark from a page
// built of the page's own sources, and the console's shared flows against the mocked host.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ARTIFACTS, browser_fixture, dialog_settled, open_windows, serve_test_page, violations } from './harness.mjs';

const fx = browser_fixture();
let gallery;

before(async () => {
  gallery = await serve_test_page('gallery');
});

after(() => gallery?.close());

/** A fresh browser context for one test, closed when the test ends. */
async function context_for(t, options = {}) {
  const context = await fx.browser.open_context(options);
  t.after(() => context.close());
  return context;
}

const toast = (page, text) => page.locator('.ant-message-notice', { hasText: text });

describe('shared dialogs and widgets', () => {
  const DIALOGS = [
    ['frame', '迁移节点'],
    ['logout', '确认退出登录？'],
    ['confirm-sheet', '重启隧道'],
    ['confirm-danger', '清空隧道运行日志'],
    ['gate-plan', '请先购买订阅套餐'],
    ['gate-realname', '请先完成实名认证'],
    ['gate-core', '核心组件无法运行'],
    ['update', '发现新版本 v2.1.0'],
  ];

  for (const theme of ['light', 'dark']) {
    test(`screenshots, ${theme}`, async (t) => {
      const context = await context_for(t);
      await context.addInitScript((mode) => localStorage.setItem('mx-theme', mode), theme);
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(gallery.url);
      await page.locator('[data-icon="book"]').waitFor();
      assert.equal(await page.locator('.gallery svg[data-icon]').count(), 52);
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('mx-dark')), theme === 'dark');
      await page.screenshot({ path: path.join(ARTIFACTS, `shared-widgets-${theme}.png`) });

      const show = async (name) => {
        await page.evaluate((n) => (location.hash = `dialog=${n}`), name);
        await page.locator(`[data-dialog="${name}"]`).waitFor({ state: 'attached' });
      };
      // Screenshots once the kit's opening animation has ended.
      const settled = () => dialog_settled(page);
      for (const [name, title] of DIALOGS) {
        await show(name);
        await page.getByText(title, { exact: true }).waitFor();
        await settled();
        await page.screenshot({ path: path.join(ARTIFACTS, `shared-dialog-${name}-${theme}.png`) });
      }

      // The update dialog's later phases: downloading (no close button), then failure.
      await show('update');
      await settled();
      await page.getByRole('button', { name: '更新并重启' }).click();
      await page.getByText('下载中 3.0 MB / 8.0 MB · 37%').waitFor();
      assert.equal(await page.getByTitle('关闭').count(), 0);
      await settled();
      await page.screenshot({ path: path.join(ARTIFACTS, `shared-dialog-update-downloading-${theme}.png`) });
      await show('update-error');
      await settled();
      await page.getByRole('button', { name: '更新并重启' }).click();
      await page.getByText('更新包签名校验失败：签名与公钥不匹配').waitFor();
      await settled();
      await page.screenshot({ path: path.join(ARTIFACTS, `shared-dialog-update-error-${theme}.png`) });
      assert.deepEqual(errors, []);
    });
  }

  test('outside text stays text; the frame closes by its button and the backdrop', async (t) => {
    const context = await context_for(t);
    const page = await context.newPage();
    await page.goto(`${gallery.url}#dialog=frame`);
    await page.getByText('迁移节点').waitFor();
    assert.equal(await page.locator('.mx-dlg script').count(), 0);
    assert.ok((await page.locator('.mx-dlg-text').textContent()).includes('<script>alert(1)</script>'));
    await page.getByTitle('关闭').click();
    await page.locator('[data-open="false"]').waitFor({ state: 'attached' });
    await page.reload();
    await page.getByText('迁移节点').waitFor();
    await page.mouse.click(8, 8);
    await page.locator('[data-open="false"]').waitFor({ state: 'attached' });
  });
});

describe('console', () => {
  test('a failing screen shows its error beside the sidebar; the handoff refresh reports the failure', async (t) => {
    const context = await context_for(t);
    let statusFails = true;
    const host = await open_windows(context, {
      pageUrl: fx.site.url,
      service: fx.service,
      labels: ['console'],
      hash: '#/tunnels/tn-web',
      handlers: {
        // An account that still has to verify its identity.
        api_request: async (a) => {
          if (new URL(a.url).pathname === '/user/userInfo') {
            return {
              status: 200,
              body: JSON.stringify({ code: 10000, msg: 'ok', data: { personal_info: { phone_number: '137****0001', auth_status: 0 } } }),
            };
          }
          return fx.service.request(a.url, { method: a.method, headers: a.headers, body: a.body, timeoutMs: a.timeoutMs });
        },
        frpc_status: () => {
          if (statusFails) throw '读取状态失败';
          return 'stopped';
        },
        'plugin:opener|open_url': () => null,
      },
    });
    const page = host.pages.get('console');
    await page.locator('[data-testid="screen-error"]').waitFor();
    assert.equal(await page.locator('.mx-sidebar').count(), 1);
    assert.equal(await page.locator('[data-testid="window-spinner"]').count(), 0);
    await page.screenshot({ path: path.join(ARTIFACTS, 'shared-screen-error-light.png') });

    // Presses on the account menu's rows never start a window drag; the sidebar does.
    await page.getByRole('button', { name: '账号', exact: true }).click();
    const menu = page.getByRole('menu');
    for (const target of [menu.locator('.mx-acct-menu-id'), menu.locator('hr').first()]) {
      const box = await target.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.up();
    }
    assert.equal(host.calls_of('plugin:window|start_dragging').length, 0);
    assert.equal(await menu.count(), 1);

    await menu.getByRole('menuitem', { name: '实名认证' }).click();
    const handoff = page.locator('.ant-modal', { hasText: '在浏览器办理' });
    await handoff.getByRole('button', { name: '前往浏览器办理' }).click();
    await toast(page, '已打开浏览器').waitFor();
    await handoff.getByRole('button', { name: '我已完成，刷新' }).click();
    await toast(page, '刷新失败，请稍后重试').waitFor();
    assert.ok(await handoff.isVisible());
    assert.equal(await toast(page, '已刷新实名状态').count(), 0);

    statusFails = false;
    await handoff.getByRole('button', { name: '我已完成，刷新' }).click();
    await toast(page, '已刷新实名状态').waitFor();
    await page.locator('[data-screen="tunnel-detail"]').waitFor();
    await handoff.waitFor({ state: 'hidden' });
    assert.deepEqual(await violations(page), []);
  });
});
