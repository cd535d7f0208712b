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

/**
 * The animations given to the first element matching the selector, whether or not they have ended:
 * each one's name and the seconds from its start to its end (Infinity for one that repeats without end).
 */
const given = (page, selector) =>
  page
    .locator(selector)
    .first()
    .evaluate((e) => {
      const style = getComputedStyle(e);
      const list = (value) => value.split(',').map((v) => v.trim());
      const seconds = (time) => parseFloat(time) / (time.endsWith('ms') ? 1000 : 1);
      const [names, delays, durations, counts] = [
        style.animationName,
        style.animationDelay,
        style.animationDuration,
        style.animationIterationCount,
      ].map(list);
      // Shorter lists of the other properties repeat, as the style's own rule has it.
      return names.map((name, i) => {
        const at = (values) => values[i % values.length];
        const count = at(counts) === 'infinite' ? Infinity : Number(at(counts));
        return { name, ends: seconds(at(delays)) + seconds(at(durations)) * count };
      });
    });

/** Every motion a state begins with is over within a minute. */
const LONGEST_MOTION_S = 60;

const no_motion = (m) => m.name === 'none';
const brief_motion = (m) => m.name !== 'none' && m.ends > 0 && m.ends <= LONGEST_MOTION_S;

/** The element's motion: none with reduced motion asked for, else present and brief. */
async function assert_brief_motion(page, selector, reducedMotion) {
  const motions = await given(page, selector);
  const expected = reducedMotion === 'reduce' ? no_motion : brief_motion;
  assert.ok(motions.length > 0 && motions.every(expected), `${selector}: ${JSON.stringify(motions)}`);
}

const detail = (id) => `#/tunnels/${encodeURIComponent(id)}`;

// The console's screens with one tunnel running (tn-dev), one connecting (tn-flaky) and one failing
// (tn-broken): what moves without end, and the elements of a live state, whose motion begins with it.
const SCREENS = [
  ['#/', 'overview', [], ['.ov-flow-run', '[data-tunnel="tn-dev"] .mx-live', '.ov-spark-ring']],
  ['#/tunnels', 'tunnels', [], ['.mx-live']],
  [detail('tn-dev'), 'tunnel-detail', [], ['.td-seg line']],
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
      for (const selector of begins) await assert_brief_motion(page, selector, reducedMotion);
    }

    // The login window: its glow breathes once; waiting for the browser, its arc turns a little and rests.
    const login = host.pages.get('login');
    assert.deepEqual(await endless(login), []);
    await assert_brief_motion(login, '.mx-login-glow', reducedMotion);
    await login.getByRole('button', { name: /授权登录/ }).click();
    await login.getByText('请在浏览器中完成登录').waitFor();
    assert.deepEqual(await endless(login), []);
    await assert_brief_motion(login, '.mx-login-arc', reducedMotion);
    assert.deepEqual(await violations(page), []);
  });
}
