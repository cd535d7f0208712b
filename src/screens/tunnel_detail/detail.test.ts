import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc } from '../../test/fake_ipc';
import { to_port_map_view } from '../../lib/view_models';
import { format_clock_duration } from '../../lib/tunnels/uptime';
import { format_compact_count } from './detail_format';
import { link_chain_state } from './link_chain';
import { probe_node_latency, useNodeLatency } from './node_latency';
import { is_plain_host_name, mapping_edit_record, mapping_matches, mapping_online, openable_address } from './port_mappings';

describe('link chain', () => {
  const flat = (s: ReturnType<typeof link_chain_state>) => [
    `${s.local.label}:${s.local.tone}`,
    `${s.node.label}:${s.node.tone}`,
    `${s.net.label}:${s.net.tone}`,
    s.segments.join('/'),
  ];
  test.each([
    ['connected', false, ['活跃:on', '在线:on', '可达:on', 'on/on']],
    ['connecting', false, ['连接:connecting', '连接:connecting', '待连:off', 'connecting/off']],
    ['errored', false, ['重连:connecting', '故障:fault', '中断:off', 'fault/off']],
    ['otherDevice', false, ['离线:off', '未连:off', '不达:off', 'off/off']],
    ['stopped', false, ['离线:off', '未连:off', '不达:off', 'off/off']],
    ['banned', false, ['离线:off', '未连:off', '不达:off', 'off/off']],
    ['errored', true, ['故障:fault', '未连:off', '中断:off', 'off/off']],
    ['connected', true, ['故障:fault', '未连:off', '中断:off', 'off/off']],
  ] as const)('%s (core fault %s)', (status, coreFault, cells) => {
    expect(flat(link_chain_state(status, coreFault))).toEqual(cells);
  });
});

test.each([
  [0, '00:00:00'],
  [-1000, '00:00:00'],
  [NaN, '00:00:00'],
  [Infinity, '00:00:00'],
  [999, '00:00:00'],
  [59_000, '00:00:59'],
  [3_599_999, '00:59:59'],
  [86_399_000, '23:59:59'],
  [86_400_000, '1天 00:00'],
  [90_061_000, '1天 01:01'],
  [12 * 86_400_000 + 5 * 3_600_000 + 7 * 60_000 + 59_000, '12天 05:07'],
])('uptime clock of %s ms: %s', (ms, text) => {
  expect(format_clock_duration(ms)).toBe(text);
});

test.each([
  [0, '0'],
  [-3, '0'],
  [NaN, '0'],
  [7, '7'],
  [999, '999'],
  [1000, '1K'],
  [1234, '1.2K'],
  [1250, '1.3K'],
  [99_950, '100K'],
  [2_500_000, '2.5M'],
])('compact count of %s: %s', (n, text) => {
  expect(format_compact_count(n)).toBe(text);
});

describe('latency probe', () => {
  afterEach(() => vi.useRealTimers());

  test('five pings 0, 150, 300, 450 and 600 ms apart; the best numeric answer, failures as null', async () => {
    vi.useFakeTimers();
    const answers = [() => 31.5, () => Promise.reject('timeout'), () => 28, () => null, () => Promise.reject(new Error('x'))];
    const sent: number[] = [];
    const hosts: string[] = [];
    const ping = vi.fn(async (host: string) => {
      hosts.push(host);
      sent.push(Date.now());
      return answers[sent.length - 1]() as number | null;
    });
    const start = Date.now();
    let result: number | null | undefined;
    void probe_node_latency('203.0.113.10', undefined, ping).then((v) => (result = v));
    await vi.advanceTimersByTimeAsync(599);
    expect(ping).toHaveBeenCalledTimes(4);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(sent.map((t) => t - start)).toEqual([0, 150, 300, 450, 600]);
    expect(new Set(hosts)).toEqual(new Set(['203.0.113.10']));
    expect(result).toBe(28);
  });

  test('no numeric answer gives null', async () => {
    const ping = vi.fn(async () => {
      throw 'no ping';
    });
    await expect(probe_node_latency('h', undefined, ping)).resolves.toBeNull();
  });

  test('an abandoned probe sends no further pings and never reports', async () => {
    vi.useFakeTimers();
    const ping = vi.fn(async () => 5);
    const abandon = new AbortController();
    let settled = false;
    void probe_node_latency('h', abandon.signal, ping).finally(() => (settled = true));
    await vi.advanceTimersByTimeAsync(200);
    abandon.abort();
    await vi.advanceTimersByTimeAsync(2000);
    expect(ping).toHaveBeenCalledTimes(2);
    expect(settled).toBe(false);

    // Abandoned after every ping went out: the answer is still dropped.
    const late = new AbortController();
    const slow = vi.fn(() => new Promise<number>((r) => setTimeout(() => r(9), 1000)));
    void probe_node_latency('h', late.signal, slow).finally(() => (settled = true));
    await vi.advanceTimersByTimeAsync(700);
    late.abort();
    await vi.advanceTimersByTimeAsync(2000);
    expect(slow).toHaveBeenCalledTimes(5);
    expect(settled).toBe(false);
  });
});

test('a new node address clears the old latency until its own probe ends', async () => {
  vi.useFakeTimers();
  install_fake_ipc('console', { node_ping: ({ host }: { host: string }) => ({ '203.0.113.10': 31, '203.0.113.20': 7 })[host] });
  try {
    const { result, rerender } = renderHook(({ ip }) => useNodeLatency(ip, true), { initialProps: { ip: '203.0.113.10' } });
    await act(() => vi.advanceTimersByTimeAsync(700));
    expect(result.current).toMatchObject({ latency: 31, probing: false });
    // The same node probed again keeps its figure while the probe runs.
    act(() => result.current.reprobe());
    expect(result.current).toMatchObject({ latency: 31, probing: true });
    await act(() => vi.advanceTimersByTimeAsync(700));
    rerender({ ip: '203.0.113.20' });
    expect(result.current).toMatchObject({ latency: undefined, probing: true });
    await act(() => vi.advanceTimersByTimeAsync(700));
    expect(result.current).toMatchObject({ latency: 7, probing: false });
  } finally {
    remove_fake_ipc();
    vi.useRealTimers();
  }
});

describe('port mappings', () => {
  const ip = '203.0.113.10';
  const ssh = to_port_map_view(
    { id: 1, protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22, remote_port: 12022, remark: 'SSH', status: 0, proxy_name: 'p1' },
    ip,
  );
  const web = to_port_map_view(
    { id: 2, protocol: 'http', local_ip: '127.0.0.1', local_port: 8080, domain: 'nas.example.test', status: 1 },
    ip,
  );

  test('live state: the proxy map where it knows the proxy, else the service; nothing while offline here', () => {
    expect(mapping_online(ssh, true, { p1: true })).toBe(true);
    expect(mapping_online(ssh, true, { p1: false, other: true })).toBe(false);
    expect(mapping_online(ssh, true, {})).toBe(false);
    expect(mapping_online(web, true, { p1: false })).toBe(true);
    expect(mapping_online(web, false, {})).toBe(false);
    expect(mapping_online(ssh, false, { p1: true })).toBe(false);
  });

  test('search over name, local and remote address, ignoring case', () => {
    expect(['ssh', '12022', '127.0.0.1:22', 'NAS.EXAMPLE', ''].map((q) => [mapping_matches(ssh, q), mapping_matches(web, q)])).toEqual([
      [true, false],
      [true, false],
      [true, false],
      [false, true],
      [true, true],
    ]);
  });

  test.each([
    ['HTTP', 'nas.example.test', 'http://nas.example.test'],
    ['HTTPS', 'api.example.test', 'https://api.example.test'],
    ['HTTPS', '例子.中国', 'https://例子.中国'],
    ['HTTP', 'a-b.c1.test', 'http://a-b.c1.test'],
    ['TCP', 'nas.example.test', null],
    ['HTTP', '', null],
    ['HTTP', 'evil.test/path', null],
    ['HTTP', 'evil.test:8080', null],
    ['HTTP', 'user@evil.test', null],
    ['HTTP', '<b>x</b>.test', null],
    ['HTTP', 'javascript:alert(1)', null],
    ['HTTP', '-bad.test', null],
    ['HTTP', 'two..dots', null],
    ['HTTP', 'space here.test', null],
  ])('%s %j opens %j', (proto, domain, url) => {
    expect(openable_address({ proto, domain })).toBe(url);
  });

  test('host names: labels of at most 63 characters', () => {
    expect(is_plain_host_name(`${'a'.repeat(63)}.test`)).toBe(true);
    expect(is_plain_host_name(`${'a'.repeat(64)}.test`)).toBe(false);
  });

  test('the edit record carries the raw remark, no remote port when 0 or missing, no empty domain', () => {
    expect(mapping_edit_record(ssh)).toEqual({
      id: 1,
      protocol: 'tcp',
      local_ip: '127.0.0.1',
      local_port: 22,
      remote_port: 12022,
      remark: 'SSH',
    });
    expect(mapping_edit_record(web)).toEqual({
      id: 2,
      protocol: 'http',
      local_ip: '127.0.0.1',
      local_port: 8080,
      remark: '',
      domain: 'nas.example.test',
    });
    const bare = to_port_map_view({ id: 3, protocol: 'udp', local_ip: '10.0.0.2', local_port: 53, remote_port: 0 }, ip);
    expect(bare.name).toBe('udp:53');
    expect(mapping_edit_record(bare)).toEqual({ id: 3, protocol: 'udp', local_ip: '10.0.0.2', local_port: 53, remark: '' });
  });
});
