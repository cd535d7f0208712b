// The fake service's tunnel configuration route.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { start_service } from './test-service.mjs';

let service;

before(async () => {
  service = await start_service();
});
after(() => service.close());
beforeEach(() => service.reset());

const get = (id, headers = {}) => service.request(`https://api.murvex.localhost/user/tunnel/config?tunnel_id=${encodeURIComponent(id)}`, { headers });
const control = (body) => service.control('tunnel-config', body);

test('stored, default and refused configurations', async () => {
  await control({ configs: { t1: '#! out hi\n' }, key: 'sk-1' });
  assert.deepEqual(await get('t1', { authorization: 'sk-1' }), { status: 200, body: '#! out hi\n' });
  const def = await get('other', { authorization: 'sk-1' });
  assert.match(def.body, /name = "other-web"/);
  assert.equal(JSON.parse((await get('t1')).body).code, 30001);
  assert.equal(JSON.parse((await get('t1', { authorization: 'x' })).body).code, 30005);
  await control({ answer: { status: 403, body: 'no' } });
  assert.deepEqual(await get('t1', { authorization: 'sk-1' }), { status: 403, body: 'no' });
  await control({ answer: null });
  assert.equal((await get('t1', { authorization: 'sk-1' })).status, 200);
});

test('the account tunnels get one proxy per mapping and the script of their frpc session', async () => {
  const auth = { authorization: 'sk-1' };
  const config = (await get('tn-dev', auth)).body;
  assert.deepEqual([...config.matchAll(/^name = "(.*)"$/gm)].map((m) => m[1]), ['p301', 'p302', 'm303']);
  assert.match(config, /^serverAddr = "127\.0\.0\.1"$/m);
  assert.match(config, /^customDomains = \["api\.example\.test"\]$/m);
  assert.match(config, /^#! log I client\/service\.go:301 \[\{run\}\] login to server success/m);
  assert.match(config, /^#! wait$/m);

  const flaky = (await get('tn-flaky', auth)).body;
  assert.match(flaky, /\[p402\] start error: port already used/);
  assert.match(flaky, /connect to server error/);
  assert.match(flaky, /^#! exit 1$/m);
  // A launch fault: frpc ends before it prints anything.
  assert.deepEqual((await get('tn-broken', auth)).body.split('\n').filter((l) => l.startsWith('#!')), ['#! exit 1']);

  for (const [id, msg] of [['tn-banned', '隧道已被封禁'], ['tn-nonode', '隧道未分配节点，请先迁移到可用节点']])
    assert.deepEqual(JSON.parse((await get(id, auth)).body), { code: 40000, msg, data: null });
  await control({ configs: { 'tn-dev': '#! hang\n' } });
  assert.equal((await get('tn-dev', auth)).body, '#! hang\n');
});

test('a client that dials with its configuration counts its tunnel online until it hangs up', async () => {
  const tunnel = async (id) => {
    const r = await service.request(`https://api.murvex.localhost/user/tunnel/detail?tunnel_id=${encodeURIComponent(id)}`);
    return JSON.parse(r.body).data;
  };
  const config = (await get('tn-dev', { authorization: 'sk-1' })).body;
  // The login line, then the dial, as the stand-in frpc reads its script.
  const script = config.split('\n').filter((l) => l.startsWith('#!'));
  assert.match(script[0], /login to server success/);
  const [, host, port, token] = /^#! dial (\S+) (\d+) (\S+)$/.exec(script[1]);
  assert.match((await get('tn-flaky', { authorization: 'sk-1' })).body, /^#! hangup$/m);

  const dial = (text) =>
    new Promise((resolve, reject) => {
      const socket = net.connect(Number(port), host, () => socket.write(`${text}\n`, () => resolve(socket)));
      socket.on('error', reject);
    });
  const online = async (id, expected) => {
    for (let i = 0; i < 50 && ((await tunnel(id)).status === 1) !== expected; i++) await new Promise((r) => setTimeout(r, 20));
    return (await tunnel(id)).status === 1;
  };

  assert.equal((await tunnel('tn-dev')).status, 0);
  const before = Date.now();
  const client = await dial(token);
  assert.equal(await online('tn-dev', true), true);
  const seen = await tunnel('tn-dev');
  assert.ok(seen.tun_conns_info.created_time >= before && seen.tun_conns_info.created_time <= Date.now());
  assert.equal(seen.tun_conns_info.client_os, 'linux');
  const listed = JSON.parse((await service.request('https://api.murvex.localhost/user/tunnel/list')).body).data;
  assert.deepEqual(listed.filter((t) => t.status === 1).map((t) => t.tunnel_id).sort(), ['tn a&b', 'tn-dev', 'tn-web']);

  client.destroy();
  assert.equal(await online('tn-dev', false), false);
  // A token the service never gave is refused and counts nothing.
  const stranger = await dial('not-a-token');
  await new Promise((r) => stranger.on('close', r));
  assert.equal((await tunnel('tn-dev')).status, 0);
});
