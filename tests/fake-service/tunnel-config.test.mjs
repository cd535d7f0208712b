// The fake service's tunnel configuration route.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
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
