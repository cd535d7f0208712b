// Keystroke to painted value in Chromium: typing in the tunnel creation dialog with a long node list
// and many mapping cards (the development service's `many` account), beside the store's gift-card
// field, a plain field, as the baseline. Run by keystroke.sh.
//
// Keys are sent the way a fast typist's arrive: into the field the pointer clicked, about every
// KEY_GAP_MS whether or not the page has handled the one before, so a slow render makes later keys
// wait in the queue. Each key's latency is the time from its keydown (the event's own time stamp)
// to the paint after its input event.
//
// The gaps vary between three quarters and five quarters of KEY_GAP_MS, the same series in every field:
// with one fixed gap the keys would meet the display's frames at a handful of phases only (20 ms
// against 16.7 ms frames repeats every fifth key), and a round's figures would depend on where its
// first key happened to fall.
//
//   KEY_ROUNDS   rounds of typing per field (default 8), each of 24 characters
//   KEY_GAP_MS   mean time between two keys (default 20)
//   KEY_DEBUG    set: print each round's latencies (a falling run of them is a frame that came late)
import * as browser from '../../tests/browser/harness.mjs';

const ROUNDS = Number(process.env.KEY_ROUNDS || 8);
const GAP = Number(process.env.KEY_GAP_MS || 20);
const TEXT = 'my-very-long-tunnel-name';
const MAPPINGS = 20;

// In the page: for each keydown its time stamp and the time of the paint after the first input
// event that follows it (other input events, if any, are not keys').
function recordKeys() {
  const keys = [];
  globalThis.document.addEventListener('keydown', (e) => keys.push({ down: e.timeStamp, painted: undefined }), true);
  globalThis.document.addEventListener(
    'input',
    () => {
      const key = keys.at(-1);
      if (!key || key.painted !== undefined) return;
      key.painted = null;
      globalThis.requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => (key.painted = performance.now());
        channel.port2.postMessage(null);
      });
    },
    true,
  );
  globalThis.__keys = {
    reset: () => (keys.length = 0),
    latencies: () => (keys.every((k) => typeof k.painted === 'number') ? keys.map((k) => k.painted - k.down) : null),
  };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The gaps after each key of a round: a fixed pseudo-random series per round. */
function keyGaps(round) {
  let state = (0x9e3779b9 ^ (round + 2)) >>> 0;
  return [...TEXT].map(() => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return GAP * (0.75 + state / 2 ** 33);
  });
}

function keyEvents(ch) {
  const code = /[a-z]/.test(ch) ? `Key${ch.toUpperCase()}` : ch === '-' ? 'Minus' : '';
  const vk = /[a-z]/.test(ch) ? ch.toUpperCase().charCodeAt(0) : 189;
  const base = { key: ch, code, windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk };
  return [
    { type: 'keyDown', text: ch, unmodifiedText: ch, ...base },
    { type: 'keyUp', ...base },
  ];
}

/** Types TEXT into the focused field ROUNDS times, emptying it in between; answers every latency. */
async function typeRounds(page, cdp, field) {
  const all = [];
  // A first round, not counted, warms the field's code paths up.
  for (let round = -1; round < ROUNDS; round++) {
    await field.fill('');
    await field.click();
    await sleep(300);
    await page.evaluate(() => globalThis.__keys.reset());
    const sent = [];
    const gaps = keyGaps(round);
    for (const [i, ch] of [...TEXT].entries()) {
      for (const e of keyEvents(ch)) sent.push(cdp.send('Input.dispatchKeyEvent', e));
      await sleep(gaps[i]);
    }
    await Promise.all(sent);
    await page.waitForFunction((n) => globalThis.__keys.latencies()?.length === n, TEXT.length);
    const got = await page.evaluate(() => globalThis.__keys.latencies());
    if ((await field.inputValue()) !== TEXT) throw new Error(`typed "${TEXT}", the field holds "${await field.inputValue()}"`);
    if (round >= 0) all.push(...got);
    if (process.env.KEY_DEBUG) console.log(got.map((v) => v.toFixed(0)).join(' '));
  }
  return all;
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

const ms = (v) => `${v.toFixed(1)} ms`;

async function main() {
  const site = await browser.serve_page();
  const service = await browser.start_service({ scenario: 'many' });
  const chromium = await browser.launch_browser();
  const context = await chromium.open_context();
  try {
    await context.addInitScript(recordKeys);
    const host = await browser.open_windows(context, { pageUrl: site.url, service, labels: ['console'], hash: '#/store' });
    const page = host.pages.get('console');
    const cdp = await context.newCDPSession(page);

    await page.locator('[data-screen="store"]').waitFor();
    const baseline = await typeRounds(page, cdp, page.getByPlaceholder('输入兑换码'));

    await page.evaluate(() => (globalThis.location.hash = '#/tunnels'));
    await page.locator('[data-screen="tunnels"]').waitFor();
    await page.getByRole('button', { name: '新建隧道' }).click();
    const dialog = page.locator('.mx-dlg.tn-create');
    await browser.dialog_settled(page);
    const nodes = await dialog.locator('.tn-node').count();
    for (let i = 1; i < MAPPINGS; i++) await dialog.getByRole('button', { name: /添加新端口/ }).click();
    const cards = await dialog.locator('.tn-map-card').count();
    const name = await typeRounds(page, cdp, dialog.getByLabel('隧道名称'));
    const remark = await typeRounds(page, cdp, dialog.locator('.tn-map-card.open').getByLabel('备注'));

    console.log(`keystroke to paint in Chromium, ${ROUNDS} rounds of ${TEXT.length} keys ${GAP} ms apart on average, p50 / p99:`);
    const row = (label, values) => {
      const ratio = percentile(values, 50) / percentile(baseline, 50);
      const tail = percentile(values, 99) / percentile(baseline, 99);
      console.log(
        `  ${label}: ${ms(percentile(values, 50))} / ${ms(percentile(values, 99))} (${ratio.toFixed(2)}× / ${tail.toFixed(2)}× the baseline)`,
      );
    };
    console.log(`  store gift-card field (baseline): ${ms(percentile(baseline, 50))} / ${ms(percentile(baseline, 99))}`);
    row(`creation dialog, tunnel name (${nodes - 1} nodes, ${cards} mapping cards)`, name);
    row('creation dialog, remark of the open mapping card', remark);
  } finally {
    await context.close();
    await chromium.cleanup();
    await service.close();
    await site.close();
  }
}

await main();
