// What the application costs while it is only shown: cores busy (CPU time of the host and its WebKit
// processes per second of wall time) with nothing happening, per screen, with the window shown and
// focused, shown behind another window, and minimised; and the invoke round trip on 首页 beside a
// still screen. Run by rest.sh inside scripts/with-desktop.sh, against the development service, with
// one tunnel running (its stand-in frpc is not counted).
//
// Each figure is measured after REST_SETTLE_S seconds on the screen (a state's motion when it
// begins is not what the window costs at rest), over REST_WINDOW_S seconds, REST_ROUNDS times
// (median, min–max). The machine's busy cores over the same windows tell how loaded it was.
//
//   REST_SETTLE_S  seconds on a screen before it is measured (default 8: past the longest motion a
//                  state begins with, a live dot's three pulses of 2.2 s)
//   REST_WINDOW_S  seconds of one measurement (default 6)
//   REST_ROUNDS    measurements per screen and window state (default 3)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

import * as h from '../../tests/app/harness.mjs';
import { comm, cpuMs, descendants, median, quantile, stats, table } from './figures.mjs';

const SETTLE = Number(process.env.REST_SETTLE_S || 8) * 1000;
const WINDOW = Number(process.env.REST_WINDOW_S || 6) * 1000;
const ROUNDS = Number(process.env.REST_ROUNDS || 3);
const KEY = 'sk-bench-rest-5d2e8b';
const TUNNEL = 'tn-dev';

/** Busy and total jiffies of the whole machine (/proc/stat), for its load over a window. */
function machineTicks() {
  const f = fs.readFileSync('/proc/stat', 'utf8').split('\n')[0].trim().split(/\s+/).slice(1).map(Number);
  const idle = f[3] + f[4];
  const total = f.slice(0, 8).reduce((a, b) => a + b, 0);
  return { busy: total - idle, total };
}

/** The application's own processes: the host and its WebKit processes, not the frpc it runs. */
const appProcesses = (pid) => descendants(pid).filter((p) => p === pid || comm(p).startsWith('WebKit'));

/** Cores busy over one window: the application's processes, the X server's, and the whole machine's. */
async function coresBusy(pid, xserver) {
  const procs = appProcesses(pid);
  const cpu = () => procs.reduce((sum, p) => sum + cpuMs(p), 0);
  const m0 = machineTicks();
  const a0 = cpu();
  const x0 = cpuMs(xserver);
  const t0 = performance.now();
  await sleep(WINDOW);
  const wall = performance.now() - t0;
  const m1 = machineTicks();
  return {
    app: (cpu() - a0) / wall,
    x: (cpuMs(xserver) - x0) / wall,
    machine: ((m1.busy - m0.busy) / (m1.total - m0.total)) * 8,
  };
}

/** The X server of this display (the one with-desktop.sh started), found by its display argument. */
function xServer() {
  const display = process.env.DISPLAY;
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const argv = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (/Xvfb$/.test(argv[0]) && argv.includes(display)) return Number(entry);
    } catch {
      // gone, or not ours
    }
  }
  return 0;
}

const STATES = ['focused', 'unfocused', 'minimised'];

/** Puts the window in the state; answers once the window manager has done it. */
async function enter(state, win, other) {
  if (state === 'focused') {
    execFileSync('xdotool', ['windowactivate', '--sync', win.id]);
  } else if (state === 'unfocused') {
    execFileSync('xdotool', ['windowactivate', '--sync', win.id]);
    execFileSync('xdotool', ['windowactivate', '--sync', await other.id()]);
  } else {
    execFileSync('xdotool', ['windowminimize', '--sync', win.id]);
    await h.waitFor(() => h.wmState(win.id) === 'Iconic', 10000, 'the window minimised');
  }
}

/** Every state of the window on the current screen: { focused: [...], unfocused: [...], minimised: [...] } of figures. */
async function measureScreen(pid, win, other, xserver) {
  const out = {};
  for (const state of STATES) {
    await enter(state, win, other);
    await sleep(SETTLE);
    out[state] = [];
    for (let r = 0; r < ROUNDS; r++) out[state].push(await coresBusy(pid, xserver));
  }
  execFileSync('xdotool', ['windowactivate', '--sync', win.id]);
  return out;
}

const cores = (xs) => stats(xs, 3);

function printScreens(results) {
  const rows = [['screen', ...STATES.map((s) => `${s}: app cores`), 'X server (focused)', 'machine busy (of 8)']];
  for (const [name, r] of results) {
    const all = STATES.flatMap((s) => r[s]);
    rows.push([
      name,
      ...STATES.map((s) => cores(r[s].map((x) => x.app))),
      cores(r.focused.map((x) => x.x)),
      stats(
        all.map((x) => x.machine),
        1,
      ),
    ]);
  }
  table(rows);
}

/**
 * invoke("greet") one call after another in the page for 3 s, timed in batches of 20 calls (the
 * page's clock counts whole milliseconds): the batch means' p50 and p90 in ms, and the calls made.
 */
async function roundTrips(s) {
  const batches = await s.executeAsync(
    'const done = arguments[arguments.length - 1];' +
      '(async () => { const t = [];' +
      '  for (let i = 0; i < 20; i++) await window.__MURVEX_IPC__.invoke("greet", { name: "warm" });' +
      '  const end = performance.now() + 3000;' +
      '  while (performance.now() < end) { const a = performance.now();' +
      '    for (let i = 0; i < 20; i++) await window.__MURVEX_IPC__.invoke("greet", { name: "rest" });' +
      '    t.push((performance.now() - a) / 20); }' +
      '  return t; })().then(done, (e) => done(String(e)));',
  );
  if (!Array.isArray(batches)) throw new Error(`greet: ${batches}`);
  return { p50: quantile(batches, 0.5), p90: quantile(batches, 0.9), n: batches.length * 20 };
}

const onScreen = (s, screen) =>
  h.waitFor(() => s.execute('return !!document.querySelector(arguments[0])', [`[data-screen="${screen}"]`]), 20000, screen);

async function go(s, hash, screen) {
  await s.execute('location.hash = arguments[0]', [hash]);
  await onScreen(s, screen);
}

/** Runs fn(session) in a session that open(home) starts in a fresh home; then ends both, whatever happened. */
async function inSession(name, open, fn) {
  const home = h.isolatedHome(name);
  try {
    const session = await open(home);
    try {
      return await fn(session);
    } finally {
      await session.s.close();
    }
  } finally {
    h.clearStoredKey(home);
    await home.cleanup();
  }
}

const loginWindow = (xserver, other) =>
  inSession('bench-rest-login', h.loginSession, ({ pid, win }) => measureScreen(pid, win, other, xserver));

async function consoleScreens(xserver, other) {
  const results = [];
  const trips = [];
  await inSession(
    'bench-rest',
    (home) => h.consoleSession(home, KEY),
    async ({ s, pid, win }) => {
      await onScreen(s, 'overview');
      // One tunnel running, started from its detail screen as a user does.
      await go(s, `#/tunnels/${encodeURIComponent(TUNNEL)}`, 'tunnel-detail');
      await s.execute(
        'const b = [...document.querySelectorAll(".td-actions button")].find((x) => x.textContent.includes("隧道启动")); if (!b) throw new Error("no start button"); b.click();',
      );
      await h.waitFor(
        () => s.execute('return document.querySelector("[data-screen=tunnel-detail]")?.dataset.status === "connected"'),
        30000,
        'the tunnel connected',
      );
      const screens = [
        ['首页', '#/', 'overview'],
        ['隧道', '#/tunnels', 'tunnels'],
        ['隧道 detail (running)', `#/tunnels/${encodeURIComponent(TUNNEL)}`, 'tunnel-detail'],
        ['域名', '#/domains', 'domains'],
        ['商店', '#/store', 'store'],
        ['设置', '#/settings', 'settings'],
      ];
      for (const [name, hash, screen] of screens) {
        await go(s, hash, screen);
        results.push([name, await measureScreen(pid, win, other, xserver)]);
        if (screen === 'overview' || screen === 'domains') {
          await sleep(SETTLE);
          const runs = [];
          for (let r = 0; r < ROUNDS; r++) runs.push(await roundTrips(s));
          trips.push([name, runs]);
        }
      }
    },
  );
  return { results, trips };
}

const xserver = xServer();
const other = h.otherWindow('murvex-bench-focus');
const load = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
try {
  console.log(
    `cores busy at rest, host and WebKit processes (CPU time / wall time), ${SETTLE / 1000} s after a screen or state is entered, ` +
      `${ROUNDS} windows of ${WINDOW / 1000} s each, median (min–max); load average before: ${load()}`,
  );
  const service = await h.startDevService();
  try {
    const login = await loginWindow(xserver, other);
    const { results, trips } = await consoleScreens(xserver, other);
    printScreens([['login window (signed out)', login], ...results]);
    console.log('invoke round trip ("greet", one call after another for 3 s in batches of 20, console focused), median of the rounds:');
    table([
      ['screen', 'p50 ms', 'p90 ms', 'calls'],
      ...trips.map(([name, runs]) => [
        name,
        stats(
          runs.map((r) => r.p50),
          2,
        ),
        stats(
          runs.map((r) => r.p90),
          2,
        ),
        median(runs.map((r) => r.n)),
      ]),
    ]);
    const [home, still] = trips.map(([, runs]) => median(runs.map((r) => r.p50)));
    console.log(`  首页 p50 / 域名 p50: ${(home / still).toFixed(2)}x`);
  } finally {
    await service.stop();
  }
  console.log(`  load average after: ${load()}`);
} finally {
  await h.stop(other.child);
}
