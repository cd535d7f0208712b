import { cleanup, render, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { tunnel_path } from '../../lib/routes';
import { console_routes } from '../../root/console_router';
import { api_handler, ok } from '../../test/fake_api';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';
import { TestRoot } from '../../test/TestRoot';
import { warm_console_modules_before_all } from '../../test/warm_modules';
import { REVALIDATE_AFTER_LOCAL_CHANGE_MS } from './TunnelDetailScreen';

warm_console_modules_before_all();

let ipc: FakeIpc;
/** When each detail load reached the service. */
let loadTimes: number[];

beforeEach(() => {
  loadTimes = [];
  const record = { tunnel_id: 'tn', name: '开发机', status: 0, node_info: { name: '深圳 1', remote_ip: '' }, proxy_info: [] };
  ipc = install_fake_ipc('console', {
    has_session: () => true,
    api_request: api_handler({
      '/user/userInfo': ok({}),
      '/user/tunnel/detail': () => {
        loadTimes.push(Date.now());
        return ok(record)();
      },
      '/user/tunnel/trafficList': ok([]),
      '/user/tunnel/conns': ok([]),
    }),
    app_platform: () => 'linux',
    frpc_status: () => 'running',
    frpc_status_all: () => ({ tn: 'running' }),
    frpc_launch_faults_all: () => [],
    frpc_started_at: () => Date.now(),
    frpc_proxies: () => ({}),
    frpc_log_tail: () => [],
    frpc_available: () => true,
  });
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
});

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

test('a local status that bounces back within the delay re-runs the loaders once, a full delay after the last change', async () => {
  const router = createMemoryRouter(console_routes, { initialEntries: [tunnel_path('tn')] });
  render(<RouterProvider router={router} />, { wrapper: TestRoot });
  await screen.findByText('已连接', {}, { timeout: 10_000 });
  const before = loadTimes.length;
  const status = (s: string) => ipc.emit('frpc://status', { tunnelId: 'tn', status: s, detail: null, cause: null });
  // The status store listens once its registration has gone through.
  await vi.waitFor(() => expect(ipc.listenerCount('frpc://status')).toBeGreaterThan(0), { timeout: 10_000 });

  status('stopped');
  await screen.findByText('已停止', {}, { timeout: 10_000 });
  await sleep(REVALIDATE_AFTER_LOCAL_CHANGE_MS * 0.3);
  const bounced = Date.now();
  status('running');
  await vi.waitFor(() => expect(loadTimes.length).toBe(before + 1), { timeout: 10_000 });
  expect(loadTimes[before] - bounced).toBeGreaterThanOrEqual(REVALIDATE_AFTER_LOCAL_CHANGE_MS - 20);
  await sleep(REVALIDATE_AFTER_LOCAL_CHANGE_MS);
  expect(loadTimes.length).toBe(before + 1);
  router.dispose();
});
