import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { connected_nodes, node_page, step_page } from './connected_nodes';
import { filter_nodes } from './NodesTunnelsCard';
import type { NoticeView, OverviewNode, OverviewTunnel } from './loader';
import { NOTICE_READ_KEY, useNoticeReadStore } from './notice_read_store';
import { header_subtitle, overview_counts } from './summary';

const node = (name: string, extra: Partial<OverviewNode> = {}): OverviewNode => ({
  name,
  level: 'Nimbo',
  city: '上海',
  online: true,
  load: 0,
  ...extra,
});
const tunnel = (id: string, nodeName: string, extra: Partial<OverviewTunnel> = {}): OverviewTunnel => ({
  id,
  name: id,
  node: nodeName,
  proto: 'TCP',
  online: false,
  locked: false,
  local: '—',
  remote: '—',
  ...extra,
});

describe('connected nodes of the live link', () => {
  const nodes = ['a', 'b', 'c', 'd', 'e'].map((n) => node(n));

  test('running tunnels name the nodes, each once, in node order; local status decides over the service', () => {
    const tunnels = [
      tunnel('t1', 'd', { online: false }),
      tunnel('t2', 'a'),
      tunnel('t3', 'd'),
      tunnel('t4', 'b', { online: true }), // online elsewhere, no local status: counts
      tunnel('t5', 'c', { online: true }), // online elsewhere but stopped here: does not
      tunnel('t6', 'e', { locked: true, online: true }), // banned never counts
      tunnel('t7', 'zz'), // a node the list does not have
    ];
    const local = { t1: 'running', t2: 'running', t3: 'running', t5: 'stopped', t6: 'running', t7: 'running' } as const;
    expect(connected_nodes(nodes, tunnels, local).map((n) => n.name)).toEqual(['a', 'b', 'd']);
    expect(connected_nodes(nodes, tunnels, { t2: 'starting' }).map((n) => n.name)).toEqual(['b', 'c']);
  });

  test.each([
    [0, 0, { index: 0, pages: 1, items: [], caption: '暂无已连接节点' }],
    [3, 0, { index: 0, pages: 1, items: ['a', 'b', 'c'], caption: '节点 1–3 / 3' }],
    [4, 0, { index: 0, pages: 2, items: ['a', 'b', 'c'], caption: '节点 1–3 / 4' }],
    [4, 1, { index: 1, pages: 2, items: ['d'], caption: '节点 4–4 / 4' }],
    // An index beyond the last page (the list shrank) falls back to the first page.
    [4, 2, { index: 0, pages: 2, items: ['a', 'b', 'c'], caption: '节点 1–3 / 4' }],
    [2, 1, { index: 0, pages: 1, items: ['a', 'b'], caption: '节点 1–2 / 2' }],
    [5, 1, { index: 1, pages: 2, items: ['d', 'e'], caption: '节点 4–5 / 5' }],
  ])('%i nodes, page %i', (count, index, expected) => {
    const page = node_page(nodes.slice(0, count), index);
    expect({ ...page, items: page.items.map((n) => n.name) }).toEqual(expected);
  });

  test('stepping wraps around both ways', () => {
    expect([step_page(0, 2, 1), step_page(1, 2, 1), step_page(0, 2, -1), step_page(0, 1, 1), step_page(0, 1, -1)]).toEqual([1, 0, 1, 0, 0]);
  });
});

describe('overview counts and texts', () => {
  test('online nodes, their distinct cities, tunnels online at the service; the header subtitle', () => {
    const nodes = [
      node('a', { city: '上海' }),
      node('b', { city: '上海' }),
      node('c', { city: '东京' }),
      node('d', { city: '成都', online: false }),
    ];
    const tunnels = [tunnel('x', 'a', { online: true }), tunnel('y', 'a')];
    const counts = overview_counts(nodes, tunnels);
    expect(counts).toEqual({ onlineNodes: 3, cities: 2, onlineTunnels: 1 });
    expect(header_subtitle(2, counts)).toBe('3 个节点在线 · 覆盖 2 城');
    expect(header_subtitle(0, counts)).toBe('尚未建立穿透 · 在「隧道」页新建隧道开始穿透');
  });

  test('the node search matches names and cities, ignoring case and surrounding space', () => {
    const nodes = [node('Tokyo 1', { city: '东京' }), node('上海 1', { city: '上海' })];
    expect(filter_nodes(nodes, ' tokyo ').map((n) => n.name)).toEqual(['Tokyo 1']);
    expect(filter_nodes(nodes, '上海').map((n) => n.name)).toEqual(['上海 1']);
    expect(filter_nodes(nodes, '  ')).toBe(nodes);
  });
});

describe('notice read marks', () => {
  const notice = (id: number): NoticeView => ({ id, order: id, kind: '通知', body: '' });
  const stored = () => localStorage.getItem(NOTICE_READ_KEY);

  beforeEach(() => localStorage.clear());
  afterEach(() => vi.restoreAllMocks());

  test.each([['{not json'], ['{"a":1}'], ['"3"'], ['null']])('a stored value %s counts as empty', (value) => {
    localStorage.setItem(NOTICE_READ_KEY, value);
    const { result } = renderHook(() => useNoticeReadStore([notice(2), notice(1)]));
    expect(result.current.unreadCount).toBe(2);
  });

  test('marks one and all as read; the service dropping a notice drops its id; an empty list keeps the ids', () => {
    localStorage.setItem(NOTICE_READ_KEY, JSON.stringify([1, 'x', 7]));
    const { result, rerender } = renderHook(({ list }) => useNoticeReadStore(list), {
      initialProps: { list: [notice(3), notice(2), notice(1)] },
    });
    // 7 belongs to no current notice: removed at this visit.
    expect(JSON.parse(stored()!)).toEqual([1]);
    expect(result.current.unreadMessages.map((n) => n.id)).toEqual([3, 2]);

    act(() => result.current.markAsRead(2));
    act(() => result.current.markAsRead(2));
    expect(JSON.parse(stored()!)).toEqual([1, 2]);
    expect(result.current.unreadCount).toBe(1);

    rerender({ list: [] });
    expect(JSON.parse(stored()!)).toEqual([1, 2]);
    rerender({ list: [notice(4), notice(2)] });
    expect(JSON.parse(stored()!)).toEqual([2]);
    act(() => result.current.markAllAsRead());
    expect(JSON.parse(stored()!)).toEqual([2, 4]);
    expect(result.current.unreadCount).toBe(0);
    expect([...result.current.readSet]).toEqual([2, 4]);
  });

  test('a storage that refuses writes keeps the marks in memory', () => {
    vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const { result } = renderHook(() => useNoticeReadStore([notice(1), notice(2)]));
    act(() => result.current.markAsRead(1));
    expect(result.current.unreadMessages.map((n) => n.id)).toEqual([2]);
    expect(stored()).toBeNull();
  });
});
