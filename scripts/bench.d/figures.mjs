// What the application benchmarks share: the processes of the application's tree, their CPU time,
// and the statistics and tables they print.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';

import * as h from '../../tests/app/harness.mjs';

// ---- processes ----

/** The process and every process below it. */
export function descendants(pid) {
  const out = [pid];
  for (let i = 0; i < out.length; i++) out.push(...h.children(out[i]));
  return out;
}

export const comm = (pid) => {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
};

const CLK_TCK = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout.trim() || 100);

/** User plus system CPU time of one process (all its threads), in ms; 0 once it is gone. */
export function cpuMs(pid) {
  let stat;
  try {
    stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  } catch {
    return 0;
  }
  const fields = stat.slice(stat.lastIndexOf(') ') + 2).split(' ');
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / CLK_TCK;
}

// ---- statistics and printing ----

export const sorted = (xs) => [...xs].sort((a, b) => a - b);
export const median = (xs) => {
  const s = sorted(xs);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
export const quantile = (xs, q) => sorted(xs)[Math.min(xs.length - 1, Math.floor(q * xs.length))];
export const stats = (xs, digits = 0) =>
  `${median(xs).toFixed(digits)} (${Math.min(...xs).toFixed(digits)}–${Math.max(...xs).toFixed(digits)})`;

/** Columns a text takes in a terminal: two for each wide (CJK) character. */
const columns = (text) =>
  [...text].reduce(
    (n, ch) => n + (/[\u1100-\u115f\u2e80-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6]/u.test(ch) ? 2 : 1),
    0,
  );

export function table(rows) {
  const widths = rows[0].map((_, i) => Math.max(...rows.map((r) => columns(String(r[i])))));
  for (const r of rows) console.log('  ' + r.map((c, i) => String(c) + ' '.repeat(widths[i] - columns(String(c)))).join('  '));
}
