import { act, renderHook } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, expect, test } from 'vitest';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';
import { useTunnelStatusStore } from './status_store';

let ipc: FakeIpc;
let resolveSnapshot: (v: Record<string, string>) => void;
let resolveFaults: (v: string[]) => void;

beforeEach(() => {
  ipc = install_fake_ipc('console', {
    frpc_status_all: () => new Promise((r) => (resolveSnapshot = r)),
    frpc_launch_faults_all: () => new Promise((r) => (resolveFaults = r)),
  });
});
afterEach(() => remove_fake_ipc());

const flush = () => act(async () => {});

test('events win over the snapshot; session events clear it', async () => {
  const { result } = renderHook(() => useTunnelStatusStore());
  await flush();
  act(() => ipc.emit('frpc://status', { tunnelId: 'a', status: 'errored', cause: 'launch' }));
  await act(async () => {
    resolveSnapshot({ a: 'running', b: 'starting' });
    resolveFaults(['a', 'c']);
  });
  expect(result.current.map).toEqual(
    new Map([
      ['a', 'errored'],
      ['b', 'starting'],
    ]),
  );
  expect(result.current.launchFaults).toEqual(new Set(['a', 'c']));
  expect(result.current.seeded).toBe(true);
  act(() => ipc.emit('frpc://status', { tunnelId: 'a', status: 'running' }));
  expect(result.current.launchFaults).toEqual(new Set(['c']));
  for (const event of ['session-logout', 'session-expired', 'session-restored']) {
    act(() => ipc.emit('frpc://status', { tunnelId: 'x', status: 'running' }));
    act(() => ipc.emit(event));
    expect(result.current).toEqual({ map: new Map(), launchFaults: new Set(), seeded: true });
  }
});

test('late answers and listeners are dropped after unmount', async () => {
  const { result, unmount } = renderHook(() => useTunnelStatusStore());
  await flush();
  expect(ipc.listenerCount('frpc://status')).toBe(1);
  unmount();
  await flush();
  expect(ipc.listenerCount('frpc://status')).toBe(0);
  expect(ipc.listenerCount('session-logout')).toBe(0);
  await act(async () => resolveSnapshot({ a: 'running' }));
  expect(result.current.map).toEqual(new Map());
});

test.each(['constructor', '__proto__', 'toString'])('a tunnel id %j is a key like any other', async (id) => {
  const { result } = renderHook(() => useTunnelStatusStore());
  await flush();
  await act(async () => {
    resolveSnapshot(JSON.parse(`{"${id}": "running", "odd": "unknown"}`));
    resolveFaults([]);
  });
  expect([...result.current.map]).toEqual([[id, 'running']]);
  expect(result.current.map.get('hasOwnProperty')).toBeUndefined();
  expect(result.current.launchFaults.has(id)).toBe(false);
  act(() => ipc.emit('frpc://status', { tunnelId: id, status: 'errored', cause: 'launch' }));
  expect([result.current.map.get(id), result.current.launchFaults.has(id)]).toEqual(['errored', true]);
});

test('a quick restart handed over at once is rendered change by change', async () => {
  const rendered: (string | undefined)[] = [];
  renderHook(() => {
    const status = useTunnelStatusStore().map.get('a');
    useEffect(() => void rendered.push(status), [status]);
  });
  await flush();
  act(() => {
    for (const status of ['running', 'stopped', 'starting', 'running']) ipc.emit('frpc://status', { tunnelId: 'a', status });
  });
  expect(rendered).toEqual([undefined, 'running', 'stopped', 'starting', 'running']);
});
