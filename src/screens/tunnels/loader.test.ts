import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { api_handler, ok, type Routes } from '../../test/fake_api';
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

test('tunnels page: hidden tunnels dropped, plan and identity flags, platform label', async () => {
  routes['/user/tunnel/list'] = ok([
    { tunnel_id: 'a', name: 'a', status: 1 },
    { tunnel_id: 'h', name: 'h', status: -1 },
  ]);
  routes['/user/userInfo'] = ok({ personal_info: { auth_status: 1 }, plan_info: { plan_status: 1, expire_date: NOW + 1 } });
  const page = await load_tunnels_page();
  expect(page.tunnels.map((t) => t.id)).toEqual(['a']);
  expect(page).toMatchObject({ nodes: [], localOs: 'Linux', hasActivePlan: true, hasVerifiedIdentity: true });
  routes['/user/userInfo'] = ok({ plan_info: { plan_status: 1, expire_date: NOW } });
  ipc.handlers.app_platform = () => {
    throw 'x';
  };
  expect(await load_tunnels_page()).toMatchObject({ localOs: '桌面端', hasActivePlan: false, hasVerifiedIdentity: false });
});
