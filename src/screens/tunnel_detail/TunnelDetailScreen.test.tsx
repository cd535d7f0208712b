import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { tunnel_path } from '../../lib/routes';
import { console_routes } from '../../root/console_router';
import { api_handler, ok, requests, type HostReply } from '../../test/fake_api';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';
import { find_toast, held_reply } from '../../test/screen';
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
      '/user/tunnel/list': ok([]),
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

function deferred() {
  let resolve!: (v: null) => void;
  const promise = new Promise<null>((r) => (resolve = r));
  return { promise, resolve };
}

async function open_detail() {
  const router = createMemoryRouter(console_routes, { initialEntries: [tunnel_path('tn')] });
  render(<RouterProvider router={router} />, { wrapper: TestRoot });
  await screen.findByText('已连接', {}, { timeout: 10_000 });
  return router;
}

const sheet = () => document.querySelector<HTMLElement>('.mx-dlg');
/** Opens the settings drawer and clicks one of its rows, which opens a confirmation. */
const from_drawer = async (row: 'restart' | 'repair') => {
  fireEvent.click(screen.getByRole('button', { name: '隧道设置' }));
  await waitFor(() => expect(document.querySelector(`[data-row="${row}"]`)).not.toBeNull());
  fireEvent.click(document.querySelector(`[data-row="${row}"]`)!);
  await waitFor(() => expect(sheet()).not.toBeNull());
};
const toasts = () => [...document.querySelectorAll('.ant-message-notice')].map((n) => n.textContent);

test('a restart confirmed while a stop runs waits for it, the sheet busy meanwhile, then restarts', async () => {
  const stopping = deferred();
  ipc.handlers.frpc_stop = () => stopping.promise;
  ipc.handlers.frpc_sync = () => null;
  const router = await open_detail();
  fireEvent.click(screen.getByRole('button', { name: /隧道停止/ }));
  await from_drawer('restart');
  const confirm = within(sheet()!).getByRole('button', { name: /重启/ });
  fireEvent.click(confirm);
  await waitFor(() => expect(confirm.className).toContain('ant-btn-loading'));
  expect(ipc.calls.filter((c) => c.cmd === 'frpc_sync')).toHaveLength(0);

  await act(async () => stopping.resolve(null));
  await find_toast('已发送重启指令');
  expect(ipc.calls.filter((c) => c.cmd === 'frpc_sync').map((c) => c.args.tunnelId)).toEqual(['tn']);
  expect(toasts()).toEqual(['已发送停止指令', '已发送重启指令']);
  await waitFor(() => expect(sheet()).toBeNull());
  router.dispose();
});

test('a start and a repair that end after the screen was left show nothing and reload nothing', async () => {
  const starting = deferred();
  ipc.handlers.frpc_status = () => 'stopped';
  ipc.handlers.frpc_status_all = () => ({});
  ipc.handlers.frpc_sync = () => starting.promise;
  const repair = held_reply();
  ipc.handlers.api_request = api_handler({
    '/user/userInfo': ok({}),
    '/user/tunnel/detail': ok({ tunnel_id: 'tn', name: '开发机', status: 0, node_info: { name: '深圳 1', remote_ip: '' }, proxy_info: [] }),
    '/user/tunnel/trafficList': ok([]),
    '/user/tunnel/conns': ok([]),
    '/user/tunnel/list': ok([]),
    '/user/tunnel/sync': repair.reply,
  });
  const router = createMemoryRouter(console_routes, { initialEntries: [tunnel_path('tn')] });
  render(<RouterProvider router={router} />, { wrapper: TestRoot });
  await screen.findByText('已停止', {}, { timeout: 10_000 });

  fireEvent.click(screen.getByRole('button', { name: /隧道启动/ }));
  await from_drawer('repair');
  fireEvent.click(within(sheet()!).getByRole('button', { name: /修复/ }));
  await waitFor(() => expect(requests(ipc, '/user/tunnel/sync')).toHaveLength(1));
  const loads = requests(ipc, '/user/tunnel/detail').length;

  await act(() => router.navigate('/tunnels'));
  await screen.findByText('创建你的第一条隧道', {}, { timeout: 10_000 });
  await act(async () => {
    starting.resolve(null);
    repair.release(ok(null)() as HostReply);
  });
  await act(() => new Promise((r) => setTimeout(r, 50)));
  expect(toasts()).toEqual([]);
  expect(requests(ipc, '/user/tunnel/detail')).toHaveLength(loads);
  router.dispose();
});
