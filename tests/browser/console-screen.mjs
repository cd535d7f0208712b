// One console screen in a browser context of its own, for the screens' browser tests.
import assert from 'node:assert/strict';
import { open_windows, violations } from './harness.mjs';

/**
 * Opens the console window at `hash` in a fresh context of the fixture's browser with the mocked
 * host (`handlers` override its commands), the theme `theme` and an optional init script, waits
 * for the screen `screen` (its data-screen name), runs fn(page, host), checks that the page broke
 * no policy, and closes the context.
 */
export async function with_console_screen(fx, { screen, hash = '', theme = 'light', handlers = {}, init } = {}, fn) {
  const context = await fx.browser.open_context();
  try {
    await context.addInitScript((mode) => localStorage.setItem('mx-theme', mode), theme);
    if (init) await context.addInitScript(init);
    const host = await open_windows(context, { pageUrl: fx.site.url, service: fx.service, labels: ['console'], handlers, hash });
    const page = host.pages.get('console');
    await page.locator(`[data-screen="${screen}"]`).waitFor();
    await fn(page, host);
    assert.deepEqual(await violations(page), []);
  } finally {
    await context.close();
  }
}
