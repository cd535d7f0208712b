import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { api_handler, ok, type Routes } from '../../test/fake_api';
import { install_fake_ipc, remove_fake_ipc } from '../../test/fake_ipc';
import { load_overview_page } from './loader';

const NOW = new Date(2026, 5, 10, 9, 0).getTime();
let routes: Routes;

beforeEach(() => {
  vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
  routes = {};
  install_fake_ipc('console', { api_request: api_handler(routes) });
});
afterEach(() => {
  vi.useRealTimers();
  remove_fake_ipc();
});

test('overview page: greeting, plan card, node order, tunnels and newest notices first', async () => {
  routes['/user/userInfo'] = ok({
    personal_info: { phone_number: '' },
    plan_info: { plan_name: 'Corvo', expire_date: NOW + 86_400_000 * 1.5 },
  });
  routes['/user/dashData'] = ok({
    page_info: {
      notice: [
        { id: 3, title: '', content: 'a' },
        { id: 9, title: '新', content: 'b' },
      ],
    },
  });
  routes['/user/tunnel/list'] = ok([
    {
      tunnel_id: 't',
      name: 'n',
      status: 3,
      node_info: { remote_ip: '1.1.1.1' },
      proxy_info: [{ id: 1, local_ip: 'h', local_port: 1, remote_port: 2 }],
    },
    // A first mapping without a remote port, and a tunnel without mappings or node.
    {
      tunnel_id: 'u',
      name: 'm',
      status: 1,
      node_info: { name: 'sh', remote_ip: '203.0.113.10' },
      proxy_info: [{ id: 2, protocol: 'udp', local_ip: '127.0.0.1', local_port: 53 }],
    },
    { tunnel_id: 'v', status: 0 },
  ]);
  routes['/user/tunnel/nodeView'] = ok({
    node_list: [
      {
        level_name: 'Nimbo',
        area_data: [
          {
            location: 'A',
            node_item: [
              { node_name: 'n-busy', status: 1, online_count: 9, tun_max: 10 },
              { node_name: 'n-off', status: 0 },
              { node_name: 'n-banned', status: 3 },
              { node_name: 'n-hidden', status: -1 },
            ],
          },
        ],
      },
      { level_name: 'Zenit', area_data: [{ location: 'B', node_item: [{ node_name: 'z', status: 1, online_count: 9, tun_max: 10 }] }] },
      { level_name: 'Nimbo', area_data: [{ location: 'C', node_item: [{ node_name: 'n-idle', status: 1, online_count: 0, tun_max: 0 }] }] },
    ],
  });
  const o = await load_overview_page();
  expect(o.account).toEqual({ greetingText: '上午好，用户', checkedIn: false });
  expect(o.plan).toMatchObject({ hasPlan: true, daysLeft: 2, tier: 'Corvo', label: 'Corvo' });
  expect(o.plan.expireText).toMatch(/^\d{4}-\d\d-\d\d \d\d:\d\d 到期$/);
  expect(o.nodes.map((n) => n.name)).toEqual(['z', 'n-idle', 'n-busy', 'n-off', 'n-banned']);
  expect(o.tunnels.map((t) => ({ ...t, maps: undefined }))).toEqual([
    { id: 't', name: 'n', node: '—', ip: '1.1.1.1', online: false, locked: true, local: 'h:1', remote: '1.1.1.1:2' },
    { id: 'u', name: 'm', node: 'sh', ip: '203.0.113.10', online: true, locked: false, local: '127.0.0.1:53', remote: '—' },
    { id: 'v', name: '', node: '—', ip: '', online: false, locked: false, local: '—', remote: '—' },
  ]);
  expect(o.tunnels.map((t) => t.maps.map((m) => `${m.proto} ${m.remote}`))).toEqual([['TCP 1.1.1.1:2'], ['UDP —'], []]);
  expect(JSON.stringify(o)).not.toContain('undefined');
  expect(o.messages.map((m) => [m.id, m.kind])).toEqual([
    [9, '新'],
    [3, '通知'],
  ]);
  expect(o.traffic).toEqual({ today: 0, week: 0, spark: [0, 0] });
});

test('the account and the list fail the overview; traffic, notices and nodes only degrade their parts', async () => {
  const good: Routes = {
    '/user/userInfo': ok({
      personal_info: { phone_number: '138****8000' },
      plan_info: { plan_name: 'Corvo', expire_date: String(NOW + 86_400_000) },
    }),
    '/user/tunnel/list': ok([{ tunnel_id: 't', name: 'n', status: '1' }]),
    '/user/dashChart': ok([]),
    '/user/dashData': ok({ page_info: { notice: [] } }),
    '/user/tunnel/nodeView': ok({ node_list: [] }),
  };
  const failing = [
    () => Promise.reject('请求失败：offline'),
    () => ({ status: 500, body: '' }),
    () => ({ status: 200, body: '<html>维护中</html>' }),
    () => ({ status: 200, body: JSON.stringify({ code: 40000, msg: { text: '忙' }, data: null }) }),
    ok('not the record'),
  ];
  for (const reply of failing) {
    for (const path of ['/user/userInfo', '/user/tunnel/list']) {
      Object.assign(routes, good, { [path]: reply });
      await expect(load_overview_page()).rejects.toMatchObject({ name: 'ServiceDataError' });
    }
    Object.assign(routes, good, { '/user/dashChart': reply, '/user/dashData': reply, '/user/tunnel/nodeView': reply });
    const o = await load_overview_page();
    expect([...o.failed].sort()).toEqual(['chart', 'nodes', 'notices']);
    expect(o).toMatchObject({
      plan: { hasPlan: true, label: 'Corvo', daysLeft: 1 },
      tunnels: [{ id: 't', online: true }],
      nodes: [],
      messages: [],
    });
  }
});
