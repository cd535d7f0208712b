import { act, cleanup, render, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider, type RouteObject } from 'react-router';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { tunnel_path } from '../lib/routes';
import type { TunnelDetailData } from '../screens/tunnel_detail/loader';
import { api_handler, ok, refused, requests, type HostReply, type Routes } from '../test/fake_api';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../test/fake_ipc';
import { TestRoot } from '../test/TestRoot';
import { warm_console_modules_before_all } from '../test/warm_modules';
import { console_routes } from './console_router';

// The first render of the console (the component kit's styles) can take seconds on a busy machine.
const SLOW = { timeout: 10_000 };

warm_console_modules_before_all();

let ipc: FakeIpc;
let routes: Routes;

beforeEach(() => {
  routes = { '/user/userInfo': ok({ personal_info: { phone_number: '138****8000' } }) };
  ipc = install_fake_ipc('console', {
    has_session: () => true,
    api_request: api_handler(routes),
    frpc_status: () => 'stopped',
    app_platform: () => 'linux',
  });
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
  vi.restoreAllMocks();
});

function settled(router: ReturnType<typeof createMemoryRouter>): Promise<void> {
  const done = () => router.state.initialized && router.state.navigation.state === 'idle';
  if (done()) return Promise.resolve();
  return new Promise((resolve) => {
    const stop = router.subscribe(() => {
      if (!done()) return;
      stop();
      resolve();
    });
  });
}

describe('tunnel detail address', () => {
  test.each(['x%41', 'a/b', 'x y&z=1', '家里 NAS', '100%', 'tn-42'])('%j opens its own tunnel', async (id) => {
    routes['/user/tunnel/detail'] = () => ok({ tunnel_id: id, name: 'n', status: 0 })();
    const router = createMemoryRouter(console_routes, { initialEntries: [tunnel_path(id)] });
    await settled(router);
    const leaf = router.state.matches.at(-1)!;
    expect(leaf.route.path).toBe('tunnels/:id');
    const data = router.state.loaderData[leaf.route.id] as TunnelDetailData;
    expect(data.id).toBe(id);
    expect(data.tunnel?.id).toBe(id);
    const query = new URL(requests(ipc, '/user/tunnel/detail')[0].args.url).searchParams;
    expect(query.get('tunnel_id')).toBe(id);
    expect(ipc.calls.find((c) => c.cmd === 'frpc_status')?.args).toEqual({ tunnelId: id });
    router.dispose();
  });
});

describe('error views', { timeout: 30_000 }, () => {
  function mount(routeTable: RouteObject[], path: string) {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const router = createMemoryRouter(routeTable, { initialEntries: [path] });
    render(<RouterProvider router={router} />, { wrapper: TestRoot });
    return router;
  }

  test('a screen that fails to render shows its error in the content pane, beside the sidebar', async () => {
    const children = console_routes[0].children!;
    expect(children.every((r) => r.errorElement)).toBe(true);
    const Broken = () => {
      throw new Error('render failed');
    };
    const table = [
      {
        ...console_routes[0],
        children: children.map((r): RouteObject => (r.index ? { ...r, lazy: undefined, Component: Broken } : r)),
      } as RouteObject,
    ];
    mount(table, '/');
    expect(await screen.findByTestId('screen-error', {}, SLOW)).toBeTruthy();
    expect(screen.getByText('页面加载失败')).toBeTruthy();
    expect(document.querySelector('.mx-sidebar')).not.toBeNull();
    expect(document.querySelector('.mx-main [data-testid="screen-error"]')).not.toBeNull();
    expect(screen.queryByTestId('window-spinner')).toBeNull();
  });

  // "重试", or a refresh started outside the screen (the router's revalidation), loads it again.
  test.each([
    ['"重试"', () => screen.getByRole('button', { name: '重试' }).click()],
    ['a refresh started elsewhere', (router: ReturnType<typeof mount>) => act(() => router.revalidate())],
  ])('a screen whose loader fails does the same; after %s loads it the screen shows', async (_, recover) => {
    let fail = true;
    ipc.handlers.frpc_status = () => {
      if (fail) throw '读取状态失败';
      return 'stopped';
    };
    routes['/user/tunnel/detail'] = ok({ tunnel_id: 't1', name: '家里 NAS', status: 0 });
    const router = mount(console_routes, tunnel_path('t1'));
    expect(await screen.findByTestId('screen-error', {}, SLOW)).toBeTruthy();
    expect(document.querySelector('.mx-sidebar')).not.toBeNull();
    fail = false;
    await recover(router);
    expect(await screen.findByText('t1', { selector: '.td-title-id-text' }, SLOW)).toBeTruthy();
    expect(screen.queryByTestId('screen-error')).toBeNull();
  });

  // The account's record decides nothing about the window: without it the layout and the screen show.
  test.each([
    ['no reply', () => Promise.reject('请求失败：offline')],
    ['HTTP 500', () => ({ status: 500, body: '' })],
    ['a body that is not JSON', () => ({ status: 200, body: '<html>维护中</html>' })],
    ['another code', () => refused('服务繁忙')()],
    ['data that is a list', () => ok([1, 2])()],
    [
      'texts as numbers and objects',
      () => ok({ personal_info: { phone_number: 138, avatar: {} }, plan_info: { plan_name: { a: 1 }, expire_date: 'never' } })(),
    ],
  ])('an account record with %s leaves the sidebar and the settings in place', async (_, reply) => {
    routes['/user/userInfo'] = reply as never;
    mount(console_routes, '/settings');
    expect(await screen.findByText('账号信息加载失败', {}, SLOW)).toBeTruthy();
    const sidebar = document.querySelector('.mx-sidebar')!;
    expect(sidebar.textContent).not.toMatch(/未登录|未订阅套餐|undefined|NaN|object Object/);
    expect(document.body.textContent).not.toMatch(/未登录|未订阅套餐|undefined|NaN|object Object/);
    expect(screen.queryByTestId('window-spinner')).toBeNull();
  });

  test('the session guard refusing shows only the full-window spinner', async () => {
    ipc.handlers.has_session = () => false;
    mount(console_routes, '/');
    expect(await screen.findByTestId('window-spinner', {}, SLOW)).toBeTruthy();
    expect(document.querySelector('.mx-sidebar')).toBeNull();
  });
});

describe('kept data', { timeout: 40_000 }, () => {
  const DOMAINS = [{ id: 1, domain: 'example.test', type: 1 }];
  const down = () => Promise.reject('请求失败：offline');

  function mount(path: string) {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const router = createMemoryRouter(console_routes, { initialEntries: [path] });
    render(<RouterProvider router={router} />, { wrapper: TestRoot });
    return router;
  }
  const notice = () => screen.queryByTestId('stale-notice');
  const calls = (path: string) => requests(ipc, path).length;

  // The frame's own data (the account in the sidebar) are marked on the screen as a screen's are,
  // and one retry serves the window: with the account and the screen both stale, one load at a time.
  test('a stale account is marked on the screen; the frame retries whichever data are stale, one load per failure', async () => {
    routes['/user/domain/list'] = ok(DOMAINS);
    const router = mount('/domains');
    expect(await screen.findByText('example.test', {}, SLOW)).toBeTruthy();

    routes['/user/userInfo'] = down;
    await act(() => router.revalidate());
    expect(await screen.findByTestId('stale-notice')).toBeTruthy();
    expect(notice()!.textContent).toContain('无法连接到服务，请检查网络后重试');
    expect(document.querySelector('.mx-sidebar .mx-acct-phone')?.textContent).toBe('138****8000');

    routes['/user/domain/list'] = down;
    await act(() => router.revalidate());
    const [accounts, lists] = [calls('/user/userInfo'), calls('/user/domain/list')];
    await vi.waitFor(() => expect(calls('/user/domain/list')).toBeGreaterThan(lists), { timeout: 8_000, interval: 50 });
    await new Promise((r) => setTimeout(r, 1_000));
    expect([calls('/user/userInfo') - accounts, calls('/user/domain/list') - lists]).toEqual([1, 1]);

    // The screen's data load again; the account alone keeps the mark and the retries.
    routes['/user/domain/list'] = ok(DOMAINS);
    const retried = calls('/user/userInfo');
    await vi.waitFor(() => expect(calls('/user/userInfo')).toBeGreaterThan(retried + 1), { timeout: 14_000, interval: 50 });
    expect(notice()).not.toBeNull();

    routes['/user/userInfo'] = ok({ personal_info: { phone_number: '139****9000' } });
    routes['/user/domain/list'] = ok(DOMAINS);
    await vi.waitFor(() => expect(notice()).toBeNull(), { timeout: 8_000, interval: 50 });
    expect(document.querySelector('.mx-sidebar .mx-acct-phone')?.textContent).toBe('139****9000');
  });

  test('a screen shown before shows its data at once, quietly marked once its load takes a moment, then what the load gives', async () => {
    routes['/user/domain/list'] = ok(DOMAINS);
    const router = mount('/domains');
    expect(await screen.findByText('example.test', {}, SLOW)).toBeTruthy();
    await act(() => router.navigate('/settings'));
    await vi.waitFor(() => expect(document.querySelector('[data-screen="settings"]')).not.toBeNull(), SLOW);

    let answer!: (reply: HostReply) => void;
    routes['/user/domain/list'] = () => new Promise((resolve) => (answer = resolve));
    await act(() => router.navigate('/domains'));
    expect(screen.getByText('example.test')).toBeTruthy();
    expect(screen.queryByTestId('refreshing-mark')).toBeNull();
    expect((await screen.findByTestId('refreshing-mark')).textContent).toBe('正在刷新…');
    await act(async () => answer(await ok([...DOMAINS, { id: 2, domain: 'second.test', type: 1 }])()));
    expect(await screen.findByText('second.test')).toBeTruthy();
    expect(screen.queryByTestId('refreshing-mark')).toBeNull();
    expect(notice()).toBeNull();
  });
});
