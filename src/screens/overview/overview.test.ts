import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { connected_nodes, node_page, step_page } from './connected_nodes';
import { filter_nodes } from './NodesTunnelsCard';
import type { NoticeView, OverviewNode, OverviewTunnel } from './loader';
import { NOTICE_READ_KEY, useNoticeReadStore } from './notice_read_store';
import { header_subtitle, overview_counts } from './summary';
import { useCountUp } from './use_count_up';
import type { TunnelHostStatus } from '../../lib/host/commands';

const statuses = (entries: Record<string, TunnelHostStatus>) => new Map(Object.entries(entries));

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
  ip: '',
  maps: [],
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
    const local = statuses({ t1: 'running', t2: 'running', t3: 'running', t5: 'stopped', t6: 'running', t7: 'running' });
    expect(connected_nodes(nodes, tunnels, local).map((n) => n.name)).toEqual(['a', 'b', 'd']);
    expect(connected_nodes(nodes, tunnels, statuses({ t2: 'starting' })).map((n) => n.name)).toEqual(['b', 'c']);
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
  test('online nodes, their distinct cities, tunnels online at the service or live here; the header subtitle', () => {
    const nodes = [
      node('a', { city: '上海' }),
      node('b', { city: '上海' }),
      node('c', { city: '东京' }),
      node('d', { city: '成都', online: false }),
    ];
    const tunnels = [tunnel('x', 'a', { online: true }), tunnel('y', 'a')];
    const counts = overview_counts(nodes, tunnels, new Map());
    expect(counts).toEqual({ onlineNodes: 3, cities: 2, onlineTunnels: 1 });
    expect(header_subtitle(2, counts)).toBe('3 个节点在线 · 覆盖 2 城');
    expect(header_subtitle(0, counts)).toBe('尚未建立穿透 · 在「隧道」页新建隧道开始穿透');
  });

  test.each([
    // id, online at the service, banned, local status, counts online
    ['here', false, false, 'running', true],
    ['starting', false, false, 'starting', true],
    ['elsewhere', true, false, undefined, true],
    ['stopped here, online elsewhere', true, false, 'stopped', true],
    ['errored here', false, false, 'errored', false],
    ['banned', false, true, 'running', false],
    ['constructor', false, false, undefined, false],
    ['__proto__', false, false, 'running', true],
    ['toString', false, false, undefined, false],
  ] as const)('the tunnel %j counts online as the tunnel list counts it', (id, online, locked, status, counted) => {
    const local = new Map(status ? [[id, status] as const] : []);
    expect(overview_counts([], [tunnel(id, 'a', { online, locked })], local).onlineTunnels).toBe(counted ? 1 : 0);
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
    expect([2, 4, 3].map(result.current.isRead)).toEqual([true, true, false]);
  });

  test.each([
    ['text ids', ['n-3', 'n-5'], ['n-5', 'n-3', 'n-1'], ['n-1'], ['n-3', 'n-5']],
    ['number ids', [5, 3], [5, 3, 1], [1], [5, 3]],
    ['a number mark for a text id and back', [3, '5'], ['5', 3, 1], [1], [3, '5']],
    ['a mixed list; marks of neither kind are dropped', ['a', 2, true, null, { id: 2 }], ['a', 2, 'b'], ['b'], ['a', 2]],
  ])('%s keep their marks from visit to visit', (_, marks, ids, unread, kept) => {
    localStorage.setItem(NOTICE_READ_KEY, JSON.stringify(marks));
    const list = ids.map((id) => ({ id, order: 0, kind: '通知', body: '' }));
    const first = renderHook(() => useNoticeReadStore(list));
    expect(first.result.current.unreadMessages.map((n) => n.id)).toEqual(unread);
    act(() => first.result.current.markAllAsRead());
    first.unmount();
    const next = renderHook(() => useNoticeReadStore(list));
    expect(next.result.current.unreadCount).toBe(0);
    expect(JSON.parse(stored()!)).toEqual([...kept, ...unread]);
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

test.each([
  [true, [0, 0]],
  [false, [512, 2048]],
])('figures count up in a focused window (%s); in one that is not they show at once: %j', (focused, first) => {
  const hasFocus = vi.spyOn(document, 'hasFocus').mockReturnValue(focused);
  const { result, rerender, unmount } = renderHook(({ target }) => useCountUp(target), { initialProps: { target: 512 } });
  const shown = [result.current];
  rerender({ target: 2048 });
  shown.push(result.current);
  unmount();
  hasFocus.mockRestore();
  expect(shown).toEqual(first);
});
