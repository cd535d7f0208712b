// The domains screen in Chromium against the development service: adding, verifying and deleting
// root domains with the service's own refusals, the empty account, and screenshots of the screen
// and its dialogs (domains-*.png in test-artifacts/).
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, test } from 'node:test';
import { ARTIFACTS, browser_fixture, dialog_settled, open_console, violations } from './harness.mjs';

const fx = browser_fixture();

const toast = (page, text) => page.locator('.ant-message-notice', { hasText: text });
const dialog = (page) => page.locator('.mx-dlg');
const row = (page, domain) => page.locator('tbody tr', { has: page.locator('td.mx-dom-name', { hasText: domain }) });
const sent = (host, path) =>
  host
    .calls_of('api_request')
    .filter((c) => new URL(c.args.url).pathname === path)
    .map((c) => ({ method: c.args.method, query: new URL(c.args.url).search, body: c.args.body && JSON.parse(c.args.body) }));

async function closed(page) {
  await dialog(page).waitFor({ state: 'detached' });
}

describe('domains', () => {
  test("add, verify and delete with the service's refusals shown and the dialog kept; a new account starts empty", async (t) => {
    const { host, page } = await open_console(fx, t, { hash: '#/domains' });
    await page.getByText('共 3 个域名').waitFor();

    // Add: the field rules first, then the service's own refusal of a domain it has.
    await page.getByRole('button', { name: '添加域名' }).click();
    await dialog_settled(page);
    const url = page.getByPlaceholder('如 example.com');
    assert.equal(await url.evaluate((el) => el === document.activeElement), true);
    await url.fill('example.c0m');
    await page.getByRole('button', { name: '确定' }).click();
    await dialog(page).getByText('请输入有效的根域名，如 example.com').waitFor();
    await url.fill(' example.test ');
    await page.getByRole('button', { name: '确定' }).click();
    await toast(page, '域名已存在').waitFor();
    assert.equal(await url.inputValue(), ' example.test ');

    await url.fill('新站点.中国');
    await page.getByPlaceholder('便于识别，最多 8 字').fill(' 备案站点 ');
    await page.getByRole('button', { name: '确定' }).click();
    await toast(page, '域名已添加').waitFor();
    await closed(page);
    await page.getByText('共 4 个域名').waitFor();
    assert.equal(await row(page, '新站点.中国').locator('td').nth(1).textContent(), '备案站点');
    assert.deepEqual(
      sent(host, '/user/domain/add').map((r) => r.body),
      [{ url: 'example.test' }, { url: '新站点.中国', note: '备案站点' }],
    );

    // Verify a built-in domain: the service's message for a refusal, then the record is added.
    await fx.service.control('api', { answers: { 'POST /user/domain/verify': { code: 40031, msg: '验证记录过于频繁，请 5 分钟后再试' } } });
    await row(page, 'murvex-free.test').getByRole('button', { name: '验证 DNS' }).click();
    await dialog(page).getByText('为根域名 murvex-free.test 添加 TXT 验证记录').waitFor();
    await page.getByPlaceholder('如 _murvex').fill('_acme-challenge.www');
    await page.getByPlaceholder('请输入 TXT 记录值').fill('murvex-verify=3f9a');
    await page.getByRole('button', { name: '确定' }).click();
    await toast(page, '验证记录过于频繁，请 5 分钟后再试').waitFor();
    await fx.service.control('api', { answers: { 'POST /user/domain/verify': null } });
    await page.getByRole('button', { name: '确定' }).click();
    await toast(page, '验证记录已添加').waitFor();
    await closed(page);
    assert.deepEqual(sent(host, '/user/domain/verify').at(-1).body, {
      type: 'TXT',
      domain: 2,
      record: '_acme-challenge.www',
      value: 'murvex-verify=3f9a',
    });

    // Delete: a domain that mappings use is refused by the service; another one goes.
    await row(page, 'example.test').getByRole('button', { name: '删除' }).click();
    await dialog(page).getByText('删除域名“example.test”？').waitFor();
    await dialog(page).getByRole('button', { name: '删除' }).click();
    await toast(page, '该域名正被端口映射使用，请先删除相关映射').waitFor();
    assert.equal(await dialog(page).count(), 1);
    await page.getByTitle('关闭').click();
    await closed(page);
    await row(page, '例子.中国').getByRole('button', { name: '删除' }).click();
    await dialog(page).getByRole('button', { name: '删除' }).click();
    await toast(page, '域名已删除').waitFor();
    await closed(page);
    await page.getByText('共 3 个域名').waitFor();
    assert.equal(await row(page, '例子.中国').count(), 0);
    assert.deepEqual(
      sent(host, '/user/domain').map((r) => [r.method, r.query]),
      [
        ['DELETE', '?domainId=1'],
        ['DELETE', '?domainId=3'],
      ],
    );

    // Search and refresh.
    await page.getByPlaceholder('搜索根域名 / 备注…').fill('备案');
    await page.getByText('显示 1 / 3 条').waitFor();
    await page.getByRole('button', { name: '刷新' }).click();
    await toast(page, '已刷新').waitFor();
    assert.deepEqual(await violations(page), []);

    // A new account: the empty state, from which the first domain is added.
    await fx.service.control('api', { scenario: 'new' });
    await page.reload();
    await page.getByText('还没有域名 · 添加后在这里统一管理').waitFor();
    const empty = page.getByTestId('domains-empty');
    await empty.getByText('添加你的第一个域名').waitFor();
    assert.equal(await page.getByText('共 0 条').count(), 1);
    await empty.getByRole('button', { name: '添加域名' }).click();
    await page.getByPlaceholder('如 example.com').fill('first.example.com');
    await page.getByRole('button', { name: '确定' }).click();
    await toast(page, '域名已添加').waitFor();
    await page.getByText('共 1 个域名').waitFor();
    assert.equal(await empty.count(), 0);
  });

  // The dialogs photographed: the button that opens each, its title, and in the long-text
  // scenario a field that fails its rule, so that the message shows as well.
  const DIALOGS = [
    ['add', '添加域名', '添加域名', ['便于识别，最多 8 字', '一个超过八个字的域名备注', '备注最多 8 个字符']],
    ['verify', '验证 DNS', '验证 DNS 所有权', ['如 _murvex', '-bad', '主机记录格式不正确']],
    ['delete', '删除', (domain) => `删除域名“${domain}”？`, null],
  ];

  for (const theme of ['light', 'dark']) {
    test(`screenshots, ${theme}`, async (t) => {
      const shot = (page, name) => page.screenshot({ path: path.join(ARTIFACTS, `domains-${name}-${theme}.png`) });

      // One window for every scenario: the service switches, the page loads again.
      const { page } = await open_console(fx, t, { scenario: 'new', theme, hash: '#/domains' });
      await page.getByTestId('domains-empty').waitFor();
      await shot(page, 'empty');

      for (const scenario of ['default', 'long']) {
        await fx.service.control('api', { scenario });
        await page.reload();
        await page.locator('tbody tr').first().waitFor();
        await shot(page, scenario);

        for (const [name, button, title, failing] of DIALOGS) {
          // The row dialogs open from the first row that offers them; the deletion's title names its domain.
          const row_of = page
            .locator('tbody tr')
            .filter({ has: page.getByRole('button', { name: button }) })
            .first();
          const in_row = typeof title !== 'string';
          const opener = (in_row ? row_of : page).getByRole('button', { name: button }).first();
          const heading = in_row ? title(await row_of.locator('td.mx-dom-name').textContent()) : title;
          await opener.click();
          await dialog(page).getByText(heading, { exact: true }).waitFor();
          await dialog_settled(page);
          if (scenario === 'long' && failing) {
            const [placeholder, text, message] = failing;
            await page.getByPlaceholder(placeholder).fill(text);
            await page.getByRole('button', { name: '确定' }).click();
            await dialog(page).getByText(message).waitFor();
          }
          await shot(page, `${name}-${scenario}`);
          await page.getByTitle('关闭').click();
          await closed(page);
        }
        // Outside text with markup stays text.
        assert.equal(await page.locator('tbody img, tbody b').count(), 0);
        assert.deepEqual(await violations(page), []);
      }
    });
  }
});
