// The browser tests' mocked host: it answers every command the page names, and tunnels started
// through it go through the development service's frpc sessions as the real host reports them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { start_service } from '../fake-service/test-service.mjs';
import { mock_host } from './mock-host.mjs';

const src = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../src');
let service;

before(async () => {
  service = await start_service();
});
after(() => service.close());

/** Every command name the page's sources pass to call() or invoke(). */
function page_commands() {
  const names = new Set();
  for (const file of fs.readdirSync(src, { recursive: true })) {
    if (!/\.tsx?$/.test(file) || /\.test\.tsx?$/.test(file)) continue;
    const text = fs.readFileSync(path.join(src, file), 'utf8');
    for (const m of text.matchAll(/\b(?:call|invoke)(?:<[^()]*?>)?\(\s*'([^']+)'/g)) names.add(m[1]);
  }
  return names;
}

/** A mocked host whose console window records the events it gets. */
function console_host() {
  const { host, handlers } = mock_host(service);
  const events = [];
  host.pages.set('console', { evaluate: async (_fn, [event, payload, to]) => events.push({ event, payload, to }) });
  const of = (id, event) => events.filter((e) => e.event === event && e.payload.tunnelId === id).map((e) => e.payload);
  const statuses = (id) => of(id, 'frpc://status').map((p) => p.status);
  const until = async (pred, what) => {
    for (let i = 0; i < 200 && !pred(); i++) await new Promise((r) => setTimeout(r, 10));
    assert.ok(pred(), what);
  };
  return { host, handlers, events, of, statuses, until };
}

test('every command the page names has a default answer', () => {
  const { handlers } = mock_host(service);
  const names = page_commands();
  assert.ok(names.size >= 40, `only ${names.size} commands found`);
  for (const name of names) assert.ok(Object.hasOwn(handlers, name), name);
});

test('tunnels started through the mocked host follow their frpc session', async () => {
  const { host, handlers, events, of, statuses, until } = console_host();
  const sync = (tunnelId) => handlers.frpc_sync({ tunnelId, baseUrl: 'https://api.murvex.localhost:18443' });

  await sync('tn-dev');
  await until(() => statuses('tn-dev').includes('running'), 'tn-dev running');
  assert.deepEqual(statuses('tn-dev'), ['starting', 'running']);
  await until(() => Object.keys(handlers.frpc_proxies({ tunnelId: 'tn-dev' })).length === 3, 'every proxy reported');
  assert.deepEqual(of('tn-dev', 'frpc://proxies').at(-1).proxies, { p301: true, p302: true, m303: true });
  assert.ok(events.every((e) => e.to === 'console'), 'host events are sent to the console window');
  const [login] = of('tn-dev', 'frpc://log');
  assert.equal(login.lv, 'OK');
  // eslint-disable-next-line no-control-regex -- the real client's ANSI colour code
  assert.match(login.m, /^\x1b\[1;34m\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[I\] \[client\/service\.go:301\] \[[0-9a-f]{16}\] login to server success/);
  assert.equal(handlers.frpc_status({ tunnelId: 'tn-dev' }), 'running');
  assert.ok(handlers.frpc_started_at({ tunnelId: 'tn-dev' }) <= Date.now());
  assert.deepEqual(handlers.frpc_log_tail({ tunnelId: 'tn-dev' }).map((l) => l.m), of('tn-dev', 'frpc://log').map((l) => l.m));
  assert.ok(handlers.frpc_log_size({ tunnelId: 'tn-dev' }) > 0);

  await sync('tn-broken');
  await until(() => statuses('tn-broken').includes('errored'), 'tn-broken errored');
  assert.equal(of('tn-broken', 'frpc://status').at(-1).cause, 'launch');
  assert.deepEqual(handlers.frpc_launch_faults_all(), ['tn-broken']);
  await assert.rejects(sync('tn-nonode'), (e) => e === '隧道未分配节点，请先迁移到可用节点');

  await handlers.frpc_stop({ tunnelId: 'tn-dev' });
  assert.equal(statuses('tn-dev').at(-1), 'stopped');
  assert.deepEqual(handlers.frpc_proxies({ tunnelId: 'tn-dev' }), {});
  assert.deepEqual(handlers.frpc_status_all(), { 'tn-dev': 'stopped', 'tn-broken': 'errored' });

  await sync('tn-dev');
  await handlers.logout();
  assert.equal(host.session, false);
  assert.equal(statuses('tn-dev').at(-1), 'stopped');
  assert.deepEqual(handlers.frpc_status_all(), {});
  assert.deepEqual(handlers.log_usage().tunnels, 0);
  await assert.rejects(sync('tn-dev'), (e) => e === '未登录或登录已失效');
});

test('settings the mocked host keeps', () => {
  const { handlers } = mock_host(service);
  assert.ok(handlers.log_usage().tunnels > 0, 'a log of an earlier run');
  handlers.frpc_set_autostart({ tunnelId: 'tn/slash', on: true });
  handlers.frpc_set_autostart({ tunnelId: 'tn-web', on: true });
  handlers.frpc_set_autostart({ tunnelId: 'tn/slash', on: false });
  assert.deepEqual(handlers.frpc_autostart_list(), ['tn-web']);
  handlers.app_prefs_set({ closeAction: 'quit' });
  assert.deepEqual(handlers.app_prefs_get(), { hideOnStart: false, closeAction: 'quit' });
  handlers.app_autostart_set({ on: true });
  assert.equal(handlers.app_autostart_get(), true);
  handlers.clear_logs();
  handlers.clear_app_logs();
  assert.deepEqual(handlers.log_usage(), { tunnels: 0, app: 0 });
  assert.equal(handlers.node_ping({ host: '127.0.0.1' }), 1);
  assert.equal(handlers.node_ping({ host: '203.0.113.10' }), null);
});
