// A tunnel whose every text is 10,000 characters long, its id included (the development service's
// "long" account): on its detail screen, its settings drawer and its deletion, the tunnel list and
// the overview each text is cut or wraps, and no control or text leaves the window. Screenshots huge-<what>-<width>.png
// in test-artifacts/.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { HUGE_ID } from '../fake-service/scenarios/long.mjs';
import { ARTIFACTS, browser_fixture, dialog_settled, drawer_settled, open_console, violations } from './harness.mjs';

const fx = browser_fixture();

/**
 * What leaves its room sideways, in the page: controls and texts that reach past a box that cuts
 * them off, unless that box ends its text with an ellipsis (one line cut on purpose), or past the
 * window. A box of no width hides what it holds on purpose (the kit's announcements to screen
 * readers).
 */
function escapes() {
  const out = [];
  const name = (e) => `${e.tagName.toLowerCase()}.${String(e.className).split(' ').slice(0, 2).join('.')}`;
  const check = (what, r, from) => {
    if (r.width === 0 || r.height === 0) return;
    for (let a = from; a; a = a.parentElement) {
      const s = getComputedStyle(a);
      if (s.overflowX === 'visible') continue;
      if (a.clientWidth === 0) return;
      const b = a.getBoundingClientRect();
      const left = b.left + a.clientLeft;
      const right = left + a.clientWidth;
      if (r.left >= left - 1 && r.right <= right + 1) continue;
      if (s.textOverflow === 'ellipsis') return;
      out.push(`${what} reaches ${Math.round(r.left)}…${Math.round(r.right)} past ${name(a)} (${Math.round(left)}…${Math.round(right)})`);
      return;
    }
    if (r.left < -1 || r.right > innerWidth + 1) out.push(`${what} reaches ${Math.round(r.left)}…${Math.round(r.right)} past the window`);
  };
  for (const e of document.querySelectorAll('button, a, input, textarea, [role="button"], [role="tab"], [role="switch"], [tabindex]')) {
    if (e.getAttribute('aria-hidden') === 'true' || e.closest('[aria-hidden="true"]')) continue;
    check(`${name(e)} "${(e.getAttribute('aria-label') || e.textContent).slice(0, 16)}"`, e.getBoundingClientRect(), e.parentElement);
  }
  const texts = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let t = texts.nextNode(); t; t = texts.nextNode()) {
    if (!t.textContent.trim()) continue;
    const range = document.createRange();
    range.selectNodeContents(t);
    check(`text "${t.textContent.slice(0, 16)}" in ${name(t.parentElement)}`, range.getBoundingClientRect(), t.parentElement);
  }
  return out;
}

/** Opens the "long" account's console at `hash` in a window of this width. */
async function open(t, hash, width) {
  const { page } = await open_console(fx, t, { scenario: 'long', hash });
  await page.setViewportSize({ width, height: 720 });
  await page.locator('[data-screen]').first().waitFor();
  await page.waitForLoadState('networkidle');
  return page;
}

const shot = (page, what, width) => page.screenshot({ path: path.join(ARTIFACTS, `huge-${what}-${width}.png`) });

// The console's own width, and the narrowest a small screen gives it.
for (const width of [1180, 800]) {
  test(`the detail screen and its settings drawer at ${width} pixels: every text cut or wrapped, 复制隧道ID in view and working`, async (t) => {
    const page = await open(t, `#/tunnels/${HUGE_ID}`, width);
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.locator('[data-screen="tunnel-detail"] .td-title-name').waitFor();
    assert.deepEqual(await page.evaluate(escapes), []);
    // Both cut, each with a share of the line that shows a good part of it.
    const widths = await page.evaluate(() => ['.td-title-name', '.td-title-id-text'].map((s) => document.querySelector(s).clientWidth));
    assert.ok(
      widths.every((w) => w >= 100),
      JSON.stringify(widths),
    );
    // Scrolled to its end, the log panel and the traffic card.
    await page.evaluate(() => document.querySelector('.mx-screen-body').scrollTo(0, 1e6));
    assert.deepEqual(await page.evaluate(escapes), []);
    await shot(page, 'detail-end', width);
    await page.evaluate(() => document.querySelector('.mx-screen-body').scrollTo(0, 0));

    // Pressed where a user sees it: nothing lies over it, and the whole id is copied.
    const copy = page.getByRole('button', { name: '复制隧道ID' });
    const box = await copy.boundingBox();
    assert.ok(box.x >= 216 && box.x + box.width <= width, JSON.stringify(box));
    await copy.click();
    await page.waitForFunction((id) => navigator.clipboard.readText().then((x) => x === id), HUGE_ID);
    await page.mouse.move(0, 0);
    await shot(page, 'detail', width);

    await page.getByRole('button', { name: '隧道设置' }).click();
    await page.locator('.tsd-head').waitFor();
    await drawer_settled(page);
    await shot(page, 'drawer', width);
    assert.deepEqual(await page.evaluate(escapes), []);

    // Deleting names the tunnel in a few lines: the dialog's buttons are in the window.
    await page.locator('.tsd [data-row="delete"]').click();
    await dialog_settled(page);
    for (const name of ['取消', '删除']) {
      const b = await page.locator('.mx-dlg-foot').getByRole('button', { name, exact: true }).boundingBox();
      assert.ok(b.y >= 0 && b.y + b.height <= 720, `${name}: ${JSON.stringify(b)}`);
    }
    assert.deepEqual(await page.evaluate(escapes), []);
    await shot(page, 'delete', width);
    assert.deepEqual(await violations(page), []);
  });
}

test('the tunnel list as a table and as cards, and the overview: every text cut or wrapped', async (t) => {
  for (const width of [1180, 800]) {
    const page = await open(t, '#/tunnels', width);
    await page.locator(`[data-tunnel="${HUGE_ID}"]`).waitFor();
    assert.deepEqual(await page.evaluate(escapes), [], `table at ${width}`);
    await shot(page, 'table', width);
    await page.getByRole('tab', { name: '卡片视图' }).click();
    await page.locator(`.tn-card[data-tunnel="${HUGE_ID}"]`).scrollIntoViewIfNeeded();
    assert.deepEqual(await page.evaluate(escapes), [], `cards at ${width}`);
    await shot(page, 'cards', width);
    await page.getByRole('tab', { name: '表格视图' }).click();

    await page.locator('[data-nav="home"]').click();
    await page.locator(`[data-screen="overview"] [data-tunnel="${HUGE_ID}"]`).waitFor();
    assert.deepEqual(await page.evaluate(escapes), [], `overview at ${width}`);
    await shot(page, 'overview', width);
    assert.deepEqual(await violations(page), []);
  }
});
