// The real window under the window manager: behind another program's window or minimised, nothing in
// the page moves; focused again, what was moving goes on.
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';

import * as h from './harness.mjs';

test('a window behind another or minimised holds still and moves again once focused', { timeout: 120000 }, async (t) => {
  if (!process.env.DISPLAY) return t.skip('needs the display of scripts/with-desktop.sh');
  const home = h.isolatedHome('motion');
  const other = h.otherWindow('murvex-motion-other');
  const { s, win } = await h.loginSession(home).catch(async (e) => {
    other.child.kill();
    await home.cleanup();
    throw e;
  });
  try {
    const otherId = await other.id();
    // A live dot whose pulse lasts long enough to be seen in every state below, and a dialog of the
    // kit on its way in (its motion class), which comes in whatever the window's state.
    await s.execute(
      'const dot = document.createElement("span"); dot.id = "probe"; dot.className = "mx-dot mx-live";' +
        'dot.style.animationDuration = "600s";' +
        'const coming = document.createElement("span"); coming.id = "coming"; coming.className = "ant-zoom-appear";' +
        'coming.style.animation = "mx-spin 600s linear"; document.body.append(dot, coming);',
    );
    const state = () =>
      s.execute(
        'const root = document.documentElement; const play = (id) => document.getElementById(id).getAnimations()[0].playState;' +
          'return [root.hasAttribute("data-mx-still"), root.hasAttribute("data-mx-suspended"), play("probe"), play("coming")];',
      );
    const steps = [
      ['focused', () => execFileSync('xdotool', ['windowactivate', '--sync', win.id]), [false, false, 'running', 'running']],
      ['behind another window', () => execFileSync('xdotool', ['windowactivate', '--sync', otherId]), [true, false, 'paused', 'running']],
      ['focused again', () => execFileSync('xdotool', ['windowactivate', '--sync', win.id]), [false, false, 'running', 'running']],
      ['minimised', () => execFileSync('xdotool', ['windowminimize', '--sync', win.id]), [true, true, 'paused', 'running']],
      ['brought back', () => execFileSync('xdotool', ['windowactivate', '--sync', win.id]), [false, false, 'running', 'running']],
    ];
    // Each step's state must come about; a page that never gets there fails with what it showed.
    for (const [name, act, expected] of steps) {
      act();
      await h
        .waitFor(
          async () => JSON.stringify(await state()) === JSON.stringify(expected),
          10000,
          `the page ${name}: ${JSON.stringify(expected)}`,
        )
        .catch(async (e) => {
          throw new Error(`${e.message}; it showed ${JSON.stringify(await state())}`);
        });
    }
  } finally {
    await s.close();
    other.child.kill();
    await home.cleanup();
  }
});
