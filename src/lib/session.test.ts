import { afterEach, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc } from '../test/fake_ipc';
import { forgets_with_account, SESSION_EXPIRED, SESSION_LOGOUT, SESSION_RESTORED } from './session';

afterEach(remove_fake_ipc);

test('a store tied to the account forgets once at each change of it, however often it kept something', async () => {
  const ipc = install_fake_ipc('console');
  const forget = vi.fn();
  const watch_account = forgets_with_account(forget);
  watch_account();
  watch_account();
  await vi.waitFor(() => expect(ipc.listenerCount(SESSION_RESTORED)).toBe(1));
  expect(ipc.listenerCount(SESSION_LOGOUT)).toBe(1);
  for (const [i, event] of [SESSION_LOGOUT, SESSION_EXPIRED, SESSION_RESTORED].entries()) {
    ipc.emit(event);
    expect(forget, event).toHaveBeenCalledTimes(i + 1);
  }
});
