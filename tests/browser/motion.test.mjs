// What moves in the page, in Chromium with the mocked host and the development service: a state
// moves briefly as it begins and then rests, only a link being made moves for as long as that
// lasts, and with reduced motion asked for the states do not move at all.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browser_fixture, open_windows, violations } from './harness.mjs';

const fx = browser_fixture();

/** The page's CSS animations that never end, as "<name> <class of the element>". */
const endless = (page) =>
  page.evaluate(() =>
    document
      .getAnimations()
      .filter((a) => a instanceof CSSAnimation && a.effect.getComputedTiming().endTime === Infinity)
      .map((a) => `${a.animationName} ${a.effect.target.getAttribute('class')}`)
      .sort(),
  );

/** The animation given to the first element matching the selector, whether or not it has ended: "<name> <iterations>". */
const given = (page, selector) =>
  page
    .locator(selector)
    .first()
    .evaluate((e) => {
      const style = getComputedStyle(e);
      return `${style.animationName} ${style.animationIterationCount}`;
    });

const detail = (id) => `#/tunnels/${encodeURIComponent(id)}`;

// The console's screens with one tunnel running (tn-dev), one connecting (tn-flaky) and one failing
// (tn-broken): what moves without end, and a motion that a live state begins with.
const SCREENS = [
  [
    '#/',
    'overview',
    [],
    [
      ['.ov-flow-run', 'tp-flow 4'],
      ['[data-tunnel="tn-dev"] .mx-live', 'mx-pulse 3'],
      ['.ov-spark-ring', 'ov-ring 3'],
    ],
  ],
  ['#/tunnels', 'tunnels', [], [['.mx-live', 'mx-pulse 3']]],
  [detail('tn-dev'), 'tunnel-detail', [], [['.td-seg line', 'tp-flow 4']]],
  [detail('tn-broken'), 'tunnel-detail', [], []],
  [detail('tn-flaky'), 'tunnel-detail', ['mx-spin td-spin', 'mx-spin td-spin', 'tp-busy tp-busy'], []],
];

for (const reducedMotion of ['no-preference', 'reduce']) {
  test(`only a link being made moves without end (reduced motion: ${reducedMotion})`, async (t) => {
    await fx.service.reset();
    const context = await fx.browser.open_context({ reducedMotion });
    t.after(() => context.close());
    const host = await open_windows(context, { pageUrl: fx.site.url, service: fx.service, hash: '#/domains' });
    const page = host.pages.get('console');
    await page.locator('[data-screen="domains"]').waitFor();
    for (const [id, status] of [
      ['tn-dev', 'running'],
      ['tn-flaky', 'starting'],
      ['tn-broken', 'errored'],
    ]) {
      host.status.set(id, status);
      await host.emit('frpc://status', { tunnelId: id, status, detail: null, cause: null }, 'console');
    }

    for (const [hash, screen, endless_there, begins] of SCREENS) {
      await page.evaluate((h) => (location.hash = h), hash);
      await page.locator(`[data-screen="${screen}"]`).waitFor();
      await page.locator('.ov-flow-run, .mx-live, .td-seg').first().waitFor();
      // The node's latency is probed as the detail opens: a request running, which may turn its spinner.
      await page.waitForFunction(() => !document.querySelector('.td-reprobe.busy'));
      // With reduced motion the spinners still say that the link is being made; its dashes hold still.
      const expected = reducedMotion === 'reduce' ? endless_there.filter((a) => !a.startsWith('tp-busy')) : endless_there;
      assert.deepEqual(await endless(page), expected, hash);
      for (const [selector, animation] of begins)
        assert.equal(await given(page, selector), reducedMotion === 'reduce' ? 'none 1' : animation, selector);
    }

    // The login window: its glow breathes once; waiting for the browser, its arc turns a little and rests.
    const login = host.pages.get('login');
    assert.deepEqual(await endless(login), []);
    assert.equal(await given(login, '.mx-login-glow'), reducedMotion === 'reduce' ? 'none 1' : 'mx-breeze 1');
    await login.getByRole('button', { name: /授权登录/ }).click();
    await login.getByText('请在浏览器中完成登录').waitFor();
    assert.deepEqual(await endless(login), []);
    assert.equal(await given(login, '.mx-login-arc'), reducedMotion === 'reduce' ? 'none 1' : 'mx-spin, mx-spin 2, 1');
    assert.deepEqual(await violations(page), []);
  });
}
