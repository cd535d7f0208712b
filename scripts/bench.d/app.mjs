// Figures for the whole application; run by app.sh inside scripts/with-desktop.sh. Each figure is
// printed beside the same figure of a bare two-window WebKitGTK program (build/dev/bin/bare_webkit,
// separate web processes and, with --related, one shared one) and as a ratio to it, over runs that
// alternate between the programs (median, min, max).
//
//   BENCH_RUNS   alternating runs of the start-up figures (default 5)
//   FLOOD_LINES  lines of the log flood (default 100000)
//   BENCH_ONLY   bytes | startup | page: one part alone
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import zlib from 'node:zlib';

import * as h from '../../tests/app/harness.mjs';
import * as browser from '../../tests/browser/harness.mjs';
import { comm, cpuMs, descendants, median, quantile, stats, table } from './figures.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 5);
const FLOOD = Number(process.env.FLOOD_LINES || 100000);
const BIN = path.join(h.ROOT, 'build/dev/bin');
const RELEASE = path.join(h.ROOT, 'build/release/bin/murvex');
const DIST = path.join(h.ROOT, 'dist-dev');
const KEY = 'sk-bench-7c41d0e29a5b';

// ---- memory ----

/** PSS and private memory (USS) of one process, in KiB. */
function memoryKiB(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
    return { pss: field('Pss'), uss: field('Private_Clean') + field('Private_Dirty') };
  } catch {
    return { pss: 0, uss: 0 };
  }
}

/**
 * Memory in MiB of the process tree: PSS (shared pages split among every process that maps them,
 * so it moves with whatever else runs on the machine) and USS (pages of the tree's own processes
 * alone), totals and PSS by process name.
 */
function treePss(pid) {
  const by = {};
  let total = 0;
  let uss = 0;
  for (const p of descendants(pid)) {
    const m = memoryKiB(p);
    total += m.pss;
    uss += m.uss;
    const name =
      p === pid
        ? 'host'
        : comm(p)
            .replace(/^WebKitWebProces$/, 'WebKitWebProcess')
            .replace(/^WebKitNetworkPr$/, 'WebKitNetworkProcess');
    by[name] = (by[name] ?? 0) + m.pss / 1024;
  }
  return { total: total / 1024, uss: uss / 1024, by };
}

const mib = (x) => `${x.toFixed(1)} MiB`;

// ---- start-up: first window mapped and PSS 10 s after start ----

/** Starts the stopwatch (build/dev/bin/first_map); resolves once it watches the display, with the map still to come. */
async function stopwatch() {
  const child = spawn(path.join(BIN, 'first_map'), ['60'], { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  const mapped = new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/^(\d+) (\S+)$/m);
      if (m) resolve({ ns: BigInt(m[1]), role: m[2] });
    });
    child.once('exit', (code) => code && reject(new Error(`no window was mapped (first_map ended with ${code})`)));
  });
  await new Promise((resolve) => {
    const check = () => (out.includes('ready') ? resolve() : setTimeout(check, 5));
    check();
  });
  return { mapped };
}

/**
 * The start-up marks a development build writes to standard error with MURVEX_STARTUP_MARKS set
 * ("startup-mark <phase> begin|end <ns>"), as ms since t0: { phase: { begin, end } }.
 */
function readMarks(text, t0) {
  const phases = {};
  for (const m of text.matchAll(/^startup-mark (\S+) (begin|end) (\d+)$/gm)) {
    const p = (phases[m[1]] ??= {});
    p[m[2]] ??= Number(BigInt(m[3]) - t0) / 1e6;
  }
  return phases;
}

/** One start: ms from exec to the first window mapped, the tree's PSS 10 s after start, the start-up marks. */
async function startOnce(program, { secret = false } = {}) {
  const home = h.isolatedHome('bench');
  try {
    if (secret) storeKey(home);
    const { mapped } = await stopwatch();
    const env = program.marks ? { ...home.env, MURVEX_STARTUP_MARKS: '1' } : home.env;
    const t0 = process.hrtime.bigint();
    const child = home.track(spawn(program.exe, program.args, { env, stdio: ['ignore', 'ignore', 'pipe'] }));
    let stderr = '';
    child.stderr.on('data', (d) => (stderr += d));
    const { ns, role } = await mapped.catch((e) => {
      throw new Error(
        `${program.name}: ${e.message}; exit ${child.exitCode ?? child.signalCode ?? 'none'}; stderr: ${stderr.slice(-2000)}`,
      );
    });
    const mappedMs = Number(ns - t0) / 1e6;
    await sleep(Math.max(0, 10000 - Number(process.hrtime.bigint() - t0) / 1e6));
    const pss = treePss(child.pid);
    return { mappedMs, role, pss, marks: readMarks(stderr, t0) };
  } finally {
    if (secret) clearKey(home);
    await home.cleanup();
  }
}

function storeKey(home) {
  const r = spawnSync('secret-tool', ['store', '--label=Murvex', 'service', h.IDENTIFIER, 'account', 'secret_key'], {
    env: home.env,
    input: KEY,
  });
  if (r.status !== 0) throw new Error('secret-tool store failed');
}

function clearKey(home) {
  spawnSync('secret-tool', ['clear', 'service', h.IDENTIFIER, 'account', 'secret_key'], { env: home.env });
}

const programs = [
  { name: 'bare', exe: path.join(BIN, 'bare_webkit'), args: [] },
  { name: 'bare, related views', exe: path.join(BIN, 'bare_webkit'), args: ['--related'], marks: true },
  { name: 'murvex (dev)', exe: h.EXE, args: [], marks: true },
  { name: 'murvex (release)', exe: RELEASE, args: [] },
].filter((p) => fs.existsSync(p.exe));

async function startup() {
  console.log(`start-up, no stored key (login window shown); ${RUNS} alternating runs, median (min–max):`);
  const results = Object.fromEntries(programs.map((p) => [p.name, []]));
  for (let run = 0; run < RUNS; run++) {
    const line = [];
    for (const p of run % 2 ? [...programs].reverse() : programs) {
      const r = await startOnce(p);
      results[p.name].push(r);
      line.push(`${p.name} ${r.mappedMs.toFixed(0)} ms ${r.pss.total.toFixed(0)} MiB`);
    }
    console.log(`  run ${run + 1}: ${line.join('; ')}`);
  }

  const base = results.bare;
  const related = results['bare, related views'];
  const rows = [
    [
      'program',
      'first window mapped ms',
      '× bare',
      '× related',
      'PSS 10 s MiB',
      '× bare',
      '× related',
      'USS 10 s MiB',
      '× bare',
      '× related',
    ],
  ];
  for (const p of programs) {
    const r = results[p.name];
    const ms = r.map((x) => x.mappedMs);
    const pss = r.map((x) => x.pss.total);
    const uss = r.map((x) => x.pss.uss);
    const ratio = (a, b) => (b ? (median(a) / median(b)).toFixed(2) + 'x' : '-');
    rows.push([
      p.name,
      stats(ms),
      ratio(
        ms,
        base.map((x) => x.mappedMs),
      ),
      ratio(
        ms,
        related.map((x) => x.mappedMs),
      ),
      stats(pss, 1),
      ratio(
        pss,
        base.map((x) => x.pss.total),
      ),
      ratio(
        pss,
        related.map((x) => x.pss.total),
      ),
      stats(uss, 1),
      ratio(
        uss,
        base.map((x) => x.pss.uss),
      ),
      ratio(
        uss,
        related.map((x) => x.pss.uss),
      ),
    ]);
  }
  table(rows);
  for (const p of programs.filter((x) => x.marks)) phases(p.name, results[p.name]);
  for (const p of programs) {
    const last = results[p.name].at(-1).pss.by;
    console.log(
      `  ${p.name} PSS by process (last run): ${Object.entries(last)
        .map(([k, v]) => `${k} ${v.toFixed(1)}`)
        .join(', ')}`,
    );
  }
  return { bare: base, related };
}

/**
 * Where the time before the first map goes: each phase's begin and end in ms since exec and its
 * length (medians over the runs), in the order the phases end. "process-start" begins at exec;
 * "first window mapped" is the stopwatch's figure. Phases on other threads (the key read) and in
 * the web process (page loads) overlap the main thread's.
 */
function phases(name, runs) {
  const names = [...new Set(runs.flatMap((r) => Object.keys(r.marks)))];
  if (!names.length) return;
  const med = (xs) => (xs.length ? median(xs) : undefined);
  const rows = names.map((phase) => {
    const of = runs.map((r) => r.marks[phase]).filter(Boolean);
    const begin = phase === 'process-start' ? 0 : med(of.map((m) => m.begin).filter((x) => x !== undefined));
    const end = med(of.map((m) => m.end).filter((x) => x !== undefined));
    const length = med(
      of
        .filter((m) => m.end !== undefined)
        .map((m) => m.end - (phase === 'process-start' ? 0 : (m.begin ?? NaN)))
        .filter((x) => !Number.isNaN(x)),
    );
    return { phase, begin, end, length };
  });
  rows.push({ phase: 'first window mapped', begin: undefined, end: median(runs.map((r) => r.mappedMs)), length: undefined });
  rows.sort((a, b) => (a.end ?? Infinity) - (b.end ?? Infinity));
  const f = (x) => (x === undefined ? '-' : x.toFixed(1));
  console.log(`  ${name} start-up phases, ms since exec (median of ${runs.length} runs):`);
  table([['phase', 'begins', 'ends', 'takes'], ...rows.map((r) => [r.phase, f(r.begin), f(r.end), f(r.length)])]);
}

async function consoleMemory(base) {
  console.log('memory 10 s after start with a stored key (console window shown, signed in to the development service):');
  const runs = [];
  for (let run = 0; run < Math.min(RUNS, 3); run++)
    runs.push(await startOnce({ name: 'murvex (dev)', exe: h.EXE, args: [] }, { secret: true }));
  const pss = runs.map((x) => x.pss.total);
  const uss = runs.map((x) => x.pss.uss);
  const roles = [...new Set(runs.map((x) => x.role))].join(', ');
  console.log(
    `  murvex (dev): ${stats(pss, 1)} MiB, ${(median(pss) / median(base.bare.map((x) => x.pss.total))).toFixed(2)}x bare, ` +
      `${(median(pss) / median(base.related.map((x) => x.pss.total))).toFixed(2)}x related (first window mapped: ${roles})`,
  );
  console.log(
    `  USS: ${stats(uss, 1)} MiB, ${(median(uss) / median(base.bare.map((x) => x.pss.uss))).toFixed(2)}x bare, ` +
      `${(median(uss) / median(base.related.map((x) => x.pss.uss))).toFixed(2)}x related`,
  );
  console.log(
    `  by process (last run): ${Object.entries(runs.at(-1).pss.by)
      .map(([k, v]) => `${k} ${v.toFixed(1)}`)
      .join(', ')}`,
  );
}

// ---- the page: bytes each window loads, invoke round trips, the log flood ----

const call = h.invoke;

/**
 * The bytes each window loads: the built page in Chromium with the host's policy and a mocked host
 * (tests/browser/harness.mjs), whose resource timing names every file a page fetched. WebKit keeps
 * no resource timing for the app's own scheme, and both engines load the same module graph.
 */
async function pageBytes() {
  const site = await browser.serve_page();
  const service = await browser.start_service();
  const chromium = await browser.launch_browser();
  const context = await chromium.open_context();
  const brotli = new Map();
  const sizes = (files) => {
    let raw = 0;
    let compressed = 0;
    for (const f of files) {
      raw += f.bytes;
      if (!brotli.has(f.path))
        brotli.set(f.path, zlib.brotliCompressSync(fs.readFileSync(path.join(DIST, f.path === '/' ? 'index.html' : f.path))).length);
      compressed += brotli.get(f.path);
    }
    return `${kb(raw)} (${kb(compressed)} brotli) in ${files.length} files`;
  };
  try {
    const host = await browser.open_windows(context, { pageUrl: site.url, service });
    const login = host.pages.get('login');
    const consolePage = host.pages.get('console');
    await login.getByRole('button').first().waitFor();
    await consolePage.locator('[data-screen="overview"]').waitFor();
    console.log('bytes each window loads (decoded, and brotli as the executable holds them):');
    console.log(`  login window: ${sizes(await browser.loaded_files(login))}`);
    let seen = await browser.loaded_files(consolePage);
    console.log(`  console window with its first screen: ${sizes(seen)}`);
    for (const screen of ['tunnels', 'domains', 'store', 'settings']) {
      await consolePage.evaluate((s) => (globalThis.location.hash = `#/${s}`), screen);
      await consolePage.locator(`[data-screen="${screen}"]`).waitFor();
      const now = await browser.loaded_files(consolePage);
      const added = now.filter((f) => !seen.some((g) => g.path === f.path));
      console.log(`    ${screen} first opened: +${sizes(added)}`);
      seen = now;
    }
  } finally {
    await context.close();
    await chromium.cleanup();
    await service.close();
    await site.close();
  }
}

const kb = (n) => `${(n / 1024).toFixed(1)} KiB`;

async function pageFigures() {
  const home = h.isolatedHome('bench-page');
  storeKey(home);
  const s = await h.webdriverSession(home);
  try {
    await s.setTimeouts({ script: 300000 });
    const pid = h.childPid(s.driver.pid, h.EXE);
    await h.waitFor(() => h.mappedWindow(pid, 'console'), 30000, 'console window');
    const windows = await h.windowsByLabel(s);

    await s.switchTo(windows.console);
    // invoke round trips with nothing else going on: 100 batches of 10 calls, timed in the page.
    const batches = await s.executeAsync(
      'const done = arguments[arguments.length - 1];' +
        '(async () => { const t = [];' +
        '  for (let i = 0; i < 20; i++) await window.__MURVEX_IPC__.invoke("greet", { name: "warm" });' +
        '  for (let b = 0; b < 100; b++) { const a = performance.now();' +
        '    for (let i = 0; i < 10; i++) await window.__MURVEX_IPC__.invoke("greet", { name: "bench" });' +
        '    t.push((performance.now() - a) / 10); }' +
        '  return t; })().then(done, (e) => done(String(e)));',
    );
    console.log(`invoke round trip, idle: median ${median(batches).toFixed(2)} ms of 100 batch means of 10 calls`);

    // The same loop of single calls, timed one by one, for as long as a flood takes, with no flood:
    // what the machine itself adds to the tail.
    const idle = await s.executeAsync(
      'const done = arguments[arguments.length - 1];' +
        '(async () => { const rt = []; const end = performance.now() + 5000;' +
        '  while (performance.now() < end) { const a = performance.now();' +
        '    await window.__MURVEX_IPC__.invoke("greet", { name: "idle" }); rt.push(performance.now() - a); }' +
        '  return rt; })().then(done, (e) => done(String(e)));',
    );
    console.log(
      `invoke round trip, idle, one by one for 5 s: p50 ${quantile(idle, 0.5).toFixed(1)} ms, p99 ${quantile(idle, 0.99).toFixed(1)} ms, ` +
        `max ${Math.max(...idle).toFixed(1)} ms (${idle.length} calls)`,
    );
    await flood(s, home, windows, pid, 'shown');
    await flood(s, home, windows, pid, 'hidden');
  } finally {
    await s.close();
    clearKey(home);
    await home.cleanup();
  }
}

// The page's side of the flood: a listener of "frpc://log" that checks every line's order and text,
// and a loop of invoke calls timed one by one until every line has arrived.
const LISTEN = `
const [tunnel, lines, text, done] = arguments;
const b = (window.__flood = { n: 0, bad: 0, first: 0, last: 0, t0: 0, t1: 0, rt: [], loop: null });
window.__MURVEX_IPC__.listen('frpc://log', (e) => {
  const p = e.payload;
  if (p.tunnelId !== tunnel) return;
  if (p.m !== text + ' ' + b.n) b.bad++;
  const now = performance.now();
  if (b.n === 0) { b.first = now; b.t0 = p.t; }
  b.n++;
  b.last = now;
  b.t1 = p.t;
}).then((unlisten) => { b.unlisten = unlisten; done(null); }, (e) => done(String(e)));`;

const INVOKE_LOOP = `
const [lines] = arguments;
const b = window.__flood;
b.loop = (async () => {
  while (b.n < lines) {
    const a = performance.now();
    await window.__MURVEX_IPC__.invoke('greet', { name: 'flood' });
    b.rt.push(performance.now() - a);
  }
})();
return null;`;

async function flood(s, home, windows, pid, mode) {
  const tunnel = `flood-${mode}`;
  const text = '[I] [proxy.go:1] flood line';
  await s.switchTo(windows.console);
  await s.executeAsync(LISTEN, [tunnel, FLOOD, text]);
  const toml = `serverAddr = "127.0.0.1"\n#! flood ${FLOOD} ${text}\n#! wait\n`;
  if (mode === 'hidden') {
    await s.switchTo(windows.login);
    await call(s, 'switch_window', { target: 'login' });
    await h.waitFor(() => !h.mappedWindow(pid, 'console'), 10000, 'console hidden');
  } else {
    await s.execute(INVOKE_LOOP, [FLOOD]);
  }
  const web = descendants(pid).find((p) => comm(p).startsWith('WebKitWebProces'));
  const cpu0 = cpuMs(pid);
  const webCpu0 = cpuMs(web);
  const started = performance.now();
  h.storeTunnelConfig(home, tunnel, toml);
  const r = await call(s, 'frpc_start', { tunnelId: tunnel });
  if (r.error) throw new Error(`frpc_start: ${r.error}`);

  console.log(`log flood, console ${mode}: ${FLOOD} lines from the stand-in frpc`);
  if (mode === 'shown') {
    await h.waitFor(() => s.execute(`return window.__flood.n >= ${FLOOD}`), 300000, 'every line in the page');
    const cpu = cpuMs(pid) - cpu0;
    const webCpu = cpuMs(web) - webCpu0;
    const b = await s.executeAsync('const done = arguments[0]; window.__flood.loop.then(() => done(window.__flood));');
    console.log(`  log file: ${(FLOOD / ((b.t1 - b.t0) / 1000)).toFixed(0)} lines/s (host time stamps of the first and last line)`);
    console.log(
      `  page: ${(b.n / ((b.last - b.first) / 1000)).toFixed(0)} events/s received; ${b.n} lines, ${b.bad} out of order or changed`,
    );
    console.log(
      `  host CPU: ${(cpu / (FLOOD / 1000)).toFixed(2)} ms per 1,000 lines (${(cpu / 1000).toFixed(2)} s from start to the last event, invoke loop included)`,
    );
    console.log(`  web process CPU: ${(webCpu / (FLOOD / 1000)).toFixed(2)} ms per 1,000 lines (both pages' process)`);
    console.log(
      `  invoke round trip during the flood: p50 ${quantile(b.rt, 0.5).toFixed(1)} ms, p99 ${quantile(b.rt, 0.99).toFixed(1)} ms, ` +
        `max ${Math.max(...b.rt).toFixed(1)} ms (${b.rt.length} calls)`,
    );
    await sleep(2000);
    const pss = treePss(pid);
    console.log(
      `  after the flood, console shown: PSS ${mib(pss.total)}, USS ${mib(pss.uss)} (PSS ${Object.entries(pss.by)
        .map(([k, v]) => `${k} ${v.toFixed(1)}`)
        .join(', ')})`,
    );
  } else {
    // The console is hidden: wait until the host has written every line (and so sent every event).
    await h.waitFor(
      async () => {
        const tail = await call(s, 'frpc_log_tail', { tunnelId: tunnel, limit: 1 });
        return tail.value?.at(-1)?.m === `${text} ${FLOOD - 1}`;
      },
      300000,
      'the last line in the log',
    );
    const wrote = performance.now() - started;
    await sleep(2000);
    const pss = treePss(pid);
    console.log(
      `  all lines written in ${(wrote / 1000).toFixed(1)} s; host CPU ${((cpuMs(pid) - cpu0) / (FLOOD / 1000)).toFixed(2)} ms per 1,000 lines`,
    );
    console.log(
      `  after the flood, console hidden: PSS ${mib(pss.total)}, USS ${mib(pss.uss)} (PSS ${Object.entries(pss.by)
        .map(([k, v]) => `${k} ${v.toFixed(1)}`)
        .join(', ')})`,
    );
    const shown = performance.now();
    await call(s, 'switch_window', { target: 'console' });
    await s.switchTo(windows.console);
    await h.waitFor(() => s.execute(`return window.__flood.n >= ${FLOOD}`), 300000, 'every line in the page');
    const b = await s.execute('return window.__flood');
    console.log(
      `  shown again: ${b.n} lines in the page ${((performance.now() - shown) / 1000).toFixed(1)} s later, ${b.bad} out of order or changed`,
    );
    await sleep(2000);
    const after = treePss(pid);
    console.log(
      `  once delivered, console shown: PSS ${mib(after.total)}, USS ${mib(after.uss)} (PSS ${Object.entries(after.by)
        .map(([k, v]) => `${k} ${v.toFixed(1)}`)
        .join(', ')})`,
    );
  }
  await s.switchTo(windows.console);
  await s.executeAsync('const done = arguments[0]; Promise.resolve(window.__flood.unlisten()).then(() => done(null));');
  await call(s, 'frpc_stop', { tunnelId: tunnel });
}

// ---- run ----

const only = process.env.BENCH_ONLY;
if (!only || only === 'bytes') await pageBytes();
const base = !only || only === 'startup' ? await startup() : null;
if (!only || only === 'page') {
  const service = await h.startDevService();
  try {
    if (base) await consoleMemory(base);
    await pageFigures();
  } finally {
    await service.stop();
  }
}
