// Each window loads what it shows: the login window none of the console's code, the console each
// screen's code when the screen is first opened, all of it under the host's policy.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browser_fixture, loaded_files, open_windows, violations } from './harness.mjs';

const fx = browser_fixture();

const scripts = async (page) => new Set((await loaded_files(page)).map((f) => f.path).filter((p) => p.endsWith('.js')));

test('the login window loads none of the console code; console screens load as they are opened', async () => {
  await fx.service.reset();
  const context = await fx.browser.open_context();
  try {
    const host = await open_windows(context, { pageUrl: fx.site.url, service: fx.service });
    const login = host.pages.get('login');
    const console_ = host.pages.get('console');
    await login.getByRole('button').first().waitFor();
    await console_.locator('[data-screen="overview"]').waitFor();

    const loginScripts = await scripts(login);
    const consoleScripts = await scripts(console_);
    assert.ok(
      [...loginScripts].every((p) => consoleScripts.has(p)),
      'the login window loads only what both windows share',
    );
    // The console's route table (its paths are texts that minifying keeps) is in none of them.
    for (const p of loginScripts) {
      const text = await (await fetch(new URL(p, fx.site.url))).text();
      assert.ok(!text.includes('tunnels/:id'), `${p} holds the console's routes`);
    }

    // A screen opened for the first time fetches its own code, under the policy; coming back to one
    // fetches nothing again.
    let seen = consoleScripts;
    for (const screen of ['tunnels', 'domains', 'store', 'settings', 'overview']) {
      await console_.evaluate((s) => (location.hash = s === 'overview' ? '#/' : `#/${s}`), screen);
      await console_.locator(`[data-screen="${screen}"]`).waitFor();
      const now = await scripts(console_);
      const fresh = [...now].filter((p) => !seen.has(p));
      assert.equal(fresh.length > 0, screen !== 'overview', `${screen}: ${fresh}`);
      seen = now;
    }
    // The favicon is the browser's own fetch, repeated on each navigation by a context without a
    // favicon store; the page fetches every other file once.
    const files = (await loaded_files(console_)).filter((f) => f.path !== '/murvex.svg');
    assert.equal(new Set(files.map((f) => f.path)).size, files.length, 'no file fetched twice');
    assert.deepEqual(await violations(login), []);
    assert.deepEqual(await violations(console_), []);
  } finally {
    await context.close();
  }
});
