import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../test/fake_ipc';
import { warm_console_modules_before_all } from '../test/warm_modules';

let ipc: FakeIpc;
let sessions: boolean[];

beforeEach(() => {
  window.matchMedia = ((q: string) => ({ matches: false, media: q, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} })) as never;
  window.location.hash = '#/settings';
  sessions = [];
  ipc = install_fake_ipc('console', {
    has_session: () => (sessions.length ? sessions.shift() : true),
    api_request: () => ({ status: 200, body: JSON.stringify({ code: 10000, msg: 'ok', data: { personal_info: { phone_number: '139' } } }) }),
  });
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
});

async function mount() {
  vi.resetModules();
  const { AppRoot } = await import('./AppRoot');
  const session = await import('../lib/session');
  render(<AppRoot />);
  return session;
}

const cmds = (name: string) => ipc.calls.filter((c) => c.cmd === name).map((c) => c.args);

// Each test loads the page's modules afresh (the session flag and the router live in them); their
// first transform happens once, before the tests. The settings screen shows the phone number in
// more than one place.
const LOADED = { timeout: 20000 };

warm_console_modules_before_all();

describe('console window session hand-off', { timeout: 60_000 }, () => {
  test('a guard that failed before the listeners existed is run again once they are', async () => {
    sessions = [false]; // the host had not restored the key yet, and its "session-restored" was lost
    await mount();
    await screen.findAllByText('139', undefined, LOADED);
    expect(cmds('has_session').length).toBeGreaterThanOrEqual(2);
  });

  test('an expiry noticed before the listeners existed hands over as soon as they are', async () => {
    vi.resetModules();
    const session = await import('../lib/session');
    session.mark_session_expired();
    const { AppRoot } = await import('./AppRoot');
    render(<AppRoot />);
    await waitFor(() => expect(cmds('switch_window')).toEqual([{ target: 'login' }]), LOADED);
    await waitFor(() => expect(cmds('plugin:event|emit_to')).toContainEqual({ target: 'login', event: 'session-expired', payload: null }));
    expect(await screen.findByTestId('window-spinner', undefined, LOADED)).toBeTruthy();

    // A new sign-in: "session-restored" clears the flag and the console comes back.
    await act(async () => {
      ipc.emit('session-restored');
    });
    await screen.findAllByText('139', undefined, LOADED);
    expect(session.session_expired_flag()).toBe(false);
  });

  test('the console comes back when the reload after a sign-in reaches React as one render', async () => {
    sessions = [false, false]; // the first guard and the reload once the listeners exist both fail
    await mount();
    await waitFor(() => expect(cmds('has_session').length).toBe(2), LOADED);
    const { console_router } = await import('./console_router');
    const router = console_router();
    const idle = () => router.state.navigation.state === 'idle' && router.state.revalidation === 'idle';
    await waitFor(() => expect(idle() && router.state.errors).toBeTruthy(), LOADED);
    expect(screen.getByTestId('window-spinner')).toBeTruthy();

    // Inside act every router state of the reload reaches React in one render, as a busy page's
    // batched updates do: the root's error boundary must still let go of its error.
    await act(async () => {
      ipc.emit('session-restored');
      await vi.waitFor(() => expect(idle() && !router.state.errors).toBe(true), LOADED);
    });
    await screen.findAllByText('139', undefined, LOADED);
  });
});
