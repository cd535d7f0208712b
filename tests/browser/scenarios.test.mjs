// The development service's scenarios reach the console: each shows its own account (screenshots
// page-scenario-<name>-<light|dark>.png in test-artifacts/).
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { ARTIFACTS, browser_fixture, open_windows, violations } from './harness.mjs';

const fx = browser_fixture();

test('each scenario shows its account in the console', async () => {
  const accounts = [
    ['new', '159****0420', '未订阅套餐'],
    ['default', '138****8000', 'Corvo 标准版'],
    ['many', '186****2233', 'Zenit 专业版'],
    ['long', '138****8000', 'Zenit 专业版 · 年付企业定制超长套餐名称（含附加流量包）'],
  ];
  for (const [[scenario, phone, plan], theme] of accounts.flatMap((a) => [[a, 'light'], [a, 'dark']])) {
    await fx.service.control('api', { scenario });
    const context = await fx.browser.open_context();
    try {
      await context.addInitScript((mode) => localStorage.setItem('mx-theme', mode), theme);
      const host = await open_windows(context, { pageUrl: fx.site.url, service: fx.service, labels: ['console'] });
      const page = host.pages.get('console');
      await page.locator('[data-screen="overview"]').waitFor();
      await page.getByText(phone).first().waitFor();
      await page.getByRole('button', { name: '账号', exact: true }).click();
      await page.getByRole('menu').getByText(plan).first().waitFor();
      await page.screenshot({ path: path.join(ARTIFACTS, `page-scenario-${scenario}-${theme}.png`) });
      assert.deepEqual(await violations(page), [], scenario);
    } finally {
      await context.close();
    }
  }
});
