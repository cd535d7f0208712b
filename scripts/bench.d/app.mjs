// Figures for the development build; run by app.sh inside scripts/with-desktop.sh.
import fs from 'node:fs';
import { spawnSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';

import * as h from '../../tests/app/harness.mjs';

function descendants(pid) {
  const out = [pid];
  for (let i = 0; i < out.length; i++) {
    const r = spawnSync('pgrep', ['-P', String(out[i])], { encoding: 'utf8' });
    out.push(...r.stdout.split('\n').filter(Boolean).map(Number));
  }
  return out;
}

function pssKiB(pid) {
  try {
    const m = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
}

function commName(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// 1 and 2: a direct launch with no stored key (the login window comes up).
{
  const home = h.isolatedHome('bench');
  try {
    const started = performance.now();
    const app = h.launch(home);
    await h.waitFor(() => h.x11Windows(app.pid).some((w) => w.mapped && w.role), 30000, 'first window');
    const mappedMs = performance.now() - started;
    console.log(`launch to first window mapped: ${mappedMs.toFixed(0)} ms`);

    await sleep(Math.max(0, 10000 - (performance.now() - started)));
    const pids = descendants(app.pid);
    let total = 0;
    const parts = [];
    for (const pid of pids) {
      const kib = pssKiB(pid);
      total += kib;
      parts.push(`${commName(pid)}=${(kib / 1024).toFixed(1)}`);
    }
    console.log(`PSS 10 s after start: ${(total / 1024).toFixed(1)} MiB (${parts.join(', ')} MiB)`);
  } finally {
    await home.cleanup();
  }
}

// 3: 1,000 sequential invoke('greet') calls from the page, timed inside the page.
{
  const home = h.isolatedHome('bench-ipc');
  try {
    const s = await h.webdriverSession(home);
    try {
      await s.setTimeouts({ script: 120000 });
      // The page's clock ticks in whole milliseconds, so calls are timed in 100 batches of 10 and the
      // median is taken over the batch means (0.1 ms resolution); the mean covers all 1,000 calls.
      const batches = await s.executeAsync(
        'const done = arguments[arguments.length - 1];' +
          '(async () => { const t = [];' +
          '  for (let i = 0; i < 20; i++) await window.__MURVEX_IPC__.invoke("greet", { name: "warm" });' +
          '  for (let b = 0; b < 100; b++) { const a = performance.now();' +
          '    for (let i = 0; i < 10; i++) await window.__MURVEX_IPC__.invoke("greet", { name: "bench" });' +
          '    t.push((performance.now() - a) / 10); }' +
          '  return t; })().then(done, (e) => done(String(e)));',
        [],
        130000,
      );
      if (!Array.isArray(batches)) throw new Error(`invoke failed: ${batches}`);
      const mean = batches.reduce((a, b) => a + b, 0) / batches.length;
      console.log(
        `invoke round trip over 1000 calls: median ${median(batches).toFixed(2)} ms (of 100 batch means), ` +
          `mean ${mean.toFixed(3)} ms`,
      );
    } finally {
      await s.close();
    }
  } finally {
    await home.cleanup();
  }
}
