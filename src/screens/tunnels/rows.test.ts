import { describe, expect, test } from 'vitest';
import type { TunnelRecord } from '../../lib/api/records';
import { is_host_status, is_time, own_entries_map } from '../../lib/tunnels/tunnel_map';
import { to_tunnel_view } from '../../lib/view_models';
import { count_rows, filter_rows, list_subtitle, local_port_text, to_list_rows, type LocalSnapshot } from './rows';

const NOW = 1_800_000_000_000;
const record = (id: string, over: Partial<TunnelRecord> = {}): TunnelRecord => ({
  tunnel_id: id,
  name: id,
  status: 0,
  node_info: { name: '上海 1', remote_ip: '203.0.113.10' },
  ...over,
});
const TUNNELS = [
  record('web', {
    name: '家里 NAS',
    status: 1,
    tun_conns_info: { client_os: 'darwin', created_time: NOW - 1000 },
    proxy_info: [
      { id: 1, protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22, remote_port: 12022 },
      { id: 2, protocol: 'http', local_ip: '127.0.0.1', local_port: 8080, domain: 'nas.example.test' },
    ],
  }),
  record('dev', { name: 'Dev Box', proxy_info: [{ id: 3, protocol: 'udp', local_ip: '10.0.0.2', local_port: 53, remote_port: 40053 }] }),
  record('banned', { status: 3 }),
  record('run', { name: '本机', tun_conns_info: { client_os: 'windows' } }),
  record('err'),
].map((t) => to_tunnel_view(t, NOW));

const SNAPSHOT: LocalSnapshot = {
  status: new Map([
    ['run', 'running'],
    ['err', 'errored'],
    ['banned', 'running'],
  ]),
  startedAt: new Map([
    ['run', NOW - 90_061_000],
    ['web', NOW - 60_000],
    ['err', NOW - 5_000],
  ]),
};
const rows = to_list_rows(TUNNELS, SNAPSHOT, true, 'Linux');
const pick = (list: typeof rows) => list.map((r) => r.id);

describe('to_list_rows', () => {
  // The uptime counts from the local start, and only while the tunnel is connected here.
  test.each([
    ['web', 'otherDevice', 'macOS', null],
    ['dev', 'stopped', '—', null],
    ['banned', 'banned', '—', null],
    ['run', 'connected', 'Linux', NOW - 90_061_000],
    ['err', 'errored', 'Linux', null],
  ])('%s: %s, client %s, started at %s', (id, ds, os, startedAt) => {
    expect(rows.find((r) => r.id === id)).toMatchObject({ ds, os, startedAt });
  });

  test('outside the shell an online tunnel counts as running here and the snapshot is not read', () => {
    const outside = to_list_rows(TUNNELS, SNAPSHOT, false, '桌面端');
    expect(outside.map((r) => [r.id, r.ds, r.os])).toEqual([
      ['web', 'connected', '桌面端'],
      ['dev', 'stopped', '—'],
      ['banned', 'banned', '—'],
      ['run', 'stopped', '—'],
      ['err', 'stopped', '—'],
    ]);
  });

  test.each(['constructor', '__proto__', 'toString', 'hasOwnProperty'])('the id %j is looked up as a key, not as a member', (id) => {
    const tunnels = [to_tunnel_view(record(id), NOW), to_tunnel_view(record('other'), NOW)];
    expect(to_list_rows(tunnels, { status: new Map(), startedAt: new Map() }, true, 'Linux').map((r) => [r.ds, r.startedAt])).toEqual([
      ['stopped', null],
      ['stopped', null],
    ]);
    // The host's objects, parsed from its JSON, with the odd id as an own member.
    const snapshot = {
      status: own_entries_map(JSON.parse(`{"${id}": "running", "other": "bogus"}`), is_host_status),
      startedAt: own_entries_map(JSON.parse(`{"${id}": ${NOW - 1000}, "other": "soon"}`), is_time),
    };
    expect(to_list_rows(tunnels, snapshot, true, 'Linux').map((r) => [r.ds, r.startedAt])).toEqual([
      ['connected', NOW - 1000],
      ['stopped', null],
    ]);
  });
});

describe('filter, search and counts', () => {
  test('counts are over all rows; the subtitle follows them', () => {
    expect(count_rows(rows)).toEqual({ all: 5, online: 2, offline: 3 });
    expect(list_subtitle(count_rows(rows))).toBe('2 条在线 · 共 5 条');
    expect(list_subtitle(count_rows([]))).toBe('还没有隧道 · 创建后在这里统一管理');
  });

  test.each([
    ['all', '', ['web', 'dev', 'banned', 'run', 'err']],
    ['online', '', ['web', 'run']],
    ['offline', '', ['dev', 'banned', 'err']],
    ['all', 'nas', ['web']],
    ['all', 'DEV', ['dev']],
    ['all', '上海', ['web', 'dev', 'banned', 'run', 'err']],
    ['all', '12022', ['web']],
    ['all', '8080', ['web']],
    ['all', 'NAS.EXAMPLE', ['web']],
    ['all', '53', ['dev']],
    ['offline', '12022', []],
    ['online', '本机', ['run']],
    ['all', 'nothing', []],
  ] as const)('filter %s, query %j', (filter, query, ids) => {
    expect(pick(filter_rows(rows, filter, query))).toEqual(ids);
  });
});

test.each([
  [{ local: '127.0.0.1:22' }, ':22'],
  [{ local: '—' }, '—'],
  [{ local: '::1:8080' }, ':8080'],
])('local_port_text %j', (m, text) => {
  expect(local_port_text(m as never)).toBe(text);
});
