import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';

let ipc: FakeIpc;

beforeEach(() => {
  ipc = install_fake_ipc('console');
});
afterEach(() => remove_fake_ipc());

async function load() {
  vi.resetModules();
  return { start: await import('./start'), session: await import('../session') };
}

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
