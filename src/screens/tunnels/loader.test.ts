import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { api_handler, ok, refused, type Routes } from '../../test/fake_api';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';
import { load_tunnels_page } from './loader';

const NOW = new Date(2026, 5, 10, 9, 0).getTime();
let ipc: FakeIpc;
let routes: Routes;

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
  routes = {};
  ipc = install_fake_ipc('console', { api_request: api_handler(routes), app_platform: () => 'linux' });
});
afterEach(() => {
  vi.useRealTimers();
  remove_fake_ipc();
});

test('tunnels page: hidden tunnels dropped, plan and identity facts, platform label', async () => {
  routes['/user/tunnel/list'] = ok([
    { tunnel_id: 'a', name: 'a', status: 1 },
    { tunnel_id: 'h', name: 'h', status: '-1' },
  ]);
  routes['/user/node/able'] = ok([]);
  routes['/user/userInfo'] = ok({ personal_info: { auth_status: '1' }, plan_info: { plan_status: 1, expire_date: NOW + 1 } });
  const page = await load_tunnels_page();
  expect(page.tunnels.map((t) => t.id)).toEqual(['a']);
  expect(page).toMatchObject({ nodes: [], localOs: 'Linux', facts: { hasActivePlan: true, hasVerifiedIdentity: true }, failed: [] });
  routes['/user/userInfo'] = ok({ personal_info: {}, plan_info: { plan_status: 1, expire_date: NOW } });
  ipc.handlers.app_platform = () => {
    throw 'x';
  };
  expect(await load_tunnels_page()).toMatchObject({ localOs: '桌面端', facts: { hasActivePlan: false, hasVerifiedIdentity: false } });
});

test('the list fails the loader; nodes and the account only degrade', async () => {
  routes['/user/tunnel/list'] = ok([{ tunnel_id: 'a', name: 'a', status: 1 }]);
  routes['/user/node/able'] = refused('服务繁忙');
  routes['/user/userInfo'] = () => ({ status: 500, body: '' });
  const page = await load_tunnels_page();
  expect(page).toMatchObject({ tunnels: [{ id: 'a' }], nodes: [], facts: null });
  expect([...page.failed].sort()).toEqual(['nodes', 'userInfo']);
  for (const reply of [refused('服务繁忙'), ok({ list: [] }), () => ({ status: 200, body: '<html>' })]) {
    routes['/user/tunnel/list'] = reply;
    await expect(load_tunnels_page()).rejects.toMatchObject({ name: 'ServiceDataError' });
  }
});
