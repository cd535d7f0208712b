// A start in the dark theme is dark from its first frame: with 深色模式 chosen in the settings, the
// next start maps its console, and a start without a key its login window, without showing white
// before the page has painted. Screenshots app-dark-start-<window>-<first|last>.png in
// test-artifacts/ (the first frame caught and the one after the page has painted).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import * as h from './harness.mjs';

const KEY = 'sk-whole-app-dark-start-51b0c7e2';

/**
 * A PPM frame of the screen, within the rectangle: its share of near-white pixels (each channel 240
 * or more) and its mean brightness (0 to 1).
 */
function measure(file, rect) {
  const data = fs.readFileSync(file);
  // "P6\n<width> <height>\n<max>\n" then the pixels, row after row.
  const header = /^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(data.subarray(0, 64).toString('latin1'));
  assert.ok(header && header[3] === '255', `${file} is no PPM frame of 8-bit channels`);
  const [width, height] = [Number(header[1]), Number(header[2])];
  const pixels = data.subarray(header[0].length);
  // The part of the rectangle on the screen.
  const [left, right] = [Math.max(0, rect.x), Math.min(width, rect.x + rect.width)];
  const [top, bottom] = [Math.max(0, rect.y), Math.min(height, rect.y + rect.height)];
  let white = 0;
  let sum = 0;
  for (let y = top; y < bottom; y++) {
    for (let x = left; x < right; x++) {
      const i = (y * width + x) * 3;
      const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
      if (r >= 240 && g >= 240 && b >= 240) white += 1;
      sum += r + g + b;
    }
  }
  const count = Math.max(1, (right - left) * (bottom - top));
  return { white: white / count, brightness: sum / (count * 3 * 255) };
}

/**
 * Starts the app, waits for its start window to map and captures that window again and again from
 * then on, for `ms`; answers each frame's measure, in order. The first and the last frame are kept
 * as screenshots named after `name`.
 */
async function firstFrames(home, name, ms = 2500) {
  const app = h.launch(home);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'murvex-frames-'));
  try {
    // Waits in one call until a window of the app is shown: the start window, the only one shown.
    const id = execFileSync('xdotool', ['search', '--sync', '--all', '--onlyvisible', '--pid', String(app.pid), '--name', '.*'], {
      encoding: 'utf8',
      timeout: 60000,
    })
      .trim()
      .split('\n')[0];
    // The window's place on the screen, where the frames are measured (the window itself, read
    // through the X server, would not show what the screen shows).
    const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
    const num = (re) => Number(re.exec(info)[1]);
    const rect = {
      x: num(/Absolute upper-left X:\s+(-?\d+)/),
      y: num(/Absolute upper-left Y:\s+(-?\d+)/),
      width: num(/Width:\s+(\d+)/),
      height: num(/Height:\s+(\d+)/),
    };
    const files = [];
    for (const end = Date.now() + ms; Date.now() < end;) {
      const file = path.join(dir, `${String(files.length).padStart(3, '0')}.ppm`);
      const r = await new Promise((resolve) =>
        spawn('import', ['-silent', '-window', 'root', '-depth', '8', file], { stdio: 'ignore' }).on('exit', resolve),
      );
      if (r === 0 && fs.existsSync(file)) files.push(file);
    }
    assert.ok(files.length >= 3, `only ${files.length} frames caught`);
    for (const [which, file] of [
      ['first', files[0]],
      ['last', files.at(-1)],
    ])
      execFileSync('convert', [
        file,
        '-crop',
        `${rect.width}x${rect.height}+${rect.x}+${rect.y}`,
        '+repage',
        path.join(h.ARTIFACTS, `app-dark-start-${name}-${which}.png`),
      ]);
    return { app, frames: files.map((f) => measure(f, rect)) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

/** No frame of the start is white, the first is dark already, and the last is the page, dark. */
function assertDarkThroughout(t, frames, what) {
  const shown = frames.map((f) => `${Math.round(f.white * 100)}% white, ${f.brightness.toFixed(2)}`).join('; ');
  t.diagnostic(`${what}: ${frames.length} frames (share of white, brightness): ${shown}`);
  for (const f of frames) assert.ok(f.white < 0.2, `${what}: a frame is white (${shown})`);
  assert.ok(frames[0].brightness < 0.25, `${what}: the first frame is not dark (${shown})`);
  assert.ok(frames.at(-1).brightness < 0.25, `${what}: the page is not dark (${shown})`);
}

test(
  'with 深色模式 chosen, the next start maps its console, and the login window, dark from the first frame',
  { timeout: 300000 },
  async (t) => {
    if (!process.env.DBUS_SESSION_BUS_ADDRESS) return t.skip('needs the session bus of scripts/with-desktop.sh');
    fs.mkdirSync(h.ARTIFACTS, { recursive: true });
    await h.withSignedInConsole('dark-start', KEY, async ({ home, pid, s, win }) => {
      // Chosen in the settings, as a user does.
      await s.execute('location.hash = "#/settings"');
      await h.waitFor(() => s.execute('return !!document.querySelector("[data-row=theme] .ant-select")'), 20000, 'the settings screen');
      await h.realClick(s, win, '[data-row=theme] .ant-select');
      // Once the list has come in (it moves while it does).
      await h.waitFor(
        () =>
          s.execute(`
          const d = document.querySelector('.ant-select-dropdown');
          return !!d?.querySelector('.ant-select-item-option[title=深色模式]') && getComputedStyle(d).opacity === '1' && !/-(appear|enter)/.test(d.className);
        `),
        10000,
        'the choices',
      );
      await h.realClick(s, win, '.ant-select-dropdown .ant-select-item-option[title=深色模式]');
      await h.waitFor(() => s.execute('return document.documentElement.classList.contains("mx-dark")'), 10000, 'the dark theme');
      // Quit as the user does, once the page's storage has had its time.
      await sleep(2000);
      await h.stopPid(pid);
      await s.close();

      const consoleStart = await firstFrames(home, 'console');
      await h.stop(consoleStart.app);
      assertDarkThroughout(t, consoleStart.frames, 'the console');

      h.clearStoredKey(home);
      const login = await firstFrames(home, 'login');
      await h.stop(login.app);
      assertDarkThroughout(t, login.frames, 'the login window');
    });
  },
);
