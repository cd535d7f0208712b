import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc } from '../../test/fake_ipc';
import { SESSION_LOGOUT } from '../session';
import { to_tunnel_view, type TunnelView } from '../view_models';
import { awaiting_restart, note_change_awaiting_restart, runs_as_shown, usePendingRestarts } from './pending_restart';

const view = (node: string, ip: string, maps: object[]): TunnelView =>
  to_tunnel_view({ tunnel_id: 't', name: '家', status: 1, node_info: { name: node, remote_ip: ip }, proxy_info: maps as never }, 0);

const SSH = { id: 1, protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22, remote_port: 12022, remark: 'SSH', proxy_name: 'p1' };
const BEFORE = view('上海 1', '10.0.0.1', [SSH]);

describe('runs_as_shown', () => {
  test.each([
    ['nothing waits for a restart', null, view('深圳 1', '10.0.0.2', [{ ...SSH, local_port: 2222 }]), true],
    ['an unchanged mapping', BEFORE, view('上海 1', '10.0.0.1', [SSH]), true],
    ['only the remark changed (the frpc does not use it)', BEFORE, view('上海 1', '10.0.0.1', [{ ...SSH, remark: 'ssh' }]), true],
    ['a new local port', BEFORE, view('上海 1', '10.0.0.1', [{ ...SSH, local_port: 2222 }]), false],
    ['a new remote port', BEFORE, view('上海 1', '10.0.0.1', [{ ...SSH, remote_port: 12023 }]), false],
    ['a mapping added since', BEFORE, view('上海 1', '10.0.0.1', [{ ...SSH, id: 2 }]), false],
    ['the tunnel migrated', BEFORE, view('深圳 1', '10.0.0.2', [SSH]), false],
  ])('%s', (_, applied, now, runs) => {
    expect(runs_as_shown(now.maps[0], now, applied)).toBe(runs);
  });
});

describe('a change awaiting the restart', () => {
  afterEach(() => {
    cleanup();
    remove_fake_ipc();
  });

  test('lasts, on every screen, until a start through the sync or a stop; a reconnection keeps it; an account change forgets it', async () => {
    const ipc = install_fake_ipc('console');
    const { result } = renderHook(() => usePendingRestarts());
    await vi.waitFor(() => expect(ipc.listenerCount('frpc://status')).toBe(1));
    const status = (s: string) => act(() => ipc.emit('frpc://status', { tunnelId: 't', status: s }));
    const later = view('深圳 1', '10.0.0.2', [SSH]);

    act(() => note_change_awaiting_restart(BEFORE));
    act(() => note_change_awaiting_restart(later));
    expect(result.current.get('t')).toBe(BEFORE);
    // Another screen reads the same record; only while the tunnel runs here.
    expect(renderHook(() => usePendingRestarts()).result.current.get('t')).toBe(BEFORE);
    expect(awaiting_restart(result.current, 't', 'errored')).toBe(BEFORE);
    expect(awaiting_restart(result.current, 't', 'stopped')).toBeNull();
    expect(awaiting_restart(result.current, 't', undefined)).toBeNull();

    await status('errored');
    await status('running');
    expect(result.current.get('t')).toBe(BEFORE);
    await status('starting');
    expect(result.current.has('t')).toBe(false);

    act(() => note_change_awaiting_restart(later));
    expect(result.current.get('t')).toBe(later);
    await status('stopped');
    expect(result.current.has('t')).toBe(false);

    act(() => note_change_awaiting_restart(BEFORE));
    act(() => ipc.emit(SESSION_LOGOUT));
    expect(result.current.size).toBe(0);
  });
});
