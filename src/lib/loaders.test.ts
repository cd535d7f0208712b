import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../test/fake_ipc';

const NOW = new Date(2026, 5, 10, 9, 0).getTime();
let ipc: FakeIpc;
let routes: Record<string, () => { status: number; body: string }>;
const ok = (data: unknown) => () => ({ status: 200, body: JSON.stringify({ code: 10000, msg: 'ok', data }) });

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
  routes = {};
  ipc = install_fake_ipc('console', {
    api_request: (a: { url: string }) => {
      const path = new URL(a.url).pathname;
      const r = routes[path];
      if (!r) throw '请求失败：offline';
      return r();
    },
    app_platform: () => 'linux',
    frpc_status: () => 'running',
    frpc_started_at: () => {
      throw 'unknown';
    },
  });
});
afterEach(() => {
  vi.useRealTimers();
  remove_fake_ipc();
});

async function load() {
  vi.resetModules();
  return { loaders: await import('./loaders'), user: await import('./user_info'), start: await import('./tunnels/start'), session: await import('./session') };
}

const requests = (path: string) => ipc.calls.filter((c) => c.cmd === 'api_request' && new URL(c.args.url).pathname === path);

describe('loaders', () => {
  test('concurrent callers share one user-info request; a later call makes a new one', async () => {
    routes['/user/userInfo'] = ok({ personal_info: { phone_number: '1' } });
    const { user } = await load();
    const [a, b] = await Promise.all([user.fetch_user_info_shared(), user.fetch_user_info_shared()]);
    expect(a).toBe(b);
    expect(requests('/user/userInfo')).toHaveLength(1);
    await user.fetch_user_info_shared();
    expect(requests('/user/userInfo')).toHaveLength(2);
  });

  test('tunnels page: hidden tunnels dropped, plan and identity flags, platform label', async () => {
    routes['/user/tunnel/list'] = ok([
      { tunnel_id: 'a', name: 'a', status: 1 },
      { tunnel_id: 'h', name: 'h', status: -1 },
    ]);
    routes['/user/userInfo'] = ok({ personal_info: { auth_status: 1 }, plan_info: { plan_status: 1, expire_date: NOW + 1 } });
    const { loaders } = await load();
    const page = await loaders.load_tunnels_page();
    expect(page.tunnels.map((t) => t.id)).toEqual(['a']);
    expect(page).toMatchObject({ nodes: [], localOs: 'Linux', hasActivePlan: true, hasVerifiedIdentity: true });
    routes['/user/userInfo'] = ok({ plan_info: { plan_status: 1, expire_date: NOW } });
    ipc.handlers.app_platform = () => {
      throw 'x';
    };
    expect(await loaders.load_tunnels_page()).toMatchObject({ localOs: '桌面端', hasActivePlan: false, hasVerifiedIdentity: false });
  });

  test('tunnel detail decodes its id and fails only when frpc_status fails', async () => {
    routes['/user/tunnel/detail'] = ok({ tunnel_id: 'a/b', name: 'x', status: 0 });
    const { loaders } = await load();
    const d = await loaders.tunnel_detail_loader({ params: { id: 'a%2Fb' } } as never);
    expect(d).toMatchObject({ id: 'a/b', localSeed: 'running', startedSeed: null, localOs: 'Linux', traffic: { series: [] }, conns: { latest: 0 } });
    expect(d.tunnel?.id).toBe('a/b');
    expect(requests('/user/tunnel/detail')[0].args.url).toContain('tunnel_id=a%2Fb');
    expect((await loaders.tunnel_detail_loader({ params: {} } as never)).id).toBe('');
    ipc.handlers.frpc_status = () => {
      throw 'boom';
    };
    await expect(loaders.load_tunnel_detail('a')).rejects.toBe('boom');
  });

  test('overview page: greeting, plan card, node order, tunnels and newest notices first', async () => {
    routes['/user/userInfo'] = ok({ personal_info: { phone_number: '' }, plan_info: { plan_name: 'Corvo', expire_date: NOW + 86_400_000 * 1.5 } });
    routes['/user/dashData'] = ok({ page_info: { notice: [{ id: 3, title: '', content: 'a' }, { id: 9, title: '新', content: 'b' }] } });
    routes['/user/tunnel/list'] = ok([{ tunnel_id: 't', name: 'n', status: 3, node_info: { remote_ip: '1.1.1.1' }, proxy_info: [{ id: 1, local_ip: 'h', local_port: 1, remote_port: 2 }] }]);
    routes['/user/tunnel/nodeView'] = ok({
      node_list: [
        { level_name: 'Nimbo', area_data: [{ location: 'A', node_item: [
          { node_name: 'n-busy', status: 1, online_count: 9, tun_max: 10 },
          { node_name: 'n-off', status: 0 },
          { node_name: 'n-banned', status: 3 },
          { node_name: 'n-hidden', status: -1 },
        ] }] },
        { level_name: 'Zenit', area_data: [{ location: 'B', node_item: [{ node_name: 'z', status: 1, online_count: 9, tun_max: 10 }] }] },
        { level_name: 'Nimbo', area_data: [{ location: 'C', node_item: [{ node_name: 'n-idle', status: 1, online_count: 0, tun_max: 0 }] }] },
      ],
    });
    const { loaders } = await load();
    const o = await loaders.load_overview_page();
    expect(o.account).toEqual({ greetingText: '上午好，用户', checkedIn: false });
    expect(o.plan).toMatchObject({ hasPlan: true, daysLeft: 2, tier: 'Corvo', label: 'Corvo' });
    expect(o.plan.expireText).toMatch(/^\d{4}-\d\d-\d\d \d\d:\d\d 到期$/);
    expect(o.nodes.map((n) => n.name)).toEqual(['z', 'n-idle', 'n-busy', 'n-off', 'n-banned']);
    expect(o.tunnels).toEqual([{ id: 't', name: 'n', node: '—', proto: 'TCP', online: false, locked: true, local: 'h:1', remote: '1.1.1.1:2' }]);
    expect(o.messages.map((m) => [m.id, m.kind])).toEqual([[9, '新'], [3, '通知']]);
    expect(o.traffic).toEqual({ today: 0, week: 0, spark: [0, 0] });
  });
});

describe('starting tunnels', () => {
  test('an expired session while syncing logs out once and says so', async () => {
    const { start, session } = await load();
    ipc.handlers.frpc_sync = () => {
      throw '同步失败：__SESSION_EXPIRED__';
    };
    await expect(start.start_tunnel_via_sync('a')).rejects.toBe('登录已失效，请重新登录');
    expect(session.session_expired_flag()).toBe(true);
    ipc.handlers.frpc_sync = () => {
      throw '节点不可用';
    };
    await expect(start.start_tunnel_via_sync('a')).rejects.toBe('节点不可用');
    expect(ipc.calls.filter((c) => c.cmd === 'frpc_sync')[0].args).toEqual({ tunnelId: 'a', baseUrl: 'https://api.example.test' });
  });

  test('autostart starts every listed tunnel without waiting, once per page', async () => {
    const { start } = await load();
    const pending: string[] = [];
    ipc.handlers.frpc_autostart_list = () => ['a', 'b', 'c'];
    ipc.handlers.frpc_sync = (a: { tunnelId: string }) => {
      pending.push(a.tunnelId);
      return new Promise(() => {});
    };
    await start.autostart_tunnels_once();
    await Promise.resolve();
    expect(pending).toEqual(['a', 'b', 'c']);
    await start.autostart_tunnels_once();
    expect(ipc.calls.filter((c) => c.cmd === 'frpc_autostart_list')).toHaveLength(1);
  });
});
