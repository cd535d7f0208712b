import { describe, expect, test } from 'vitest';
import { TIER_BADGES, plan_tier } from './tiers';
import { client_os_label, platform_label } from './platform';
import { tunnel_display_status, tunnel_is_running } from './tunnels/display_status';
import { to_account_summary, to_node_options, to_tunnel_conns, to_tunnel_traffic, to_tunnel_view } from './view_models';

describe('view models', () => {
  test('account summary fallbacks', () => {
    // Without a record nothing is claimed: no "未登录", no "未订阅套餐".
    expect(to_account_summary(null)).toEqual({
      known: false, phone: '—', avatar: '', tier: 'Nimbo', badge: TIER_BADGES.Nimbo, planLabel: '—',
      expireText: '', checkedIn: false, hasPlan: false, verified: false,
    });
    expect(to_account_summary({ personal_info: { phone_number: '' } })).toMatchObject({ known: true, phone: '未登录', planLabel: '未订阅套餐' });
    const s = to_account_summary({
      personal_info: { phone_number: '138', avatar: 'https://a/b.png', check_in_status: 1, auth_status: 1 },
      plan_info: { plan_name: 'Zenit Pro', expire_date: new Date(2027, 0, 5).getTime() },
    });
    expect(s).toMatchObject({ phone: '138', tier: 'Zenit', badge: TIER_BADGES.Zenit, planLabel: 'Zenit Pro', expireText: '2027-01-05', checkedIn: true, hasPlan: true, verified: true });
    // A plan without a name is still a plan: its label is unknown, not "未订阅套餐".
    expect(to_account_summary({ plan_info: { plan_name: '', expire_date: 1 } })).toMatchObject({ hasPlan: true, planLabel: '—' });
    expect(to_account_summary({ plan_info: { plan_name: 'Corvo', expire_date: 0 } })).toMatchObject({ hasPlan: false, planLabel: '未订阅套餐', tier: 'Nimbo' });
  });

  test('tunnel view and port mappings', () => {
    const now = 10_000_000;
    const v = to_tunnel_view(
      {
        tunnel_id: 't1', name: 'n', status: 1, created_time: 5,
        node_info: { name: 'SH', remote_ip: '1.2.3.4' },
        tun_conns_info: { created_time: now - 61_000, client_os: 'darwin', client_version: '2.0' },
        proxy_info: [
          { id: 1, local_ip: '127.0.0.1', local_port: 22, remote_port: 2022, status: 1 },
          { id: 2, protocol: 'http', local_ip: '127.0.0.1', local_port: 80, domain: 'a.test', remark: 'web', proxy_name: 'p2' },
          { id: 3, protocol: 'udp', local_ip: '127.0.0.1', local_port: 53 },
          { id: 4, protocol: 'TCP', local_ip: '127.0.0.1', local_port: 23, remote_port: 2023 },
          { id: 5, remark: '' },
        ],
      },
      now,
    );
    expect(v).toMatchObject({ id: 't1', node: 'SH', ip: '1.2.3.4', online: true, locked: false, os: 'macOS', uptimeText: '00:01', protos: ['TCP', 'HTTP', 'UDP'] });
    expect(v.maps.map((m) => [m.name, m.remark, m.proto, m.local, m.remote, m.online, m.proxyName])).toEqual([
      ['tcp:22', '', 'TCP', '127.0.0.1:22', '1.2.3.4:2022', true, ''],
      ['web', 'web', 'HTTP', '127.0.0.1:80', 'a.test', false, 'p2'],
      ['udp:53', '', 'UDP', '127.0.0.1:53', '—', false, ''],
      ['tcp:23', '', 'TCP', '127.0.0.1:23', '1.2.3.4:2023', false, ''],
      ['tcp', '', 'TCP', '—', '—', false, ''],
    ]);
    // Nothing shown is ever the word "undefined".
    expect(JSON.stringify(v.maps.map((m) => [m.name, m.local, m.remote]))).not.toContain('undefined');
    const bare = to_tunnel_view({ tunnel_id: 't2', name: 'm', status: 3 }, now);
    expect(bare).toMatchObject({ node: '—', ip: '', online: false, locked: true, bannedReason: '', os: '—', clientVersion: '', uptimeText: '—', maps: [], protos: [] });
  });

  test('node options, series and labels', () => {
    const opts = to_node_options([
      { area: 'A', node_detail: [
        { nodeID: 1, name: 'a', status: 1, online_count: 300, tun_max: 200, plan_level: 'corvo' },
        { nodeID: 2, name: 'b', status: -1 },
        { nodeID: 3, name: 'c', status: 0, online_count: 1, tun_max: 0 },
      ] },
      { area: 'B', node_detail: [{ nodeID: 4, name: 'd', status: 1, online_count: 1, tun_max: 4 }] },
    ] as never);
    expect(opts.map((o) => [o.nodeID, o.area, o.online, o.tier, o.load])).toEqual([
      [1, 'A', true, 'Corvo', 1], [3, 'A', false, 'Nimbo', null], [4, 'B', true, 'Nimbo', 0.25],
    ]);
    expect(to_tunnel_traffic([{ time: 2, total: 5 }, { time: 1, total: '3' }])).toEqual({ series: [3, 5], total: 8, today: 5 });
    expect(to_tunnel_traffic(null)).toEqual({ series: [], total: 0, today: 0 });
    expect(to_tunnel_conns([{ time_stamp: 9, connections: 1 }, { time_stamp: 3, connections: 4 }])).toEqual({ series: [4, 1], latest: 1 });
    expect(to_tunnel_conns([])).toEqual({ series: [], latest: 0 });
    expect(['Zenit corvo', 'CORVO x', '', 'other'].map(plan_tier)).toEqual(['Zenit', 'Corvo', 'Nimbo', 'Nimbo']);
    expect(['darwin', 'windows', 'linux', 'freebsd', '', undefined].map(client_os_label)).toEqual(['macOS', 'Windows', 'Linux', 'freebsd', '—', '—']);
    expect(['macos', 'windows', 'linux', ''].map(platform_label)).toEqual(['macOS', 'Windows', 'Linux', '桌面端']);
  });
});

describe('tunnel_display_status', () => {
  test.each([
    [true, 'running', true, 'banned'],
    [false, 'running', false, 'connected'],
    [false, 'starting', true, 'connecting'],
    [false, 'errored', true, 'errored'],
    [false, 'stopped', true, 'otherDevice'],
    [false, undefined, true, 'otherDevice'],
    [false, undefined, false, 'stopped'],
  ] as const)('banned %s, local %s, online %s → %s', (banned, local, online, expected) => {
    expect(tunnel_display_status(banned, local, online)).toBe(expected);
  });

  test.each([
    [{ locked: true, online: true }, 'running', false],
    [{ locked: false, online: true }, undefined, true],
    [{ locked: false, online: true }, 'stopped', false],
    [{ locked: false, online: false }, 'running', true],
  ] as const)('tunnel_is_running %j %s → %s', (t, local, expected) => {
    expect(tunnel_is_running(t, local)).toBe(expected);
  });
});
