// A tunnel as this machine runs it, on every screen that shows it (the built page in Chromium with
// the mocked host and the development service): for each local status, with and without a change
// that waits for the restart, the tunnel list, the overview and the detail screen show the same
// node, address and mappings, and the same node the restart moves the tunnel to.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { browser_fixture, choose_option, drawer_row, open_console } from './harness.mjs';

const fx = browser_fixture();
const ID = 'tn-dev';

const toast = (page, text) => page.locator('.ant-message-notice', { hasText: text });
const modal = (page) => page.locator('.ant-modal', { has: page.locator('.mx-dlg') });
const mapping_row = (page, name) => page.locator('tr', { hasText: name });
const restart_offer = (page) => page.locator('.ant-modal', { hasText: '重启会重新加载最新配置' });

/** The host reports `status` for the tunnel, as its engine would. */
async function set_status(host, status) {
  host.status.set(ID, status);
  await host.emit('frpc://status', { tunnelId: ID, status, detail: null, cause: null });
}

/** The restart offered after a change, declined. */
async function decline_restart(page, done) {
  await toast(page, done).waitFor();
  await restart_offer(page).getByRole('button', { name: '取消' }).click();
  await restart_offer(page).waitFor({ state: 'detached' });
}

// Changes made on the detail screen while the tunnel runs here.
const CHANGES = {
  async migrate(page) {
    await drawer_row(page, 'node');
    await choose_option(page, '杭州 2');
    await modal(page).getByRole('button', { name: '确认迁移' }).click();
    await decline_restart(page, '已迁移节点');
  },
  async port(page) {
    await mapping_row(page, 'Web 开发').getByLabel('编辑映射').click();
    await page.getByLabel('本地端口').fill('3001');
    await modal(page).getByRole('button', { name: '确定', exact: true }).click();
    await decline_restart(page, '端口已修改');
  },
  async delete_first(page) {
    await mapping_row(page, 'Web 开发').getByLabel('编辑映射').click();
    await page.getByRole('button', { name: '删除映射' }).click();
    await page.getByRole('button', { name: '确认删除' }).click();
    await decline_restart(page, '端口已删除');
  },
};

/** Changes the tunnel's record at the service, as another client or the service itself would. */
async function change_at_service(change) {
  const list = JSON.parse((await fx.service.request('https://api.murvex.localhost/user/tunnel/list')).body).data;
  await fx.service.control('api', { set: { tunnels: list.map((x) => (x.tunnel_id === ID ? change(x) : x)) } });
}

/** The node the restart moves the tunnel to, as the mark's tooltip names it; null when it stays, undefined without the mark. */
async function restart_mark(page, scope) {
  const tag = scope.locator('.mx-pending-tag');
  if ((await tag.count()) === 0) return undefined;
  await tag.hover();
  const tip = page.locator('.ant-tooltip:visible', { hasText: '修改待重启生效' });
  const text = await tip.innerText();
  await page.mouse.move(0, 0);
  await tip.waitFor({ state: 'hidden' });
  return /重启后切换至 (.+)$/.exec(text)?.[1] ?? null;
}

// The service's answers still to come. A screen shown before shows its kept data at once, while its
// load runs behind them: what it shows is read once every answer has come and been rendered.
let waiting_answers = 0;
const counted_api = {
  async api_request(a) {
    waiting_answers += 1;
    try {
      return await fx.service.request(a.url, { method: a.method, headers: a.headers, body: a.body, timeoutMs: a.timeoutMs });
    } finally {
      waiting_answers -= 1;
    }
  },
};

async function go(page, hash, screen) {
  await page.evaluate((h) => (location.hash = h), hash);
  await page.locator(`[data-screen="${screen}"]`).waitFor();
  for (let quiet = 0; quiet < 3; quiet = waiting_answers ? 0 : quiet + 1) await page.waitForTimeout(50);
}

/** What the tunnel list shows of the tunnel: in the table, then in the cards. */
async function on_list(page) {
  await go(page, '#/tunnels', 'tunnels');
  const row = page.locator(`.tn-row[data-tunnel="${ID}"]`);
  const seen = {
    node: await row.locator('.tn-node-sub').textContent(),
    next: await restart_mark(page, row),
    ports: await row.locator('.tn-port').allTextContents(),
    protos: await row.locator('.tn-cell-chips .tn-proto').allTextContents(),
  };
  await page.getByRole('tab', { name: '卡片视图' }).click();
  const card = page.locator(`.tn-card[data-tunnel="${ID}"]`);
  seen.address = (await card.locator('.tn-card-addr').allTextContents())[1];
  await page.getByRole('tab', { name: '表格视图' }).click();
  return seen;
}

/** What the overview shows: the tunnel's row, and whether the live link draws its node. */
async function on_overview(page) {
  await go(page, '#/', 'overview');
  const row = page.locator(`.ov-row[data-tunnel="${ID}"]`);
  const [node, proto] = (await row.locator('.ov-row-sub').textContent()).split(' · ');
  const chips = await page.locator('[data-panel="live-link"] .ov-node-chip-name').allTextContents();
  return { node, proto, next: await restart_mark(page, row), linked: chips };
}

/** What the detail screen shows: the link chain, the restart notes, and the mappings that wait. */
async function on_detail(page) {
  await go(page, `#/tunnels/${ID}`, 'tunnel-detail');
  const pending = (await page.locator('.mx-screen-sub').textContent()).includes('修改待重启生效');
  if (await page.locator('.td-ban').count()) return { banned: true, pending };
  const [, node, ip] = await page.locator('.td-cell-under').allTextContents();
  const next = page.locator('[data-testid="next-node"]');
  const rows = await page
    .locator('.td-table tbody tr')
    .evaluateAll((trs) => trs.map((tr) => [tr.querySelector('td')?.textContent ?? '', tr.querySelector('.td-state')?.textContent ?? '']));
  return {
    pending,
    node,
    ip,
    next: (await next.count()) ? (await next.textContent()).replace('重启后切换至 ', '') : null,
    waiting: rows.filter(([, state]) => state === '重启后生效').map(([name]) => name),
  };
}

// What runs on 深圳 1 (127.0.0.1) before any change, and the mappings as the service first holds them.
const FIRST = {
  node: '深圳 1',
  ip: '127.0.0.1',
  address: '127.0.0.1:30080',
  ports: [':3000', ':8443', ':5432'],
  protos: ['TCP', 'HTTPS'],
  proto: 'TCP',
};
const ALL = ['Web 开发', 'API', 'tcp:5432'];
// The service's record after the migration to 杭州 2 (203.0.113.12), which gave the first mapping a port of its range.
const MIGRATED = { ...FIRST, node: '杭州 2', ip: '203.0.113.12', address: '203.0.113.12:20000' };

// status: the local status shown (a change is made while the tunnel runs, starting for "starting",
// and a stop afterwards forgets it), or the statuses shown one after another; change: made on the
// detail screen; service: a change of the record at the service afterwards; frpc_stop: the host's
// answer to a stop, when it is not the default. shown: what every screen shows then, the running
// node's and mappings' facts; next: the node the restart moves the tunnel to (null: it stays;
// undefined: no change waits); waiting: the detail's mappings that wait for the restart.
const CASES = [
  [['stopped', 'starting', 'running', 'errored'], {}, { ...FIRST, next: undefined, waiting: [] }],
  ['starting', { change: 'migrate' }, { ...FIRST, next: '杭州 2', waiting: ALL }],
  ['running', { change: 'port' }, { ...FIRST, next: null, waiting: ['Web 开发'] }],
  ['errored', { change: 'migrate' }, { ...FIRST, next: '杭州 2', waiting: ALL }],
  ['running', { change: 'delete_first' }, { ...FIRST, next: null, waiting: [] }],
  ['stopped', { change: 'migrate' }, { ...MIGRATED, next: undefined, waiting: [] }],
  // The node's address changed at the service: the same name, yet the restart moves the tunnel.
  [
    'running',
    { change: 'port', service: (t) => ({ ...t, node_info: { ...t.node_info, remote_ip: '127.0.0.2' } }) },
    { ...FIRST, next: '深圳 1', waiting: ALL },
  ],
  // Banned after the change, while the host's stop has not ended its frpc yet: nothing is shown waiting.
  [
    'running',
    { change: 'migrate', service: (t) => ({ ...t, status: 3, banned_reason: '违规' }), frpc_stop: () => null },
    { ...MIGRATED, next: undefined, banned: true },
  ],
];

/** What the three screens show of the tunnel with the local status `status`, checked against `shown`. */
async function check_screens(page, status, shown) {
  const list = await on_list(page);
  const overview = await on_overview(page);
  const detail = await on_detail(page);
  const where = `${status}: ${JSON.stringify({ list, overview, detail })}`;

  assert.deepEqual(list, { node: shown.node, next: shown.next, ports: shown.ports, protos: shown.protos, address: shown.address }, where);
  // The live link draws the node of a tunnel connected here, never the one it moves to.
  const linked = status === 'running' && !shown.banned;
  assert.deepEqual(
    { ...overview, linked: overview.linked.includes(shown.node) },
    { node: shown.node, proto: shown.proto, next: shown.next, linked },
    where,
  );
  if (shown.next && shown.next !== shown.node) assert.ok(!overview.linked.includes(shown.next), where);
  if (shown.banned) assert.deepEqual(detail, { banned: true, pending: false }, where);
  else
    assert.deepEqual(
      detail,
      { pending: shown.next !== undefined, node: shown.node, ip: shown.ip, next: shown.next ?? null, waiting: shown.waiting },
      where,
    );
}

describe('what runs here, on the list, the overview and the detail screen', () => {
  for (const [status, { change, service, frpc_stop }, shown] of CASES) {
    const name = `${status}${change ? `, after ${change}` : ''}${service ? ', then changed at the service' : ''}`;
    test(name, async (t) => {
      const handlers = frpc_stop ? { ...counted_api, frpc_stop } : counted_api;
      const { host, page } = await open_console(fx, t, { hash: `#/tunnels/${ID}`, handlers });
      await page.locator('[data-screen="tunnel-detail"]').waitFor();
      if (!change) {
        for (const each of status) {
          await set_status(host, each);
          await check_screens(page, each, shown);
        }
        return;
      }
      await set_status(host, status === 'starting' ? 'starting' : 'running');
      await page.locator('.td-actions').getByRole('button', { name: '隧道停止' }).waitFor();
      await CHANGES[change](page);
      if (status !== 'running' && status !== 'starting') await set_status(host, status);
      if (service) await change_at_service(service);
      await check_screens(page, status, shown);
    });
  }
});
