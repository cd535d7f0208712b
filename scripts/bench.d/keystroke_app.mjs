// Keystroke to paint in the application itself (WebKitGTK under Xvfb): the tunnel creation dialog
// with the `many` account and 20 mapping cards beside the store's gift-card field, typed into with
// real X key events. Run by keystroke-app.sh, inside scripts/with-desktop.sh.
//
// Each round clicks the field, waits, and sends TEXT one key about every KEY_GAP_MS (xdotool) whether
// or not the page keeps up. Per key: from its keydown's time stamp to the first task after the paint
// that follows its input event. Per round: how many characters the field shows when the last key has
// been sent, and how long after that it shows them all.
//
//   KEY_ROUNDS   rounds per field (default 8)
//   KEY_GAP_MS   time between two keys (default 20)
import { execFileSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';

import * as h from '../../tests/app/harness.mjs';

const ROUNDS = Number(process.env.KEY_ROUNDS || 8);
const GAP = Number(process.env.KEY_GAP_MS || 20);
const TEXT = 'my-very-long-tunnel-name';
const MAPPINGS = 20;
const KEY = 'sk-bench-keys-4f2a9c';
const STORE_FIELD = '//input[@placeholder="输入兑换码"]';
const NAME_FIELD = '//div[contains(@class, "tn-create")]//input[@aria-label="隧道名称"]';

// In the page: each keydown's time stamp and the time of the first task after the paint that
// follows the first input event after it.
const RECORD = `
  const keys = (window.__keys = []);
  document.addEventListener('keydown', (e) => keys.push({ down: e.timeStamp }), true);
  document.addEventListener('input', () => {
    const key = keys.at(-1);
    if (!key || key.input) return;
    key.input = true;
    requestAnimationFrame(() => setTimeout(() => (key.painted = performance.now()), 0));
  });`;

const inPage = (s, script, args = []) => s.execute(script, args);
const value = (s, xpath) => inPage(s, 'return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.value', [xpath]);

/** The field's centre on the screen, scrolled into view. */
async function centre(s, win, xpath) {
  const [x, y] = await inPage(
    s,
    'const e = document.evaluate(arguments[0], document, null, 9, null).singleNodeValue; e.scrollIntoView({ block: "center" });' +
      'const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];',
    [xpath],
  );
  return [String(Math.round(win.x + x)), String(Math.round(win.y + y))];
}

async function typeRounds(s, win, xpath) {
  const [x, y] = await centre(s, win, xpath);
  // xdotool's --delay N comes out at about N / 2 + 2 ms between two keys here; the printout gives the
  // gaps as the page saw them.
  const delay = String(Math.max(0, 2 * GAP - 4));
  const latencies = [];
  const shown = [];
  const caughtUp = [];
  const gaps = [];
  for (let round = 0; round < ROUNDS; round++) {
    await inPage(
      s,
      'const e = document.evaluate(arguments[0], document, null, 9, null).singleNodeValue;' +
        'Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(e, "");' +
        'e.dispatchEvent(new Event("input", { bubbles: true }));',
      [xpath],
    );
    execFileSync('xdotool', ['mousemove', x, y, 'click', '1']);
    await sleep(1000);
    await inPage(s, 'window.__keys.length = 0');
    execFileSync('xdotool', ['type', '--delay', delay, TEXT]);
    const sent = Date.now();
    shown.push((await value(s, xpath)).length);
    while ((await value(s, xpath)) !== TEXT && Date.now() - sent < 10000) await sleep(5);
    caughtUp.push(Date.now() - sent);
    await sleep(300);
    const keys = await inPage(s, 'return window.__keys');
    latencies.push(...keys.filter((k) => typeof k.painted === 'number').map((k) => k.painted - k.down));
    gaps.push((keys.at(-1).down - keys[0].down) / (keys.length - 1));
  }
  return { latencies, shown, caughtUp, gaps };
}

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const quantile = (xs, q) => sorted(xs)[Math.min(xs.length - 1, Math.floor(q * xs.length))];

async function main() {
  await h.withSignedInConsole(
    'bench-keys',
    KEY,
    async ({ s, win }) => {
      await inPage(s, RECORD);
      await inPage(s, 'location.hash = "#/store"');
      await h.waitFor(() => s.element(STORE_FIELD).catch(() => null), 20000, 'the gift-card field');
      await sleep(1000);
      const store = await typeRounds(s, win, STORE_FIELD);

      await inPage(s, 'location.hash = "#/tunnels"');
      const create = '//*[@data-screen="tunnels"]//button[contains(., "新建隧道")]';
      await h.waitFor(() => s.element(create).catch(() => null), 20000, 'the create button');
      await sleep(1000);
      await s.click(await s.element(create));
      await h.waitFor(() => s.element(NAME_FIELD).catch(() => null), 20000, 'the creation dialog');
      await sleep(800);
      for (let i = 1; i < MAPPINGS; i++) {
        await inPage(s, '[...document.querySelectorAll(".tn-create button")].find((b) => b.textContent.includes("添加新端口")).click()');
        await sleep(50);
      }
      const cards = await inPage(s, 'return document.querySelectorAll(".tn-map-card").length');
      const nodes = await inPage(s, 'return document.querySelectorAll(".tn-create .tn-node").length');
      await sleep(800);
      const dialog = await typeRounds(s, win, NAME_FIELD);

      const p50 = quantile(store.latencies, 0.5);
      const p90 = quantile(store.latencies, 0.9);
      const line = (label, r) => {
        const [a, b] = [quantile(r.latencies, 0.5), quantile(r.latencies, 0.9)];
        return (
          `  ${label}: ${a.toFixed(0)} ms / ${b.toFixed(0)} ms (${(a / p50).toFixed(2)}× / ${(b / p90).toFixed(2)}× the baseline); ` +
          `shown when the last key is sent, by round: ${r.shown.join(' ')} of ${TEXT.length}; all shown ${quantile(r.caughtUp, 0.5)} ms later (median)`
        );
      };
      const gap = quantile([...store.gaps, ...dialog.gaps], 0.5);
      console.log(
        `keystroke to paint in the application (WebKitGTK), ${ROUNDS} rounds of ${TEXT.length} X key events ${gap.toFixed(1)} ms apart (median), p50 / p90:`,
      );
      console.log(line('store gift-card field (baseline)', store));
      console.log(line(`creation dialog, tunnel name (${nodes} nodes, ${cards} mapping cards)`, dialog));
    },
    { scenario: 'many' },
  );
}

await main();
