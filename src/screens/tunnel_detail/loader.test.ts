import { afterEach, beforeEach, expect, test } from 'vitest';
import { api_handler, ok, refused, type Reply, type Routes } from '../../test/fake_api';
import { install_fake_ipc, remove_fake_ipc } from '../../test/fake_ipc';
import { load_tunnel_detail } from './loader';

let routes: Routes;

beforeEach(() => {
  routes = { '/user/tunnel/trafficList': ok([]), '/user/tunnel/conns': ok([]) };
  install_fake_ipc('console', { api_request: api_handler(routes), frpc_status: () => 'stopped', app_platform: () => 'linux' });
});
afterEach(() => remove_fake_ipc());

const offline: Reply = () => Promise.reject('请求失败：offline');
const TUNNEL = { tunnel_id: 't1', name: '家里 NAS', status: 0 };

// "Gone" only on a successful answer that says so; every other failure of the record fails the loader.
test.each([
  ['a refusal, and a list without the tunnel', refused('隧道不存在'), ok([{ ...TUNNEL, tunnel_id: 'other' }]), 'gone'],
  ['a detail that is a text, and a list without the tunnel', ok('t1'), ok([]), 'gone'],
  ['a refusal, and a list that still holds it', refused('隧道不存在'), ok([TUNNEL]), 'fails'],
  ['no reply for either', offline, offline, 'fails'],
  ['a detail that is a list, and a list that fails', ok([TUNNEL]), () => ({ status: 502, body: '' }), 'fails'],
  ['a detail that is a number, and a list that is not a list', ok(7), ok({ tunnels: [] }), 'fails'],
] as const)('%s: %s', async (_, detail, list, outcome) => {
  Object.assign(routes, { '/user/tunnel/detail': detail, '/user/tunnel/list': list });
  if (outcome === 'gone') expect(await load_tunnel_detail('t1')).toMatchObject({ id: 't1', tunnel: null });
  else await expect(load_tunnel_detail('t1')).rejects.toMatchObject({ name: 'ServiceDataError' });
});

test('traffic and connections that fail only name their parts', async () => {
  Object.assign(routes, { '/user/tunnel/detail': ok(TUNNEL), '/user/tunnel/trafficList': offline, '/user/tunnel/conns': ok('many') });
  const data = await load_tunnel_detail('t1');
  expect(data.tunnel).toMatchObject({ id: 't1', name: '家里 NAS' });
  expect([...data.failed].sort()).toEqual(['conns', 'traffic']);
});
