import { AxiosError } from 'axios';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';

let ipc: FakeIpc;
let reply: { status: number; body: string } | (() => never);

async function load() {
  vi.resetModules();
  const client = await import('./client');
  const endpoints = await import('./endpoints');
  const session = await import('../session');
  return { client, endpoints, session };
}

beforeEach(() => {
  reply = { status: 200, body: JSON.stringify({ code: 10000, msg: 'ok', data: 1 }) };
  ipc = install_fake_ipc('console', {
    api_request: () => (typeof reply === 'function' ? reply() : reply),
  });
});
afterEach(() => remove_fake_ipc());

const requests = () => ipc.calls.filter((c) => c.cmd === 'api_request').map((c) => c.args);

describe('api_request_adapter', () => {
  test('URL, query encoding, method, headers, body and time-out', async () => {
    const { client } = await load();
    const c = new client.VendorApiClient('https://api.example.test', true);
    await c.get('/a', { params: { q: 'a b&c', n: 3 } });
    await c.get('/b?x=1', { params: { y: '?' } });
    await c.get('/c', { params: {} });
    await c.delete('/d', { data: { id: 7 } });
    await c.post('/e', 'raw text', { timeout: 30000 });
    const [a, b, cc, d, e] = requests();
    expect(a).toMatchObject({ url: 'https://api.example.test/a?q=a+b%26c&n=3', method: 'GET', body: null, timeoutMs: 10000 });
    expect(a.headers).toEqual({ Accept: 'application/json, text/plain, */*' });
    expect(b.url).toBe('https://api.example.test/b?x=1&y=%3F');
    expect(cc.url).toBe('https://api.example.test/c');
    expect(d).toMatchObject({ method: 'DELETE', body: '{"id":7}' });
    expect(d.headers['Content-Type']).toBe('application/json');
    expect(e).toMatchObject({ method: 'POST', body: 'raw text', timeoutMs: 30000 });
    for (const r of requests()) expect(Object.keys(r.headers).map((k) => k.toLowerCase())).not.toContain('authorization');
  });

  test.each([
    [{ status: 200, body: '{"code":10000,"msg":"ok","data":[1]}' }, { resolves: { code: 10000, msg: 'ok', data: [1] } }],
    [{ status: 204, body: 'plain' }, { resolves: 'plain' }],
    [{ status: 401, body: '{"code":30005}' }, { rejects: 'Request failed with status code 401' }],
    [{ status: 502, body: '' }, { rejects: 'Request failed with status code 502' }],
  ])('status handling %j', async (r, expected) => {
    reply = r;
    const { client, session } = await load();
    const call = new client.VendorApiClient('https://x.test', true).get('/p');
    if ('resolves' in expected) await expect(call).resolves.toEqual(expected.resolves);
    else await expect(call).rejects.toMatchObject({ message: expected.rejects, response: { status: r.status } });
    expect(session.session_expired_flag()).toBe(false);
  });

  test('a command failure rejects with its text as a network error', async () => {
    reply = () => {
      throw '请求失败：connection refused';
    };
    const { client } = await load();
    const err = await new client.VendorApiClient('https://x.test', true).get('/p').catch((e) => e);
    expect(err).toBeInstanceOf(AxiosError);
    expect(err.message).toBe('请求失败：connection refused');
    expect(client.map_network_error(err).message).toBe('网络连接失败，请检查网络后重试');
  });
});

test('per-request interceptors apply around that request only', async () => {
  const { client } = await load();
  const c = new client.VendorApiClient('https://x.test', true);
  const reply = await c.get<number>('/a', {
    interceptors: {
      onRequest: (cfg) => ({ ...cfg, params: { extra: 1 } }),
      onResponse: (r) => ({ ...(r as object), data: 2 }),
    },
  });
  expect(reply.data).toBe(2);
  expect((await c.get<number>('/b')).data).toBe(1);
  expect(requests().map((r) => r.url)).toEqual(['https://x.test/a?extra=1', 'https://x.test/b']);
  reply_failure();
  await expect(c.get('/c', { interceptors: { onResponseError: () => 'recovered' } })).resolves.toBe('recovered');
});

function reply_failure() {
  reply = () => {
    throw 'down';
  };
}

describe('session expiry through the client', () => {
  test('two simultaneous 30005 replies give one logout and one event', async () => {
    reply = { status: 200, body: '{"code":30005,"msg":"invalid","data":null}' };
    const { client, session } = await load();
    const c = new client.VendorApiClient('https://x.test', true);
    const [a, b] = await Promise.all([c.get('/a'), c.get('/b')]);
    expect(a.code).toBe(30005);
    expect(b.code).toBe(30005);
    await Promise.resolve();
    expect(ipc.calls.filter((x) => x.cmd === 'logout')).toHaveLength(1);
    expect(ipc.calls.filter((x) => x.cmd === 'plugin:event|emit')).toEqual([
      { cmd: 'plugin:event|emit', args: { event: 'session-expired', payload: null } },
    ]);
    expect(session.session_expired_flag()).toBe(true);
    session.clear_session_expired();
    await c.get('/c');
    expect(ipc.calls.filter((x) => x.cmd === 'logout')).toHaveLength(2);
  });

  test('session_guard: flag before, during and after the loaders', async () => {
    const { session } = await load();
    let has = true;
    ipc.handlers.has_session = () => has;
    const run = (during?: () => void) => session.session_guard({} as never, async () => (during?.(), 'ok'));
    await expect(run()).resolves.toBe('ok');
    has = false;
    await expect(run()).rejects.toBeInstanceOf(session.SessionExpiredError);
    ipc.handlers.has_session = () => {
      throw 'no';
    };
    await expect(run()).rejects.toMatchObject({ name: 'SessionExpiredError', message: 'session expired' });
    ipc.handlers.has_session = () => true;
    await expect(run(() => session.mark_session_expired())).rejects.toBeInstanceOf(session.SessionExpiredError);
    await expect(run()).rejects.toBeInstanceOf(session.SessionExpiredError);
    session.clear_session_expired();
    await expect(run()).resolves.toBe('ok');
  });
});

describe('map_network_error', () => {
  const resp = (status: number) => ({ status, data: '', statusText: '', headers: {}, config: {} }) as never;
  test.each([
    [new AxiosError('x', AxiosError.ERR_NETWORK), '网络连接失败，请检查网络后重试'],
    [new AxiosError('x', AxiosError.ECONNABORTED), '请求超时，请稍后重试'],
    [new AxiosError('x', AxiosError.ETIMEDOUT), '请求超时，请稍后重试'],
    [new AxiosError('x', AxiosError.ERR_CANCELED), '请求超时，请稍后重试'],
    [new AxiosError('x', AxiosError.ERR_BAD_RESPONSE, undefined, null, resp(503)), '服务器繁忙，请稍后重试'],
    [new AxiosError('x', AxiosError.ERR_BAD_REQUEST, undefined, null, resp(404)), '登录失败，请稍后重试'],
    [new Error('boom'), 'boom'],
    ['端口占用', '端口占用'],
    [42, '登录失败，请稍后重试'],
  ])('%s → %s', (error, message) => {
    expect(map_network_error_ref(error)).toEqual({ message });
  });
});

import { map_network_error as map_network_error_ref } from './client';

describe('endpoint catalogue', () => {
  test('every entry: method, path, keys and time-out', async () => {
    const { endpoints: e } = await load();
    const rel = [{ protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22 }];
    const table: [() => Promise<unknown>, string, string, unknown, number?][] = [
      [e.get_user_info, 'GET', '/user/userInfo', null],
      [e.get_dash_chart, 'GET', '/user/dashChart', null],
      [e.get_dash_data, 'GET', '/user/dashData', null],
      [e.get_tunnel_list, 'GET', '/user/tunnel/list', null],
      [e.get_able_nodes, 'GET', '/user/node/able', null],
      [e.get_plans, 'GET', '/user/planget', null],
      [e.get_node_view, 'GET', '/user/tunnel/nodeView', null],
      [e.check_in, 'GET', '/user/checkIn', null],
      [() => e.preview_gift_card('A B'), 'GET', '/user/financial/giftCard?card_number=A+B', null],
      [() => e.redeem_gift_card('AB'), 'POST', '/user/financial/giftCard', { card_number: 'AB' }],
      [() => e.get_tunnel_detail('t/1'), 'GET', '/user/tunnel/detail?tunnel_id=t%2F1', null],
      [() => e.get_tunnel_traffic('t1'), 'GET', '/user/tunnel/trafficList?tun_id=t1', null],
      [() => e.get_tunnel_conns('t1'), 'GET', '/user/tunnel/conns?tun_id=t1', null],
      [() => e.add_tunnel({ tunnel_name: 'n', port_relation: rel }), 'POST', '/user/tunnel/add', { tunnel_name: 'n', port_relation: rel }],
      [() => e.add_tunnel({ tunnel_name: 'n', node_id: 5, port_relation: [] }), 'POST', '/user/tunnel/add', { tunnel_name: 'n', node_id: 5, port_relation: [] }],
      [() => e.rename_tunnel('t1', 'x'), 'PATCH', '/user/tunnel', { tun_id: 't1', tun_name: 'x' }],
      [() => e.delete_tunnel('t1'), 'DELETE', '/user/tunnel/del?tid=t1', null],
      [() => e.repair_tunnel('t1'), 'GET', '/user/tunnel/sync?tun_id=t1', null],
      [() => e.migrate_tunnel('t1', 9), 'POST', '/user/tunnel/trans', { tun_id: 't1', node_id: 9 }],
      [() => e.add_port_mappings('t1', rel), 'POST', '/user/tunnel/port/add', { tunnel_id: 't1', port_relation: rel }],
      [() => e.patch_port_mapping({ id: 1, local_ip: 'h', local_port: 80, remote_port: 9000, remark: 'r' }), 'PATCH', '/user/tunnel/port/patch', { id: 1, local_ip: 'h', local_port: 80, remote_port: 9000, remark: 'r' }],
      [() => e.patch_port_mapping({ id: 1, local_ip: 'h', local_port: 80, remote_port: 9000, remark: '', http: true }), 'PATCH', '/user/tunnel/port/patch', { id: 1, local_ip: 'h', local_port: 80 }],
      [() => e.delete_port_mapping(4), 'DELETE', '/user/tunnel/port/del', { id: 4 }],
      [e.get_domains, 'GET', '/user/domain/list', null],
      [() => e.add_domain('a.test'), 'POST', '/user/domain/add', { url: 'a.test' }, 30000],
      [() => e.add_domain('a.test', 'n'), 'POST', '/user/domain/add', { url: 'a.test', note: 'n' }, 30000],
      [() => e.verify_domain(3, '_r', 'v'), 'POST', '/user/domain/verify', { type: 'TXT', domain: 3, record: '_r', value: 'v' }],
      [() => e.delete_domain(3), 'DELETE', '/user/domain?domainId=3', null],
    ];
    for (const [call, method, path, body, timeout = 10000] of table) {
      ipc.calls.length = 0;
      await call();
      const [r] = requests();
      expect(r, path).toMatchObject({ method, url: `https://api.murvex.test${path}`.replace('api.murvex.test', 'api.example.test'), timeoutMs: timeout });
      expect(r.body === null ? null : JSON.parse(r.body), path).toEqual(body);
      expect('Content-Type' in r.headers, path).toBe(body !== null);
    }
  });
});
