// The development service's scenarios reach the console: each shows its own account (screenshots
// page-scenario-<name>.png in test-artifacts/).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { ARTIFACTS, DIST, launch_browser, open_windows, serve_page, start_service, violations } from './harness.mjs';

if (!fs.existsSync(path.join(DIST, 'index.html'))) throw new Error('dist-dev/index.html missing: run npm run build:dev first');

let site, service, browser;

before(async () => {
  site = await serve_page();
  service = await start_service();
  browser = await launch_browser();
  fs.mkdirSync(ARTIFACTS, { recursive: true });
});

after(async () => {
  await site?.close();
  await service?.close();
  browser?.cleanup();
});

test('each scenario shows its account in the console', async () => {
  const accounts = [
    ['new', '159****0420', '未订阅套餐'],
    ['default', '138****8000', 'Corvo 标准版'],
    ['many', '186****2233', 'Zenit 专业版'],
    ['long', '138****8000', 'Zenit 专业版 · 年付企业定制超长套餐名称（含附加流量包）'],
  ];
  for (const [scenario, phone, plan] of accounts) {
    await service.control('api', { scenario });
    const context = await browser.open_context();
    try {
      const host = await open_windows(context, { pageUrl: site.url, service, labels: ['console'] });
      const page = host.pages.get('console');
      await page.locator('[data-screen="overview"]').waitFor();
      await page.getByText(phone).first().waitFor();
      await page.getByTitle('账号').click();
      await page.getByRole('menu').getByText(plan).first().waitFor();
      await page.screenshot({ path: path.join(ARTIFACTS, `page-scenario-${scenario}.png`) });
      assert.deepEqual(await violations(page), [], scenario);
    } finally {
      await context.close();
    }
  }
});
