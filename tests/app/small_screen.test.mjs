// The console on screens smaller than its configured size with its frame (1280×720, and 800×600 where
// the page puts its side-by-side cards under one another): the window opens inside the screen, and
// maximised it lies wholly inside with its account card and the card's menu ("退出登录") in view.
// Screenshots in test-artifacts/: app-small-screen-console.png (maximised) and
// app-small-screen-account-menu.png (the menu open above the card), app-small-screen-800-*.png.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';

import * as h from './harness.mjs';

const KEY = 'sk-whole-app-small-screen-5b20c7';

/** The window's frame (client and decorations) on the root window. */
function frame(win) {
  const out = execFileSync('xprop', ['-id', win.id, '_NET_FRAME_EXTENTS'], { encoding: 'utf8' });
  const [left, right, top, bottom] = (out.match(/= (\d+), (\d+), (\d+), (\d+)/) || []).slice(1).map(Number);
  return { x: win.x - left, y: win.y - top, width: win.width + left + right, height: win.height + top + bottom };
}

function assertInsideScreen(SCREEN, rect, what) {
  const inside = rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= SCREEN.width && rect.y + rect.height <= SCREEN.height;
  assert.ok(inside, `${what} lies inside the ${SCREEN.width}×${SCREEN.height} screen: ${JSON.stringify(rect)}`);
}

/** The element's rectangle in the page, and whether it is wholly in the viewport and on top at its centre. */
const inView = (s, selector) =>
  s.execute(
    'const e = document.querySelector(arguments[0]); if (!e) return null;' +
      'const r = e.getBoundingClientRect();' +
      'const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);' +
      'return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, viewport: [innerWidth, innerHeight],' +
      '  visible: r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth && e.contains(top) };',
    [selector],
  );

for (const [SCREEN, shots] of [
  [{ width: 1280, height: 720 }, 'app-small-screen'],
  [{ width: 800, height: 600 }, 'app-small-screen-800'],
]) {
  test(`on a ${SCREEN.width}×${SCREEN.height} screen the console opens inside it and, maximised, shows its account card`, { timeout: 180000 }, async (t) => {
    if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip('needs the session bus of scripts/with-desktop.sh');
    await h.withScreen(`${SCREEN.width}x${SCREEN.height}x24`, async () => {
      await h.withSignedInConsole('small-screen', KEY, async ({ pid, s }) => {
        // Fitted once its frame is known: the whole window, title bar included, is on the screen.
        const opened = await h.waitFor(() => {
          const w = h.mappedWindow(pid, 'console');
          const f = w && frame(w);
          return f && f.y >= 0 && f.y + f.height <= SCREEN.height ? w : null;
        }, 10000, 'the console inside the screen');
        assertInsideScreen(SCREEN, frame(opened), 'the opened window with its frame');

        // Maximise through the window manager (a double click on the title bar).
        execFileSync('xdotool', ['mousemove', String(opened.x + 200), String(opened.y - 8), 'click', '--repeat', '2', '--delay', '80', '1']);
        const max = await h.waitFor(() => {
          const w = h.mappedWindow(pid, 'console');
          return w && /MAXIMIZED_VERT/.test(execFileSync('xprop', ['-id', w.id, '_NET_WM_STATE'], { encoding: 'utf8' })) ? w : null;
        }, 10000, 'the maximised console');
        await h.waitFor(() => {
          const w = h.mappedWindow(pid, 'console');
          return w && w.width === SCREEN.width - (frame(w).width - w.width) ? w : null;
        }, 10000, 'the maximised size');
        const now = h.mappedWindow(pid, 'console');
        assertInsideScreen(SCREEN, now, 'the maximised window');
        assertInsideScreen(SCREEN, frame(now), 'the maximised window with its frame');
        assert.ok(now.height >= max.height - 1);

        await h.waitFor(() => s.execute('return !!document.querySelector(".mx-acct-btn .mx-acct-phone") && document.querySelector(".mx-acct-phone").innerText !== "未登录"'), 20000, 'the account card with the account');
        const card = await inView(s, '.mx-acct-btn');
        assert.ok(card.visible, `the account card is in view: ${JSON.stringify(card)}`);
        assert.equal(card.viewport[1], now.height, 'the page is as tall as the window');
        // The live link's right end ("公网") stays inside its map, clear of the figures beside or under it.
        await h.waitFor(() => s.execute('return document.querySelectorAll(".ov-end").length === 2'), 20000, 'the live link');
        const link = await s.execute(
          'const map = document.querySelector(".ov-live-map").getBoundingClientRect();' +
            'const end = [...document.querySelectorAll(".ov-end")].at(-1).getBoundingClientRect();' +
            'return { inside: end.left >= map.left && end.right <= map.right, end: end.right, map: map.right };',
        );
        assert.ok(link.inside, `the live link's end lies inside its map: ${JSON.stringify(link)}`);
        await h.settledScreenshot(`${shots}-console`, now);

        await s.execute('document.querySelector(".mx-acct-btn").click()');
        await h.waitFor(() => s.execute('return !!document.querySelector(".mx-acct-menu")'), 10000, 'the account menu');
        const logout = await s.execute(
          `const b = [...document.querySelectorAll('.mx-acct-menu button')].find((x) => x.innerText.trim() === '退出登录');` +
            'if (b) b.setAttribute("data-test-logout", ""); return !!b;',
        );
        assert.ok(logout, 'the menu has "退出登录"');
        const item = await inView(s, '[data-test-logout]');
        assert.ok(item.visible, `"退出登录" is in view: ${JSON.stringify(item)}`);
        await h.settledScreenshot(`${shots}-account-menu`, now);
      });
    });
  });
}
