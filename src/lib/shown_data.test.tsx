import { cleanup, render } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc } from '../test/fake_ipc';
import { ServiceDataError, type PartialData } from './api/load';
import { SESSION_EXPIRED, SESSION_LOGOUT, SESSION_RESTORED } from './session';
import { load_keeping_shown, useShownData } from './shown_data';

afterEach(() => {
  cleanup();
  remove_fake_ipc();
});

function Shows({ data }: { data: PartialData }) {
  useShownData('screen', data);
  return null;
}

const unreachable = () => Promise.reject(new ServiceDataError('no-reply'));

test('data a screen showed come back, marked stale with what failed, after the screen has gone; never for another account', async () => {
  const ipc = install_fake_ipc('console');
  await expect(load_keeping_shown('screen', unreachable)).rejects.toBeInstanceOf(ServiceDataError);
  await vi.waitFor(() => expect(ipc.listenerCount(SESSION_LOGOUT)).toBe(1));

  for (const event of [SESSION_LOGOUT, SESSION_EXPIRED, SESSION_RESTORED]) {
    const data = { failed: [], rows: [event] };
    render(<Shows data={data} />);
    cleanup();
    await expect(load_keeping_shown('screen', unreachable)).resolves.toEqual({
      ...data,
      stale: true,
      staleReason: '无法连接到服务，请检查网络后重试',
    });
    // A load that succeeds gives its own data.
    await expect(load_keeping_shown('screen', async () => ({ failed: [], rows: [] }))).resolves.toEqual({ failed: [], rows: [] });
    ipc.emit(event);
    await expect(load_keeping_shown('screen', unreachable), event).rejects.toBeInstanceOf(ServiceDataError);
  }
});
