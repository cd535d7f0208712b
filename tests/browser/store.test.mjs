// The store screen in Chromium against the development service: redeeming a code (look-up, then
// confirmation of the code that was looked up), the browser handoff of its buy buttons, the empty
// account and a failed catalogue, and screenshots (store-*.png in test-artifacts/).
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, test } from 'node:test';
import { ARTIFACTS, browser_fixture, dialog_settled, open_console, violations } from './harness.mjs';

const fx = browser_fixture();

const toast = (page, text) => page.locator('.ant-message-notice', { hasText: text });
const confirmation = (page) => page.locator('.mx-dlg');
const current = (page) => page.getByTestId('store-current');
const gift_calls = (host, method) =>
  host
    .calls_of('api_request')
    .filter((c) => new URL(c.args.url).pathname === '/user/financial/giftCard' && c.args.method === method)
    .map((c) => (method === 'GET' ? new URL(c.args.url).searchParams.get('card_number') : JSON.parse(c.args.body).card_number));

describe('store', () => {
  test('redeem: the trimmed code is looked up, the looked-up code is redeemed, and the account shows it', async (t) => {
    const { host, page } = await open_console(fx, t, { scenario: 'new', hash: '#/store' });
    await current(page).getByText('当前未订阅套餐').waitFor();
    const input = page.getByPlaceholder('输入兑换码');

    // Cancelling the confirmation sends nothing.
    await input.fill('GIFT-2026');
    await input.press('Enter');
    await confirmation(page).getByText('您确认要兑换「流量包 10G」吗？').waitFor();
    await confirmation(page).getByRole('button', { name: '取消' }).click();
    await confirmation(page).waitFor({ state: 'detached' });

    await input.fill('  PLAN-CORVO-30 ');
    await page.getByRole('button', { name: '激活' }).click();
    await confirmation(page).getByText('您确认要兑换「Corvo 标准版 30 天」吗？').waitFor();
    // The input is usable while the confirmation is open; what it holds now is not redeemed.
    await input.fill('GIFT-2026', { force: true });
    await confirmation(page).getByRole('button', { name: '确认兑换' }).click();
    await toast(page, '兑换成功，权益已到账').waitFor();
    await confirmation(page).waitFor({ state: 'detached' });
    assert.equal(await input.inputValue(), '');
    assert.deepEqual(gift_calls(host, 'GET'), ['GIFT-2026', 'PLAN-CORVO-30']);
    assert.deepEqual(gift_calls(host, 'POST'), ['PLAN-CORVO-30']);

    // The store and the sidebar load again with the account's new plan.
    await current(page).getByText('当前订阅 Corvo 标准版 · 剩余 30 天').waitFor();
    await page.locator('.mx-acct-btn').getByText('Corvo 标准版').waitFor();
    await page.getByRole('button', { name: 'Corvo', exact: true }).click();
    assert.equal(await page.locator('.mx-plan-card.current').getByRole('button', { name: '当前方案' }).isDisabled(), true);

    // A used code: the service's refusal of the look-up.
    await input.fill('PLAN-CORVO-30');
    await page.getByRole('button', { name: '激活' }).click();
    await toast(page, '兑换码无效').waitFor();
    assert.equal(await input.inputValue(), 'PLAN-CORVO-30');
    assert.equal(await confirmation(page).count(), 0);
    assert.deepEqual(await violations(page), []);
  });

  test('subscribe and buy open the browser handoff for their kind, whose refresh reloads the store; a failed catalogue', async (t) => {
    const { host, page } = await open_console(fx, t, { hash: '#/store' });
    await current(page).getByText('当前订阅 Corvo 标准版 · 剩余 40 天').waitFor();
    const handoff = page.locator('.mx-handoff');

    await page.locator('[data-plan-id="1"]').getByRole('button', { name: '订阅' }).click();
    await handoff.getByText('订阅套餐').waitFor();
    await handoff.getByRole('button', { name: '前往浏览器办理' }).click();
    await toast(page, '已打开浏览器').waitFor();
    await handoff.getByRole('button', { name: '重新打开浏览器' }).waitFor();
    assert.deepEqual(
      host.calls_of('plugin:opener|open_url').map((c) => c.args.url),
      ['https://dash.murvex.localhost:18443/purchase/plan'],
    );
    const loads = () => host.calls_of('api_request').filter((c) => new URL(c.args.url).pathname === '/user/planget').length;
    const before = loads();
    await handoff.getByRole('button', { name: '我已完成，刷新' }).click();
    await toast(page, '已刷新订阅状态').waitFor();
    await handoff.waitFor({ state: 'detached' });
    assert.equal(loads(), before + 1);

    await page.getByRole('tab', { name: '流量包' }).click();
    assert.deepEqual(await page.locator('.mx-pack-gb').allTextContents(), ['100 GB', '300 GB', '2 TB']);
    assert.deepEqual(await page.locator('.mx-pack-card.best .mx-pack-unit').allTextContents(), ['约 ¥0.06 / GB']);
    await page.locator('[data-pack-id="10"]').getByRole('button', { name: '购买' }).click();
    await handoff.getByText('购买流量包').waitFor();
    await handoff.getByRole('button', { name: '前往浏览器办理' }).waitFor();

    // A failed catalogue: the screen's error, never an empty store; "重试" brings it back.
    await fx.service.control('api', { answers: { '/user/planget': { body: '<html>502 Bad Gateway</html>' } } });
    await page.reload();
    await page.locator('[data-testid="screen-error"]').getByText('页面加载失败').waitFor();
    assert.equal(await page.locator('.mx-store-tier, .mx-plan-card, [data-testid="store-current"]').count(), 0);
    await fx.service.control('api', { answers: { '/user/planget': null } });
    await page.getByRole('button', { name: '重试' }).click();
    await current(page).getByText('当前订阅 Corvo 标准版').waitFor();
  });

  for (const theme of ['light', 'dark']) {
    test(`screenshots, ${theme}`, async (t) => {
      const shot = (page, name) => page.screenshot({ path: path.join(ARTIFACTS, `store-${name}-${theme}.png`) });
      const { page } = await open_console(fx, t, { scenario: 'new', theme, hash: '#/store' });
      await page.locator('.mx-plan-card').first().waitFor();
      await shot(page, 'new');

      for (const [scenario, code] of [
        ['default', 'GIFT-2026'],
        ['long', 'MARKUP-1'],
      ]) {
        await fx.service.control('api', { scenario });
        await page.reload();
        await page.locator('.mx-plan-card').first().waitFor();
        if (scenario === 'long') await page.getByRole('button', { name: 'Zenit', exact: true }).click();
        await shot(page, `plans-${scenario}`);

        await page.getByPlaceholder('输入兑换码').fill(code);
        await page.getByRole('button', { name: '激活' }).click();
        await confirmation(page).getByRole('heading', { name: '确认兑换' }).waitFor();
        await dialog_settled(page);
        await shot(page, `confirm-${scenario}`);
        await confirmation(page).getByRole('button', { name: '取消' }).click();
        await confirmation(page).waitFor({ state: 'detached' });
        // Markup in what a code grants stays text.
        assert.equal(await page.locator('.mx-dlg b, .mx-dlg img').count(), 0);

        await page.getByRole('tab', { name: '流量包' }).click();
        await page.locator('.mx-pack-card').first().waitFor();
        await shot(page, `packs-${scenario}`);
        if (scenario === 'default') {
          await page.getByRole('button', { name: '购买' }).first().click();
          await page.locator('.mx-handoff').waitFor();
          await dialog_settled(page);
          await shot(page, 'handoff');
        }
      }
      assert.deepEqual(await violations(page), []);
    });
  }
});
