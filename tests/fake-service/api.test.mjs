// The development service's API: every endpoint the page calls, the scenarios, the answers a test
// puts in place of a route's, and routes that keep the account's data consistent.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { connect } from './clients.mjs';
import { start_service } from './test-service.mjs';

const API = 'https://api.murvex.localhost';
let service;

before(async () => {
  service = await start_service();
});
after(() => service.close());
beforeEach(() => service.reset());

/** Calls the API as the page does and answers {status, body} with the body parsed when it is JSON. */
async function call(method, path, { query, body } = {}) {
  const url = `${API}${path}${query ? `?${new URLSearchParams(query)}` : ''}`;
  const r = await service.request(url, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? null : JSON.stringify(body),
  });
  try {
    return { status: r.status, body: JSON.parse(r.body) };
  } catch {
    return { status: r.status, body: r.body };
  }
}

async function data(method, path, options) {
  const r = await call(method, path, options);
  assert.equal(r.body.code, 10000, `${method} ${path}: ${JSON.stringify(r.body)}`);
  return r.body.data;
}

async function refused(method, path, options, msg) {
  const r = await call(method, path, options);
  assert.equal(r.status, 200);
  assert.notEqual(r.body.code, 10000, `${method} ${path} should fail`);
  if (msg) assert.equal(r.body.msg, msg);
}

const tunnels = () => data('GET', '/user/tunnel/list');
const tunnel = async (id) => (await tunnels()).find((t) => t.tunnel_id === id);
const scenario = (name) => service.control('api', { scenario: name });

test('every endpoint of the page answers with an envelope', async () => {
  const calls = [
    ['GET', '/user/userInfo'], ['GET', '/user/dashChart'], ['GET', '/user/dashData'], ['GET', '/user/tunnel/list'],
    ['GET', '/user/node/able'], ['GET', '/user/planget'], ['GET', '/user/tunnel/nodeView'], ['GET', '/user/checkIn'],
    ['GET', '/user/financial/giftCard', { query: { card_number: 'GIFT-2026' } }],
    ['POST', '/user/financial/giftCard', { body: { card_number: 'GIFT-2026' } }],
    ['GET', '/user/tunnel/detail', { query: { tunnel_id: 'tn-web' } }],
    ['GET', '/user/tunnel/trafficList', { query: { tun_id: 'tn-web' } }],
    ['GET', '/user/tunnel/conns', { query: { tun_id: 'tn-web' } }],
    ['POST', '/user/tunnel/add', { body: { tunnel_name: 'x', port_relation: [{ protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22 }] } }],
    ['PATCH', '/user/tunnel', { body: { tun_id: 'tn-web', tun_name: 'y' } }],
    ['GET', '/user/tunnel/sync', { query: { tun_id: 'tn-web' } }],
    ['POST', '/user/tunnel/trans', { body: { tun_id: 'tn-web', node_id: 31 } }],
    ['POST', '/user/tunnel/port/add', { body: { tunnel_id: 'tn-web', port_relation: [{ protocol: 'tcp', local_ip: '127.0.0.1', local_port: 80 }] } }],
    ['PATCH', '/user/tunnel/port/patch', { body: { id: 101, local_ip: '127.0.0.1', local_port: 2222 } }],
    ['DELETE', '/user/tunnel/port/del', { body: { id: 101 } }],
    ['DELETE', '/user/tunnel/del', { query: { tid: 'tn-web' } }],
    ['GET', '/user/domain/list'],
    ['POST', '/user/domain/add', { body: { url: 'new.example.test' } }],
    ['POST', '/user/domain/verify', { body: { type: 'TXT', domain: 2, record: '_murvex', value: 'v' } }],
    ['DELETE', '/user/domain', { query: { domainId: '3' } }],
  ];
  assert.equal(calls.length, 25);
  for (const [method, path, options] of calls) await data(method, path, options);
});

test('the default account has a tunnel of every kind', async () => {
  const all = await tunnels();
  const maps = all.flatMap((t) => t.proxy_info ?? []);
  const conns = async (id) => (await data('GET', '/user/tunnel/conns', { query: { tun_id: id } })).at(-1)?.connections ?? 0;
  const traffic = async (id) => (await data('GET', '/user/tunnel/trafficList', { query: { tun_id: id } })).reduce((s, p) => s + p.total, 0);
  const kinds = [
    ['online at the service', all.some((t) => t.status === 1)],
    ['banned with a reason', all.some((t) => t.status === 3 && t.banned_reason)],
    ['banned without a reason', all.some((t) => t.status === 3 && !t.banned_reason)],
    ['hidden', all.some((t) => t.status === -1)],
    ['without mappings', all.some((t) => t.status !== 3 && t.proxy_info.length === 0)],
    ['without node', all.some((t) => !t.node_info)],
    ['an HTTPS mapping', maps.some((m) => m.protocol === 'https' && m.domain)],
    ['a mapping without remote port and proxy name', maps.some((m) => m.protocol === 'tcp' && m.remote_port === undefined && m.proxy_name === undefined)],
    ...['windows', 'linux', 'darwin', 'freebsd'].map((os) => [`client ${os}`, all.some((t) => t.tun_conns_info?.client_os === os)]),
    ...['%', ' ', '&'].map((c) => [`an id with "${c}"`, all.some((t) => t.tunnel_id.includes(c))]),
    ['an id in Chinese', all.some((t) => /[\u4e00-\u9fff]/.test(t.tunnel_id))],
    ['more than 999 connections', (await conns('tn-web')) > 999],
    ['zero traffic', (await traffic('tn-empty')) === 0 && (await traffic('tn-banned-quiet')) === 0],
    ['a node at 127.0.0.1', all.some((t) => t.node_info?.remote_ip === '127.0.0.1')],
  ];
  for (const [kind, present] of kinds) assert.ok(present, kind);
  const info = await data('GET', '/user/userInfo');
  assert.match(info.personal_info.avatar, /^data:image\/svg\+xml;base64,/);
});

describe('scenarios', () => {
  test('new: not verified, no plan, every list empty', async () => {
    await scenario('new');
    const info = await data('GET', '/user/userInfo');
    assert.equal(info.personal_info.auth_status, 0);
    assert.equal(info.plan_info.expire_date, 0);
    for (const path of ['/user/tunnel/list', '/user/node/able', '/user/domain/list', '/user/dashChart']) assert.deepEqual(await data('GET', path), [], path);
    assert.deepEqual((await data('GET', '/user/dashData')).page_info.notice, []);
    assert.deepEqual((await data('GET', '/user/tunnel/nodeView')).node_list, []);
    await refused('POST', '/user/tunnel/add', { body: { tunnel_name: 'x' } }, '请先购买订阅套餐');
  });

  test('many: dozens of tunnels, nodes in many cities, 100+ notices, the packs of the store', async () => {
    await scenario('many');
    assert.ok((await tunnels()).length >= 36);
    const view = await data('GET', '/user/tunnel/nodeView');
    const cities = new Set(view.node_list.flatMap((l) => l.area_data.map((a) => a.location)));
    assert.ok(cities.size >= 6, [...cities].join());
    assert.ok((await data('GET', '/user/dashData')).page_info.notice.length >= 100);
    const packs = (await data('GET', '/user/planget')).filter((p) => p.type === 3).map((p) => [p.traffic, p.monthly_fee]);
    for (const pack of [[100, 10], [300, 24], [2048, 120]]) assert.ok(packs.some((p) => p[0] === pack[0] && p[1] === pack[1]), String(pack));
  });

  test('long: long names and remarks, 63-character labels, Chinese domains, markup', async () => {
    await scenario('long');
    const all = await tunnels();
    const chars = (s) => [...s].length;
    assert.ok(all.some((t) => chars(t.name) === 12 && /^[\u4e00-\u9fff]+$/.test(t.name)));
    assert.ok(all.flatMap((t) => t.proxy_info ?? []).some((m) => chars(m.remark) === 16));
    assert.ok(all.some((t) => t.status === 3 && chars(t.banned_reason) > 100));
    const domains = (await data('GET', '/user/domain/list')).map((d) => d.domain);
    assert.ok(domains.some((d) => d.split('.').some((l) => l.length === 63)));
    assert.ok(domains.some((d) => /[\u4e00-\u9fff]\.中国$/.test(d)));
    assert.ok((await data('GET', '/user/dashData')).page_info.notice.some((n) => n.content.includes('<script>')));
  });

  test('a reset goes back to the scenario chosen at start', async () => {
    await scenario('new');
    await service.reset();
    assert.ok((await tunnels()).length > 0);
    assert.equal((await call('POST', '/__control/api', { body: { scenario: 'nope' } })).status, 500);
  });
});

test('answers per path in place of the routes own', async () => {
  await service.control('api', {
    answers: {
      'POST /user/tunnel/add': { code: 40001, msg: '请先完成实名认证' },
      'POST /user/financial/giftCard': { body: '<html>bad gateway</html>' },
      '/user/domain/list': { status: 401 },
      '/user/planget': { delayMs: 300 },
    },
  });
  assert.deepEqual((await call('POST', '/user/tunnel/add', { body: { tunnel_name: 'x' } })).body, { code: 40001, msg: '请先完成实名认证', data: null });
  assert.deepEqual(await call('POST', '/user/financial/giftCard', { body: { card_number: 'GIFT-2026' } }), { status: 200, body: '<html>bad gateway</html>' });
  assert.equal((await data('GET', '/user/financial/giftCard', { query: { card_number: 'GIFT-2026' } })).card_type_name, '流量包 10G');
  assert.equal((await call('GET', '/user/domain/list')).status, 401);
  const started = Date.now();
  assert.ok((await data('GET', '/user/planget')).length > 0);
  assert.ok(Date.now() - started >= 290);

  await service.control('api', { answers: { '/user/domain/list': null, '*': { code: 30005, msg: '密钥无效' } } });
  assert.equal((await call('GET', '/user/userInfo')).body.code, 30005);
  assert.equal((await call('GET', '/user/domain/list')).body.code, 30005);
  await service.reset();
  assert.equal((await call('GET', '/user/domain/list')).status, 200);
  assert.ok(await data('GET', '/user/userInfo'));
});

describe('routes keep the data consistent', () => {
  test('a new tunnel takes the chosen node, its ports and domains', async () => {
    await data('POST', '/user/tunnel/add', {
      body: {
        tunnel_name: '新隧道', node_id: 13,
        port_relation: [
          { protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22 },
          { protocol: 'http', local_ip: '127.0.0.1', local_port: 80, sub_domain: 'www', domain_id: 1 },
          { protocol: 'udp', local_ip: '127.0.0.1', local_port: 53, remote_port: 31000 },
        ],
      },
    });
    const made = (await tunnels()).at(-1);
    assert.equal(made.name, '新隧道');
    assert.deepEqual(made.node_info, { name: '深圳 1', remote_ip: '127.0.0.1' });
    const [tcp, http, udp] = made.proxy_info;
    assert.ok(tcp.remote_port >= 30000 && tcp.remote_port <= 40000 && tcp.remote_port !== 30080);
    assert.equal(http.domain, 'www.example.test');
    assert.equal(http.remote_port, undefined);
    assert.equal(udp.remote_port, 31000);
    for (const m of made.proxy_info) assert.match(m.proxy_name, /^p\d+$/);
    assert.deepEqual(await data('GET', '/user/tunnel/detail', { query: { tunnel_id: made.tunnel_id } }), made);

    const relation = (r) => ({ body: { tunnel_name: 'y', node_id: 13, port_relation: [{ protocol: 'tcp', local_ip: '127.0.0.1', local_port: 1, ...r }] } });
    await refused('POST', '/user/tunnel/add', relation({ remote_port: 31000, protocol: 'udp' }), '远程端口 31000 已被占用');
    await refused('POST', '/user/tunnel/add', relation({ remote_port: 80 }), '远程端口需在 30000-40000');
    await refused('POST', '/user/tunnel/add', { body: { tunnel_name: 'z', node_id: 12, port_relation: [{ protocol: 'udp', local_port: 53 }] } }, '该节点不支持 UDP');
    await refused('POST', '/user/tunnel/add', relation({ protocol: 'http', sub_domain: 'nas', domain_id: 1 }), '域名 nas.example.test 已被使用');
    await refused('POST', '/user/tunnel/add', { body: { tunnel_name: 'z', node_id: 21 } }, '节点不可用');
    await refused('POST', '/user/tunnel/add', { body: { tunnel_name: '  ' } }, '隧道名称不能为空');
    await service.control('api', { userInfo: { ...(await data('GET', '/user/userInfo')), personal_info: { auth_status: 0 } } });
    await refused('POST', '/user/tunnel/add', { body: { tunnel_name: 'z' } }, '请先完成实名认证');
  });

  test('migration moves the tunnel and its ports into the new node range', async () => {
    await data('POST', '/user/tunnel/trans', { body: { tun_id: 'tn-web', node_id: 31 } });
    const moved = await tunnel('tn-web');
    assert.deepEqual(moved.node_info, { name: '香港 1', remote_ip: '203.0.113.31' });
    const ssh = moved.proxy_info.find((m) => m.id === 101);
    assert.ok(ssh.remote_port >= 40000 && ssh.remote_port <= 50000, String(ssh.remote_port));
    await refused('POST', '/user/tunnel/trans', { body: { tun_id: 'tn-web', node_id: 31 } }, '隧道已在该节点');
    await refused('POST', '/user/tunnel/trans', { body: { tun_id: 'tn-web', node_id: 21 } }, '目标节点不可用');
    await refused('POST', '/user/tunnel/trans', { body: { tun_id: 'tn/slash', node_id: 12 } }, '目标节点不支持 UDP');
    await refused('POST', '/user/tunnel/trans', { body: { tun_id: 'nope', node_id: 11 } }, '隧道不存在');
  });

  test('rename, mappings, sync and delete; unknown ids fail', async () => {
    await data('PATCH', '/user/tunnel', { body: { tun_id: 'tn/slash', tun_name: ' 新名字 ' } });
    assert.equal((await tunnel('tn/slash')).name, '新名字');

    await data('POST', '/user/tunnel/port/add', { body: { tunnel_id: 'tn-empty', port_relation: [{ protocol: 'https', local_port: 443, sub_domain: 'shop', domain_id: 2 }] } });
    const [added] = (await tunnel('tn-empty')).proxy_info;
    assert.equal(added.domain, 'shop.murvex-free.test');
    await data('PATCH', '/user/tunnel/port/patch', { body: { id: 101, local_ip: '10.0.0.9', local_port: 2222, remote_port: 12023 } });
    assert.deepEqual(
      (await tunnel('tn-web')).proxy_info.find((m) => m.id === 101),
      { id: 101, protocol: 'tcp', local_ip: '10.0.0.9', local_port: 2222, remote_port: 12023, remark: '', status: 1, proxy_name: 'p101' },
    );
    await refused('PATCH', '/user/tunnel/port/patch', { body: { id: 101, local_ip: '1.1.1.1', local_port: 22, remote_port: 99 } }, '远程端口需在 10000-20000');
    await data('DELETE', '/user/tunnel/port/del', { body: { id: 101 } });
    assert.equal((await tunnel('tn-web')).proxy_info.length, 1);
    await refused('POST', '/user/tunnel/port/add', { body: { tunnel_id: 'tn-banned', port_relation: [] } }, '隧道已被封禁');

    await data('DELETE', '/user/tunnel/del', { query: { tid: 'tn%41' } });
    assert.equal(await tunnel('tn%41'), undefined);
    await refused('GET', '/user/tunnel/detail', { query: { tunnel_id: 'tn%41' } }, '隧道不存在');
    assert.deepEqual(await data('GET', '/user/tunnel/trafficList', { query: { tun_id: 'tn%41' } }), []);
    for (const [method, path, options] of [
      ['DELETE', '/user/tunnel/del', { query: { tid: 'tn%41' } }],
      ['DELETE', '/user/tunnel/port/del', { body: { id: 999999 } }],
      ['PATCH', '/user/tunnel/port/patch', { body: { id: 999999, local_port: 1 } }],
      ['PATCH', '/user/tunnel', { body: { tun_id: 'nope', tun_name: 'x' } }],
      ['GET', '/user/tunnel/sync', { query: { tun_id: 'nope' } }],
      ['DELETE', '/user/domain', { query: { domainId: '999' } }],
      ['GET', '/user/tunnel/detail', { query: { tunnel_id: 'constructor' } }],
    ])
      await refused(method, path, options);
  });

  test('a connected client puts the mappings whose proxies it started online, also one without a proxy name', async () => {
    const states = async (id) => (await tunnel(id)).proxy_info.map((m) => [m.id, m.status]);
    const before = { 'tn-dev': await states('tn-dev'), 'tn-flaky': await states('tn-flaky') };
    assert.deepEqual(before, { 'tn-dev': [[301, 0], [302, 0], [303, 0]], 'tn-flaky': [[401, 0], [402, 0]] });
    const disconnect = ['tn-dev', 'tn-flaky'].map((id) => connect(id));
    // 303 has no proxy name: only the service can tell that its proxy runs. tn-flaky's 402 fails to start.
    assert.deepEqual(await states('tn-dev'), [[301, 1], [302, 1], [303, 1]]);
    assert.deepEqual((await data('GET', '/user/tunnel/detail', { query: { tunnel_id: 'tn-flaky' } })).proxy_info.map((m) => m.status), [1, 0]);
    for (const end of disconnect) end();
    assert.deepEqual({ 'tn-dev': await states('tn-dev'), 'tn-flaky': await states('tn-flaky') }, before);
  });

  test('domains: add, verify and delete', async () => {
    await data('POST', '/user/domain/add', { body: { url: 'new.example.test', note: '备注' } });
    assert.ok((await data('GET', '/user/domain/list')).some((d) => d.domain === 'new.example.test' && d.type === 1 && d.note === '备注'));
    await refused('POST', '/user/domain/add', { body: { url: 'new.example.test' } }, '域名已存在');
    await refused('POST', '/user/domain/verify', { body: { type: 'TXT', domain: 1, record: '_m', value: 'v' } }, '仅内置域名可添加验证记录');
    await refused('DELETE', '/user/domain', { query: { domainId: '1' } }, '该域名正被端口映射使用，请先删除相关映射');
    await refused('DELETE', '/user/domain', { query: { domainId: '2' } }, '内置域名不可删除');
    await data('DELETE', '/user/domain', { query: { domainId: '3' } });
    assert.ok(!(await data('GET', '/user/domain/list')).some((d) => d.id === 3));
  });

  test('check-in and gift codes change the account', async () => {
    const addon = async () => Number((await data('GET', '/user/userInfo')).plan_info.addon_traffic);
    const before = await addon();
    assert.equal(await data('GET', '/user/checkIn'), 512 * 1024 ** 2);
    await refused('GET', '/user/checkIn', {}, '今日已签到');
    assert.equal((await data('GET', '/user/userInfo')).personal_info.check_in_status, 1);
    await data('POST', '/user/financial/giftCard', { body: { card_number: 'GIFT-2026' } });
    assert.equal(await addon(), before + 512 * 1024 ** 2 + 10 * 1024 ** 3);
    await refused('POST', '/user/financial/giftCard', { body: { card_number: 'GIFT-2026' } });
    await refused('GET', '/user/financial/giftCard', { query: { card_number: 'constructor' } }, '兑换码无效');

    await scenario('new');
    assert.equal((await data('GET', '/user/financial/giftCard', { query: { card_number: 'PLAN-CORVO-30' } })).card_type_name, 'Corvo 标准版 30 天');
    await data('POST', '/user/financial/giftCard', { body: { card_number: 'PLAN-CORVO-30' } });
    const plan = (await data('GET', '/user/userInfo')).plan_info;
    assert.equal(plan.plan_name, 'Corvo 标准版');
    assert.ok(plan.expire_date > Date.now() + 29 * 86_400_000);
    assert.ok((await data('GET', '/user/node/able')).length > 0, 'nodes come with the plan');
  });
});
