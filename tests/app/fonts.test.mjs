// Chinese text is drawn with real glyphs in the real windows: in the page's own font, a Chinese
// string measures differently from as many code points that no font has (each drawn as the same
// missing-glyph box), in the login window and in the console after sign-in. Screenshots of both
// windows go to test-artifacts/ (app-font-login.png, app-font-console.png).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';

import * as h from './harness.mjs';

const KEY = 'sk-whole-app-fonts-0c4d7e21';

// Widths of texts in the font of the page's body, measured on a canvas.
const MEASURE = `
const family = getComputedStyle(document.body).fontFamily;
const ctx = document.createElement('canvas').getContext('2d');
ctx.font = '16px ' + family;
const width = (text) => ctx.measureText(text).width;
return { family, chinese: width('授权登录'), boxes: width('\\u0378\\u0379\\u0380\\u0381'), text: document.body.innerText };`;

const keyring = (home, args, input) => spawnSync('secret-tool', args, { env: home.env, input, encoding: 'utf8' });

/** Switches the session to the window with this label and measures there. */
async function measureIn(s, label) {
  for (const handle of await s.handles()) {
    await s.switchTo(handle);
    if ((await s.execute('return window.__MURVEX_IPC__.label')) === label) return s.execute(MEASURE);
  }
  throw new Error(`no ${label} window`);
}

/**
 * Starts the app, waits for `ready` in the window with this label, checks that Chinese text there
 * is drawn with real glyphs, saves a screenshot and ends the app.
 */
async function checkWindow(home, label, ready) {
  const s = await h.webdriverSession(home);
  try {
    const pid = h.childPid(s.driver.pid, h.EXE);
    const win = await h.waitFor(() => h.mappedWindow(pid, label), 30000, `${label} window`);
    await h.waitFor(async () => (await measureIn(s, label)).text.includes(ready), 20000, `"${ready}" in the ${label} window`);
    const m = await measureIn(s, label);
    assert.match(m.family, /Noto Sans CJK SC/, 'the page names the CJK font');
    assert.ok(m.chinese > 0 && m.boxes > 0, JSON.stringify(m));
    assert.ok(Math.abs(m.chinese - m.boxes) > 1, `Chinese text measures like missing-glyph boxes: ${JSON.stringify({ chinese: m.chinese, boxes: m.boxes })}`);
    await h.settledScreenshot(`app-font-${label}`, win);
  } finally {
    await s.close();
  }
  await h.waitFor(() => h.appProcesses(home).length === 0, 15000, 'the app to end');
}

test('Chinese text renders in the login window and in the console', { timeout: 180000 }, async (t) => {
  if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip('needs the session bus of scripts/with-desktop.sh');
  const home = h.isolatedHome('fonts');
  const service = await h.startDevService();
  // The app of this test uses the run's session bus, whose keyring is unlocked.
  const clearKey = () => keyring(home, ['clear', 'service', h.IDENTIFIER, 'account', 'secret_key']);
  try {
    clearKey();
    await checkWindow(home, 'login', '授权登录');
    // Signed in: with the key stored, the app starts in the console with the account's data.
    assert.equal(keyring(home, ['store', '--label=Murvex', 'service', h.IDENTIFIER, 'account', 'secret_key'], KEY).status, 0);
    await checkWindow(home, 'console', 'Corvo 标准版');
  } finally {
    clearKey();
    await home.cleanup();
    await service.stop();
  }
});
